// SPDX-License-Identifier: GPL-3.0-or-later
// What the structure and interaction runs share: result names, time stamps, input streams, the
// creation of result files and the texts of the status lines.
#pragma once

#include "addition.h"
#include "input_stream.h"
#include "pdb_peptide.h"
#include "structure_input.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <istream>
#include <memory>
#include <ostream>
#include <set>
#include <string>

// The input file's name without directory and without everything from its first ".".
QString resultBaseName(const QString& path);

// Local date and time now, as "yyyyMMddhhmm".
QString currentTimeStamp();

// Appends "/" unless the text already ends in "/" or "\".
void ensureTrailingSeparator(QString& directory);

// 8-bit form of a path in the file system's encoding, as the standard streams take it.
std::string toLocal8BitPath(const QString& path);

// Opens a structure file for reading (openStructureInput): regular files only, and files ending
// in ".gz" decompressed while they are read, up to the cap of decompressedSizeCap. Null when it
// cannot be opened, with the operating system's reason (or "Not a regular file").
std::unique_ptr<cInputStream> openPdbInput(const QString& path, QString* reason = nullptr);

// "The following radii were not found in radii file: " + every key followed by "; ".
QString missingRadiiText(const std::set<std::string>& radiiNotFound);

// directory + base name of inputPath + "_" + timeStamp + suffix; the directory already ends in
// a separator (ensureTrailingSeparator).
QString resultFileName(
    const QString& directory, const QString& inputPath, const QString& timeStamp, const QString& suffix);

// Texts of the status lines both runs send.
QString couldNotOpenText(const QString& path);
QString pdbErrorText(const QString& path, unsigned lineNumber);
// A file the reader took to its end without a single ATOM record: empty, binary, another format
// or only HETATM records. There is nothing to analyse, and empty documents would pass for results.
QString noAtomsText(const QString& path);
QString couldNotCreateText(const QString& fileName);
// Empty when every input has its own base name; otherwise the red line that names the first two
// inputs whose result files would have the same names (within one run they share the folder and
// the stamp, so the base name alone decides).
QString sharedResultNamesText(const QStringList& inputs);

// How the writing of one result file ended. Unless it is written, the file is gone: a truncated
// document would open in other tools as if it were a complete result.
enum class eResultFileOutcome {
    written,
    // Could not be created, or not every byte reached the disk; report couldNotCreateText.
    notCreated,
    // The fill function returned false (the run was asked to stop while it wrote).
    interrupted,
};

// Writes one result file through a temporary file renamed over the final name once `fill` has
// written the whole document (cAtomicFile), and settles the outcome; the final name shows the
// previous file until then, and keeps it when the writing fails or is interrupted. Every result
// file of both runs is written through here. `reason` receives the operating system's reason
// of a failure.
eResultFileOutcome writeResultFile(
    const QString& fileName, const std::function<bool(std::ostream&)>& fill, QString* reason = nullptr);

// True when a file can be created in the folder: a temporary file is created there and removed
// again. Otherwise false, with the operating system's reason.
bool outputFolderIsWritable(const QString& folder, QString& reason);

// Lets `fill` write through a Qt text stream into a standard stream (the tables of the structure
// run are formatted by QTextStream). A failed write leaves the standard stream failed.
void writeThroughTextStream(std::ostream& output, const std::function<void(QTextStream&)>& fill);

// The opening and reading of one input file, the one way in for both runs: one structure per
// model read (readStructureModels), none when the file was not read.
using sInputRead = sStructureModels;

// Opens the file (openPdbInput), calls `opened` once it is open and reads it, PDB or mmCIF as
// its content says, with the radii. A file without a single ATOM record is refused.
sInputRead readInput(const QString& path, const tRadiiTable& radii, const std::function<void()>& opened,
    const sStructureReadOptions& options = {});

// The models of the file that a read of every model gives results for (structureModelCount); 0
// when it cannot be opened or is cut short.
std::size_t inputModelCount(const QString& path);
