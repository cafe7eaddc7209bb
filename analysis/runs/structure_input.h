// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and reading one structure file, PDB or mmCIF as its content says, into one structure
// per model read, with the red line that says why when it cannot be read: the one way in for both
// runs.
#pragma once

#include "structure_format.h"

#include "addition.h"
#include "compute_options.h"
#include "input_stream.h"
#include "pdb_peptide.h"
#include "reading_options.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <set>
#include <string>
#include <vector>

// How an input is read, beyond the radii.
struct sStructureReadOptions {
    // Every model of an ensemble, each as its own structure; otherwise the first model only.
    bool allModels = false;
    // Which records become atoms (--all-altlocs, --keep-hydrogens, --hetatm).
    sReadingOptions rules;
    // The size of the text when known and the stream cannot tell it (0: not known), to set aside
    // room for its atoms.
    std::uint64_t expectedBytes = 0;
    // The threads that parse a large file, and the stop request that ends reading between blocks
    // of lines (a stopped read gives no models).
    sComputeOptions compute;
};

struct sStructureModels {
    // One per model read, in file order; empty when the file could not be read.
    std::vector<std::unique_ptr<cPdbPeptide>> models;
    QString error; // the red line that says why, when it could not
    QString reason; // the operating system's reason behind a failed open, not yet in `error`
    std::set<std::string> radiiNotFound;
    // Yellow lines about what was read: a file read in part (one data block of several).
    QStringList warnings;
    // What the file held; the structure files with values are written in the same format.
    eStructureFormat format = eStructureFormat::unknown;
};

// Reads the opened file (path only names it in the messages). A file that is neither PDB nor
// mmCIF, a line that stops either reader, and a file whose models hold no atom are refused.
sStructureModels readStructureModels(
    std::istream& input, const QString& path, const tRadiiTable& radii, const sStructureReadOptions& options);

// The models a read of every model gives: those of an mmCIF file's atom_site table, or the MODEL
// records of a PDB file (one when it has none). 0 for a text that is neither format or whose CIF
// does not parse. Reads the stream to its end.
std::size_t structureModelCount(std::istream& input);

// Opens a structure file for reading (openStructureInput): regular files only, and files ending
// in ".gz" decompressed while they are read, up to the cap of decompressedSizeCap. Null when it
// cannot be opened, with the operating system's reason (or "Not a regular file").
std::unique_ptr<cInputStream> openStructureFile(const QString& path, QString* reason = nullptr);

// Opens the file (openStructureFile), calls `opened` once it is open and reads it
// (readStructureModels). A file without a single ATOM record is refused.
sStructureModels readInput(const QString& path, const tRadiiTable& radii, const std::function<void()>& opened,
    const sStructureReadOptions& options = {});

// The models of the file that a read of every model gives results for (structureModelCount); 0
// when it cannot be opened or is cut short.
std::size_t inputModelCount(const QString& path);
