// SPDX-License-Identifier: GPL-3.0-or-later
// Comma-separated result tables for data tools (RFC 4180, UTF-8, one header row, CRLF line
// ends), beside the XML documents and the fixed-width tables: one row per residue of a
// structure run, and the contacts, binding residues and binding status of an interaction run.
#pragma once

#include "addition.h"
#include "pdb_peptide.h"
#include "residue_contact.h"

#include <ostream>
#include <string>
#include <string_view>

// One line of fields. Text fields are quoted when they hold a comma, a quote, a carriage
// return or a line feed (quotes doubled).
class cCsvRow {
public:
    // Bytes above 0x7F are taken as Latin-1, as the XML documents take them, and written as
    // UTF-8; control bytes other than the tab become U+FFFD.
    void addText(std::string_view text);
    // A field already in UTF-8 (a path), written as it is.
    void addUtf8(std::string_view text);
    // The shortest form that reads back to the same double; NaN is an empty field, an infinity
    // "inf" or "-inf".
    void addNumber(double value);
    void addEmpty();
    // Writes the line with its CRLF end and starts the next one.
    void finish(std::ostream& output);
    // The same, appending the line to a text.
    void finish(std::string& text);
    const std::string& text() const { return line; }

private:
    void separate();
    template <typename Convert> void addField(std::string_view text, Convert convert);

    std::string line;
    bool atStart = true;
};

// Which attribute groups a structure table holds, as the XML document of the same run.
struct sStructureCsvColumns {
    bool asa = false; // the run writes the areas
    bool relativeAsa = false;
    bool depthIndex = false;
    bool protrusionIndex = false;
    bool hydrophobicity = false;
};

// The model column, after pdb_id, of a run over every model of an ensemble; nothing for a run
// over first models.
void addModelTitle(cCsvRow& row, const cPdbPeptide& peptide);
void addModelCell(cCsvRow& row, const cPdbPeptide& peptide);

// One row per residue, chains in order and residues in window order (the rows of the table).
// Values the analysis left undefined (the -1 of a residue it did not type or compute, a NaN) are
// empty cells; sourceFile is the input path in UTF-8. The rows are formatted in parts on up to
// `threads` threads; the bytes do not depend on it.
void writeStructureCsv(std::ostream& output, const cPdbPeptide& peptide, std::string_view sourceFile,
    std::string_view analysisType, const sStructureCsvColumns& columns, unsigned threads = 1);

// One row per entry of the contact list, in its order; the MERIX types joined by ";".
void writeContactsCsv(std::ostream& output, const cPdbPeptide& peptide);
// One row per binding residue, and one row per residue with its status 1 or 0; the criterion is
// the run's.
void writeBindingResiduesCsv(
    std::ostream& output, const cPdbPeptide& peptide, std::string_view sourceFile, eInteractionCriterion criterion);
void writeBindingStatusCsv(
    std::ostream& output, const cPdbPeptide& peptide, std::string_view sourceFile, eInteractionCriterion criterion);
