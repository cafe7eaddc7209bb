// SPDX-License-Identifier: GPL-3.0-or-later
#include "csv_writer.h"

#include "document_parts.h"
#include "residue_values.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Builds comma-separated tables from an analysed structure: one row per residue, per contact or
// per binding residue. A row object collects fields in a line buffer, placing separators and
// quotes itself, and finish() hands the line over and clears the buffer for the next row. Each
// table writer sends a header row first and then adds cells in the same order, so a column added
// to one must be added to the other. The residue table is formatted in parts that may run on
// several threads, while the other tables are written row by row on the calling thread.
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Also keeps rounding noise out of the cells: 0.1 + 0.2 prints as 0.3, where seventeen digits
// would give 0.30000000000000004.
constexpr int csvSignificantDigits = 15;

void addHeader(cCsvRow& row, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        row.addText(name);
}

// A residue value, empty where the analysis left it undefined.
void addResidueValue(cCsvRow& row, double value)
{
    // The cell is added in both cases, because skipping it would shift every later value of the
    // row one column to the left.
    if (isUndefinedResidueValue(value))
        row.addEmpty();
    else
        row.addNumber(value);
}

// Adds the leading cells shared by the two binding tables, in the order of their headers. The
// structure table can't use it, since its analysis type stands between the model and the chain.
void addResidueIdentity(cCsvRow& row, std::string_view sourceFile, const cPdbPeptide& peptide,
    const cProteinChain& chain, const cChainResidue& residue)
{
    row.addUtf8(sourceFile);
    row.addText(peptide.pdbId);
    addModelCell(row, peptide);
    row.addText(chain.chainId);
    row.addText(residue.residueId);
    row.addText(residue.residueName);
}

} // namespace

void cCsvRow::separate()
{
    // A flag is used rather than a test for an empty line: after an empty first field the line is
    // still empty, yet the second field needs its comma.
    if (!atStart)
        line += ',';
    atStart = false;
}

// Shared path of both text forms; convert appends the output bytes for one input byte. Quoting is
// decided on the input, which is enough because neither conversion produces a comma, quote or line
// break that wasn't there. For example, a"b becomes "a""b".
template <typename Convert> void cCsvRow::addField(std::string_view text, Convert convert)
{
    separate();
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
    if (quoted)
        line += '"';
    for (const char c : text) {
        // Adds the doubling quote only; the convert call below appends the quote itself.
        if (c == '"')
            line += '"';
        // The cast matters where char is signed: a byte such as 0xE9 would otherwise arrive
        // negative and miss the test for values from 0x80 up.
        convert(line, static_cast<unsigned char>(c));
    }
    if (quoted)
        line += '"';
}

void cCsvRow::addText(std::string_view text)
{
    addField(text, [](std::string& out, unsigned char c) {
        if (c >= 0x80) {
            // Two-byte UTF-8 form of a Latin-1 character: the top two bits go into the lead byte
            // and the low six into the second. 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F) {
            // Tab, carriage return and line feed don't come here; the last two are kept because
            // addField has already quoted the field.
            out += replacementCharacter;
        } else {
            out += static_cast<char>(c);
        }
    });
}

// The bytes are not checked or converted, but commas, quotes and line breaks still get the quoting
// of addField.
void cCsvRow::addUtf8(std::string_view text)
{
    addField(text, [](std::string& out, unsigned char c) { out += static_cast<char>(c); });
}

void cCsvRow::addNumber(double value)
{
    // Comes before the NaN test, so that a NaN still takes up its column as an empty field.
    separate();
    if (std::isnan(value))
        return;
    if (std::isinf(value)) {
        line += value > 0 ? "inf" : "-inf";
        return;
    }
    // Fifteen significant digits, as many as every decimal of that length keeps through a
    // double: a value computed to four decimals (the slice areas) and summed prints as that
    // decimal (55.9803), not as the binary noise of the sum (55.98029999999999).
    char digits[32];
    // to_chars ignores the locale, so the decimal sign is always a point and can't be mistaken for
    // a separator. The longest output, with sign, point, fifteen digits and exponent, fits in the
    // 32 characters.
    const std::to_chars_result result
        = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, csvSignificantDigits);
    line.append(digits, result.ptr);
}

