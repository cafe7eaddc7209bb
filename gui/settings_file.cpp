// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_file.h"

#include "atomic_file.h"
#include "path_bytes.h"

#include <QFile>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Index of the first character after the blanks that strtol and strtod skip.
qsizetype skipBlanks(const QByteArray& text)
{
    qsizetype position = 0;
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text.at(position))))
        ++position;
    return position;
}

// from_chars takes a minus sign but no plus sign; "+-" starts no number.
bool skipPlusSign(const char*& first, const char* last)
{
    if (first == last || *first != '+')
        return true;
    ++first;
    return first == last || *first != '-';
}

} // namespace

QStringList splitLatin1Lines(const QByteArray& data)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0)
            end = data.size();
        // A file saved by an editor with CR LF line ends: the carriage return is no part of the
        // line (a path would not open with it). Every carriage return at the end goes, so that a
        // line saved again reads back the same.
        qsizetype last = end;
        while (last > start && data.at(last - 1) == '\r')
            --last;
        lines << QString::fromLatin1(data.constData() + start, last - start);
        start = end + 1;
    }
    return lines;
}

bool readLatin1Lines(const QString& path, QStringList& lines)
{
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    lines = splitLatin1Lines(file.readAll());
    return true;
}

bool writeLatin1Lines(const QString& path, const QStringList& lines)
{
    // Through a temporary file renamed over the name: a window killed while it saves leaves
    // the previous complete file, never a cut one that would shift every later line.
    cAtomicFile file;
    if (!file.open(toLocal8BitPath(path)))
        return false;
    for (const QString& line : lines) {
        const QByteArray bytes = line.toLatin1();
        file.stream().write(bytes.constData(), bytes.size());
        file.stream().put('\n');
    }
    return file.commit();
}

bool settingsFlag(const QString& line)
{
    const QByteArray text = line.toLatin1();
    const qsizetype start = skipBlanks(text);
    const char* first = text.constData() + start;
    const char* last = text.constData() + text.size();
    if (!skipPlusSign(first, last))
        return false;
    long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range)
        return true; // digits there are, and they are not all zero
    return error == std::errc() && value != 0;
}

double settingsNumber(const QString& line)
{
    const QByteArray text = line.toLatin1();
    const qsizetype start = skipBlanks(text);
    const char* first = text.constData() + start;
    const char* last = text.constData() + text.size();
    if (!skipPlusSign(first, last))
        return 0.0;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || !std::isfinite(value))
        return 0.0;
    return value;
}

QString settingsNumberText(double value) { return QString::number(value, 'g', 6); }
