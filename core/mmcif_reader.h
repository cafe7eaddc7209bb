// SPDX-License-Identifier: GPL-3.0-or-later
// The PDBx/mmCIF reader: the atom_site table of a coordinate file onto the same records as a PDB
// file gives. The text is read as a stream and only the categories the reader uses are kept, so
// its memory grows with the atoms of the file, not with the file.
#pragma once

#include "addition.h"
#include "compute_options.h"
#include "reading_options.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class cPdbPeptide;

// Why a file could not be read; line 0 when no line is to blame.
struct sStructureReadError {
    unsigned line = 0;
    std::string message;
};

class cMmcifFile {
public:
    cMmcifFile();
    ~cMmcifFile();
    cMmcifFile(const cMmcifFile&) = delete;
    cMmcifFile& operator=(const cMmcifFile&) = delete;

    // Reads an mmCIF text to its end, keeping the atom_site table (of the first data block that
    // has one) and the entry id. False for a text that is not valid CIF, or whose atom_site table
    // lacks the coordinates or holds an id with a control character; `error` then says why and
    // where. The text is read in blocks of lines, whose atom_site rows are packed on the threads
    // the options allow; the share of expectedBytes read (when known) is reported after each
    // block. A read stopped by the options' cancel request is false with an empty message.
    static constexpr std::size_t defaultBlockBytes = std::size_t(1) << 20;
    bool parse(std::istream& input, sStructureReadError& error, const sComputeOptions& compute = {},
        std::uint64_t expectedBytes = 0, std::size_t blockBytes = defaultBlockBytes);
    bool parse(std::string_view text, sStructureReadError& error, const sComputeOptions& compute = {},
        std::size_t blockBytes = defaultBlockBytes);

    // The data blocks of the text; only one is read.
    std::size_t blockCount() const;
    // The name of the block whose atoms are read (empty when none has an atom_site table).
    std::string blockName() const;

    // The models of the atom_site table (pdbx_PDB_model_num), in the order their first atoms
    // come; one model when the column is absent, none when the file has no atom_site table.
    std::size_t modelCount() const;
    // The model's number as the file gives it ("1" when the file has no model column).
    std::string modelNumber(std::size_t modelIndex) const;

    // Fills a newly constructed structure with the atoms of one model through the record builder
    // that the PDB reader feeds too, so that both formats follow the same reading rules. False,
    // with `error` naming the line, for a value that cannot be used. The numbers and radii are
    // read on the threads the compute options allow; a load stopped by their cancel request is
    // false with an empty message.
    bool loadModel(std::size_t modelIndex, cPdbPeptide& peptide, const tRadiiTable& radii,
        std::set<std::string>& radiiNotFound, sStructureReadError& error, const sReadingOptions& options = {},
        const sComputeOptions& compute = {}) const;

    // What was kept of the text; defined by the reader's source only.
    struct sContent;

private:
    std::unique_ptr<sContent> content;
};