void cCsvRow::addEmpty() { separate(); }

void cCsvRow::finish(std::ostream& output)
{
    // RFC 4180 ends every record with CRLF.
    line += "\r\n";
    output << line;
    line.clear();
    atStart = true;
}

// Used where rows are gathered in memory before output, as in the parts of the structure table.
void cCsvRow::finish(std::string& text)
{
    line += "\r\n";
    text += line;
    line.clear();
    atStart = true;
}

// Must test the same condition as addModelCell; otherwise the header and the rows would differ in
// their number of columns.
void addModelTitle(cCsvRow& row, const cPdbPeptide& peptide)
{
    if (peptide.modelNumber != 0)
        row.addText("model");
}

void addModelCell(cCsvRow& row, const cPdbPeptide& peptide)
{
    if (peptide.modelNumber != 0)
        row.addText(std::to_string(peptide.modelNumber));
}

void writeStructureCsv(std::ostream& output, const cPdbPeptide& peptide, std::string_view sourceFile,
    std::string_view analysisType, const sStructureCsvColumns& columns, unsigned threads)
{
    cCsvRow row;
    addHeader(row, { "source_file", "pdb_id" });
    addModelTitle(row, peptide);
    addHeader(row, { "analysis_type", "chain", "residue_id", "residue_name" });
    if (columns.asa)
        addHeader(row, { "asa_total", "asa_backbone", "asa_side_chain", "asa_polar", "asa_non_polar" });
    if (columns.relativeAsa)
        addHeader(row,
            { "relative_asa_total", "relative_asa_backbone", "relative_asa_side_chain", "relative_asa_polar",
                "relative_asa_non_polar" });
    if (columns.depthIndex)
        addHeader(row,
            { "dpx_average", "dpx_average_deviation", "dpx_average_side_chain", "dpx_average_side_chain_deviation",
                "dpx_maximum", "dpx_minimum" });
    if (columns.protrusionIndex)
        addHeader(row,
            { "cx_average", "cx_average_deviation", "cx_average_side_chain", "cx_average_side_chain_deviation",
                "cx_maximum", "cx_minimum" });
    if (columns.hydrophobicity)
        addHeader(row, { "hydrophobicity" });
    row.finish(output);

    // The residues in chain order, cut into parts of about the same number of rows.
    struct sRowResidue {
        const cProteinChain* chain;
        const cChainResidue* residue;
    };
    // Flattening the chains lets a part be found by row index alone, even when it spans two
    // chains. The pointers refer into the peptide, which must stay unchanged until the call
    // returns.
    std::vector<sRowResidue> rows;
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned r = 0; r < chain.residueCount; ++r)
            rows.push_back({ &chain, &chain.residues[r] });
    }
    constexpr std::size_t rowsPerPart = 256;
    // The part count is rounded up: 600 rows give (600 + 255) / 256 = 3 parts, the last holding
    // rows 512 to 599. Without residues there are no parts and only the header is written.
    writeDocumentInParts((rows.size() + rowsPerPart - 1) / rowsPerPart, threads,
        [&](std::size_t part, std::string& text) {
            // Each part has its own row, because this function may run on several threads at once;
            // what they share is only read. The finished parts reach the output in order, on the
            // calling thread.
            cCsvRow row;
            const std::size_t end = std::min(rows.size(), (part + 1) * rowsPerPart);
            for (std::size_t n = part * rowsPerPart; n < end; ++n) {
                const cProteinChain& chain = *rows[n].chain;
                const cChainResidue& residue = *rows[n].residue;
                row.addUtf8(sourceFile);
                row.addText(peptide.pdbId);
                addModelCell(row, peptide);
                row.addText(analysisType);
                row.addText(chain.chainId);
                row.addText(residue.residueId);
                row.addText(residue.residueName);
                if (columns.asa) {
                    for (double value : { residue.asaTotal, residue.asaBackbone, residue.asaSideChain, residue.asaPolar,
                             residue.asaNonPolar })
                        addResidueValue(row, value);
                }
                if (columns.relativeAsa) {
                    for (double value : { residue.relativeAsaTotal, residue.relativeAsaBackbone,
                             residue.relativeAsaSideChain, residue.relativeAsaPolar, residue.relativeAsaNonPolar })
                        addResidueValue(row, value);
                }
                if (columns.depthIndex) {
                    for (double value : { residue.depthIndexAverage, residue.depthIndexAverageDeviation,
                             residue.depthIndexSideChainAverage, residue.depthIndexSideChainAverageDeviation,
                             residue.depthIndexMax, residue.depthIndexMin })
                        addResidueValue(row, value);
                }
                if (columns.protrusionIndex) {
                    for (double value : { residue.protrusionIndexAverage, residue.protrusionIndexAverageDeviation,
                             residue.protrusionIndexSideChainAverage, residue.protrusionIndexSideChainAverageDeviation,
                             residue.protrusionIndexMax, residue.protrusionIndexMin })
                        addResidueValue(row, value);
                }
                if (columns.hydrophobicity) {
                    // Tested through the residue rather than by addResidueValue, whose undefined
                    // marker of -1 could be a real value on a hydrophobicity scale with negative
                    // entries.
                    if (hasHydrophobicity(residue))
                        row.addNumber(residue.hydrophobicity);
                    else
                        row.addEmpty();
                }
                row.finish(text);
            }
        },
        [&](std::string_view text) { output.write(text.data(), static_cast<std::streamsize>(text.size())); });
}

