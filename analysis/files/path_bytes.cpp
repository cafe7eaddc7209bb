// SPDX-License-Identifier: GPL-3.0-or-later
#include "path_bytes.h"

namespace {

constexpr char16_t escapedByteBase = 0xDC00;

bool isEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// The length of the valid UTF-8 sequence at bytes[at], or 0 when none starts there.
int validSequenceLength(const QByteArray& bytes, qsizetype at, char32_t& codePoint)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    int length = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are not valid UTF-8.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString pathFromBytes(const QByteArray& bytes)
{
    QString path;
    path.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const int length = validSequenceLength(bytes, at, codePoint);
        if (length == 0) {
            path.append(QChar(static_cast<char16_t>(escapedByteBase + static_cast<unsigned char>(bytes[at]))));
            ++at;
            continue;
        }
        const char32_t one[] = { codePoint };
        path.append(QString::fromUcs4(one, 1));
        at += length;
    }
    return path;
}

QByteArray pathToBytes(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        const bool pairedLow = i > 0 && QChar::isHighSurrogate(path[i - 1].unicode()) && QChar::isLowSurrogate(unit);
        if (!isEscapedByte(unit) || pairedLow)
            continue;
        bytes += QStringView(path).mid(runStart, i - runStart).toUtf8();
        bytes += static_cast<char>(unit - escapedByteBase);
        runStart = i + 1;
    }
    bytes += QStringView(path).mid(runStart).toUtf8();
    return bytes;
}

QByteArray printableText(const QString& text)
{
    QByteArray printable;
    printable.reserve(text.size());
    qsizetype runStart = 0;
    static const char digits[] = "0123456789ABCDEF";
    auto escapeByte = [&](unsigned value) {
        printable += "\\x";
        printable += digits[(value >> 4) & 0xF];
        printable += digits[value & 0xF];
    };
    // Every \xNN stands for the byte NN of the name (a C1 control character for the two bytes of
    // its UTF-8), so that the text reads back into the bytes.
    auto escape = [&](qsizetype at, unsigned value) {
        printable += QStringView(text).mid(runStart, at - runStart).toUtf8();
        if (value >= 0x80 && value <= 0x9F && !isEscapedByte(text[at].unicode()))
            escapeByte(0xC2);
        escapeByte(value);
        runStart = at + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const bool pairedLow = i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()) && QChar::isLowSurrogate(unit);
        if (isEscapedByte(unit) && !pairedLow)
            escape(i, unit - escapedByteBase);
        else if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == u'\\')
            escape(i, unit);
    }
    printable += QStringView(text).mid(runStart).toUtf8();
    return printable;
}

std::string toLocal8BitPath(const QString& path)
{
    // UTF-8, as QFile encodes names, except for the bytes that a name which is not UTF-8 kept
    // (pathFromBytes): they go back to the file system unchanged.
    return pathToBytes(path).toStdString();
}

std::string resultPathText(const QString& path) { return pathToBytes(path).toStdString(); }
