// SPDX-License-Identifier: GPL-3.0-or-later
// Where the batch tool puts each input's result files: all in the output directory (flat), or
// in subfolders named as the PDB archive divides its entries, so that no folder holds millions
// of files.
#pragma once

#include <QString>

#include <optional>

enum class eOutputLayout { flat, divided };

// "flat" or "divided"; nothing for any other text.
std::optional<eOutputLayout> parseOutputLayout(const QString& text);

// The entry id of an input: its base name (file name up to the first ".") without a leading
// "pdb", as the archive names its files (pdb1ubq.ent.gz is 1ubq).
QString entryId(const QString& inputPath);

// The subfolder of an input in the divided layout: the second and third characters of its
// entry id (1ubq: "ub"), as the archive's divided folders. Empty for an id shorter than three
// characters, whose results stay in the output directory itself.
QString dividedSubfolder(const QString& inputPath);

// The directory for an input's result files, ending in a separator: the output directory, or
// its subfolder in the divided layout.
QString resultDirectory(const QString& outputDirectory, const QString& inputPath, eOutputLayout layout);
