// SPDX-License-Identifier: GPL-3.0-or-later
// What the structure and interaction runs share: result names, time stamps, input streams.
#pragma once

#include <QString>

#include <istream>
#include <memory>
#include <set>
#include <string>

// The input file's name without directory and without everything from its first ".".
QString resultBaseName(const QString& path);

// Local date and time now, as "yyyyMMddhhmm".
QString currentTimeStamp();

// Appends "/" unless the text already ends in "/" or "\".
void ensureTrailingSeparator(QString& directory);

// Latin-1 8-bit form of a path, as the standard streams take it.
std::string toLocal8BitPath(const QString& path);

// Opens a PDB file for reading; files ending in ".gz" are decompressed. Null when it cannot be
// opened.
std::unique_ptr<std::istream> openPdbInput(const QString& path);

// "The following radii were not found in radii file: " + every key followed by "; ".
QString missingRadiiText(const std::set<std::string>& radiiNotFound);
