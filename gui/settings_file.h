// SPDX-License-Identifier: GPL-3.0-or-later
// The line formats of the window's settings files, configuration files and input lists: one
// value per line, 8-bit Latin-1 text, every line ended by a line feed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lines of the data as std::getline reads them: split at every line feed; a last line
// without a line feed still counts, an empty remainder after the last line feed does not; a
// carriage return before a line feed is dropped (CR LF files).
QStringList splitLatin1Lines(const QByteArray& data);

// The lines of a file; false when it cannot be opened for reading.
bool readLatin1Lines(const QString& path, QStringList& lines);

// Writes every line followed by a line feed into a temporary file that replaces the file once
// complete (cAtomicFile); false when it cannot be written.
bool writeLatin1Lines(const QString& path, const QStringList& lines);

// A flag line: its leading base-10 integer (leading blanks skipped, no digits give 0); true
// when non-zero.
bool settingsFlag(const QString& line);

// A number line: its leading floating-point number with "." as the decimal point whatever the
// user's locale (leading blanks skipped; no number, or one that is not finite, gives 0).
double settingsNumber(const QString& line);

// A number as the C format %g writes it: up to 6 significant digits, decimal point.
QString settingsNumberText(double value);

inline QString settingsFlagText(bool flag) { return flag ? QStringLiteral("1") : QStringLiteral("0"); }