void writeContactsCsv(std::ostream& output, const cPdbPeptide& peptide)
{
    cCsvRow row;
    // Here the model column comes first, as this table has no source file or pdb_id columns.
    addModelTitle(row, peptide);
    addHeader(row,
        { "chain_1", "residue_id_1", "residue_name_1", "chain_2", "residue_id_2", "residue_name_2", "criterion",
            "contact_types" });
    row.finish(output);
    std::string types;
    for (const cResidueContact& contact : peptide.residueContacts) {
        addModelCell(row, peptide);
        row.addText(contact.chainId1);
        row.addText(contact.residueId1);
        row.addText(contact.residueName1);
        row.addText(contact.chainId2);
        row.addText(contact.residueId2);
        row.addText(contact.residueName2);
        // Taken from each contact, unlike the binding tables, where one criterion passed by the
        // caller fills every row.
        row.addText(interactionCriterionText(contact.interactionCriterion));
        types.clear();
        for (const eContactType type : contact.contactTypes) {
            // A semicolon goes before each type but the first, so the list stays in one cell
            // without needing quotes. A contact without types gives an empty cell.
            if (!types.empty())
                types += ';';
            types += contactTypeText(type);
        }
        row.addText(types);
        row.finish(output);
    }
}

void writeBindingResiduesCsv(
    std::ostream& output, const cPdbPeptide& peptide, std::string_view sourceFile, eInteractionCriterion criterion)
{
    const std::string criterionText = interactionCriterionText(criterion);
    cCsvRow row;
    addHeader(row, { "source_file", "pdb_id" });
    addModelTitle(row, peptide);
    addHeader(row, { "chain", "residue_id", "residue_name", "criterion" });
    row.finish(output);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned r = 0; r < chain.residueCount; ++r) {
            const cChainResidue& residue = chain.residues[r];
            // Residues that don't bind are left out, so a structure without binding residues
            // yields the header alone.
            if (!residue.bindingStatus)
                continue;
            addResidueIdentity(row, sourceFile, peptide, chain, residue);
            row.addText(criterionText);
            row.finish(output);
        }
    }
}

// Differs from the binding residue table in keeping every residue, with the status in a column of
// its own before the criterion.
void writeBindingStatusCsv(
    std::ostream& output, const cPdbPeptide& peptide, std::string_view sourceFile, eInteractionCriterion criterion)
{
    const std::string criterionText = interactionCriterionText(criterion);
    cCsvRow row;
    addHeader(row, { "source_file", "pdb_id" });
    addModelTitle(row, peptide);
    addHeader(row, { "chain", "residue_id", "residue_name", "binding_status", "criterion" });
    row.finish(output);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned r = 0; r < chain.residueCount; ++r) {
            const cChainResidue& residue = chain.residues[r];
            addResidueIdentity(row, sourceFile, peptide, chain, residue);
            row.addText(residue.bindingStatus ? "1" : "0");
            row.addText(criterionText);
            row.finish(output);
        }
    }
}
