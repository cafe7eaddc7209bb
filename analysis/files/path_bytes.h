// SPDX-License-Identifier: GPL-3.0-or-later
// File names as the bytes the file system holds. A name need not be UTF-8 (a Latin-1 é is the
// single byte E9); such a name keeps every byte that is not part of valid UTF-8 as a lone
// surrogate U+DC80..U+DCFF inside the QString, and turns back into the same bytes when the file
// is opened. Valid UTF-8 names read and write exactly as QFile::decodeName and encodeName do.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

QString pathFromBytes(const QByteArray& bytes);
QByteArray pathToBytes(const QString& path);
// The same bytes as the standard streams take them.
std::string toLocal8BitPath(const QString& path);

// The text as UTF-8 for a terminal, a log or a CSV field: control characters (line feeds and
// escape sequences included), the bytes kept from a non-UTF-8 name and the backslash itself are
// shown as \xNN, so that the name's bytes can be told back from the text.
QByteArray printableText(const QString& text);

// The one rule for the paths that the result files print: the file system's own bytes of the name
// (pathToBytes), UTF-8 for every name typed or chosen in a dialog. The XML writer turns them into character references
// of the characters (r&#233;.radii) and the tables hold them as UTF-8 text.
std::string resultPathText(const QString& path);
