// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the red and yellow lines that both runs send about their inputs and result files.
#pragma once

#include "structure_format.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

// "The following radii were not found in radii file: " + every key followed by "; ".
QString missingRadiiText(const std::set<std::string>& radiiNotFound);

QString couldNotOpenText(const QString& path);
// A line that stops the reader of the format the file was read as (PDB, or mmCIF with the
// parser's reason).
QString pdbErrorText(const QString& path, unsigned lineNumber);
QString mmcifErrorText(const QString& path, unsigned lineNumber, const QString& reason);
// Either of the two, without a reason of the parser; a file of no known format counts as PDB.
QString structureErrorText(eStructureFormat format, const QString& path, unsigned lineNumber);
// A file of neither format, told apart by its start: empty, binary, or text of another kind.
QString notStructureText(const QString& path, std::string_view head);
// The yellow line of an mmCIF file of several data blocks, of which one was read.
QString severalBlocksText(const QString& path, const QString& blockName, std::size_t blocks);
// A file the reader took to its end without a single ATOM record: empty, binary, another format
// or only HETATM records. There is nothing to analyse, and empty documents would pass for results.
QString noAtomsText(const QString& path);
QString noMmcifAtomsText(const QString& path);

QString couldNotCreateText(const QString& fileName);
// Empty when every input has its own base name; otherwise the red line that names the first two
// inputs whose result files would have the same names (within one run they share the folder and
// the stamp, so the base name alone decides).
QString sharedResultNamesText(const QStringList& inputs);
