// SPDX-License-Identifier: GPL-3.0-or-later
// Where the batch tool puts each input's result files: all in the output directory (flat), or
// in subfolders keyed on the entry's id, so that no folder holds millions of files.
#pragma once

#include <QString>

#include <optional>

// flat: every file in the output directory. divided: a PDB id's middle two characters, as the
// PDB divides its archive (1abc: "ab/"), and two levels of a hash for every other name
// (AlphaFold DB, ModelArchive, ESM Atlas: "3f/a2/"). dividedLegacy: the earlier rule, the 2nd
// and 3rd characters of the name as given, kept for output folders filled under it.
enum class eOutputLayout { flat, divided, dividedLegacy };

// "flat", "divided" or "divided-legacy"; nothing for any other text.
std::optional<eOutputLayout> parseOutputLayout(const QString& text);
QString outputLayoutName(eOutputLayout layout);

// The entry id of an input: its base name (file name up to the first ".") without a leading
// "pdb", as the archive names its files (pdb1ubq.ent.gz is 1ubq), letter case kept.
QString entryId(const QString& inputPath);

// The id that the divided layout keys on: the entry id in lower case; for a PDB id followed by
// "-" or "_" (1abc-assembly1, 1abc_A), the PDB id alone.
QString layoutId(const QString& inputPath);

// Whether an id is one of the PDB's four-character ids: a digit 1 to 9, then three letters or
// digits (lower case).
bool isPdbId(const QString& id);

// The subfolder of an input in the divided layout, without a trailing separator: the middle
// two characters of a PDB id ("ab"), else the first two and the next two hexadecimal digits of
// the MD5 of the layout id's UTF-8 bytes ("3f/a2"; 65 536 folders, some 3 000 entries each in
// 200 million).
QString dividedSubfolder(const QString& inputPath);

// The subfolder of the earlier divided layout: the 2nd and 3rd characters of the entry id as
// given (1ubq: "ub"); empty for an id shorter than three characters.
QString legacyDividedSubfolder(const QString& inputPath);

// The directory for an input's result files, ending in a separator: the output directory, or
// its subfolder in a divided layout.
QString resultDirectory(const QString& outputDirectory, const QString& inputPath, eOutputLayout layout);
