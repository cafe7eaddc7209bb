// SPDX-License-Identifier: GPL-3.0-or-later
#include "table_text.h"

#include "number_format.h"

#include <QString>
#include <QTextStream>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Qt rounds a decimal tie away from zero where the C library rounds it to even, and writes a
// negative zero or NaN without its sign. Inside this range the digits of a double are resolved
// exactly enough to tell a tie.
constexpr double fastFormatSmallest = 1e-8;
constexpr double fastFormatLargest = 1e15;

// Whether the value lies where the quick forms are tried: not 0, inside the range, and a precision
// that they resolve.
bool inFastRange(double value, int precision)
{
    const double magnitude = std::fabs(value);
    return value != 0 && magnitude >= fastFormatSmallest && magnitude <= fastFormatLargest && precision >= 1
        && precision <= 15;
}

std::string formatThroughTextStream(double value, int precision)
{
    QString text;
    QTextStream stream(&text);
    stream.setRealNumberPrecision(precision);
    stream << value;
    stream.flush();
    return text.toStdString();
}

// Whether the value is exactly halfway between two numbers of precision significant digits:
// its exact decimal digits are those digits, a 5, and zeros only. Inside the fast range 31
// digits resolve every double near such a tie from the tie itself.
bool isDecimalTie(double value, int precision)
{
    constexpr int resolvedDigits = 30;
    char digits[64];
    const auto [end, error]
        = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific, resolvedDigits);
    if (error != std::errc())
        return true;
    // "d.ddd...e+XX": the first significant digit, the point, then the rest.
    const char* first = digits[0] == '-' ? digits + 1 : digits;
    const char* fraction = first + 2;
    const char* exponent = std::find(fraction, static_cast<const char*>(end), 'e');
    const char* half = fraction + (precision - 1);
    if (half >= exponent || *half != '5')
        return false;
    return std::all_of(half + 1, exponent, [](char digit) { return digit == '0'; });
}

} // namespace

std::string cTableText::formatNumber(double value, int precision)
{
    if (value == 0)
        return "0";
    if (!inFastRange(value, precision))
        return formatThroughTextStream(value, precision);
    // Most numbers are far from a tie, which the quick form proves by itself.
    char quick[generalNumberCapacity];
    if (const std::size_t length = formatGeneralNumber(value, precision, quick); length != 0)
        return std::string(quick, length);
    if (isDecimalTie(value, precision))
        return formatThroughTextStream(value, precision);
    // Away from a tie both round to the nearest, and the C library's %g layout is Qt's.
    char digits[64];
    const auto [end, error]
        = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, precision);
    if (error != std::errc())
        return formatThroughTextStream(value, precision);
    return std::string(digits, end);
}

void cTableText::put(std::string_view latin1, std::size_t characters)
{
    if (width > 0 && characters < static_cast<std::size_t>(width))
        output.append(static_cast<std::size_t>(width) - characters, ' ');
    // ASCII, which every number and almost every name is, is its own UTF-8.
    if (std::all_of(latin1.begin(), latin1.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        output.append(latin1);
        return;
    }
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            output += c;
        } else {
            output += static_cast<char>(0xC0 | (byte >> 6));
            output += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
}

void cTableText::text(std::string_view latin1) { put(latin1, latin1.size()); }

void cTableText::utf8Text(std::string_view utf8)
{
    // A QTextStream pads by UTF-16 units: one per character, two beyond the basic plane.
    std::size_t units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    if (width > 0 && units < static_cast<std::size_t>(width))
        output.append(static_cast<std::size_t>(width) - units, ' ');
    output.append(utf8);
}

void cTableText::number(double value)
{
    // The quick form of formatNumber without a string in between.
    if (inFastRange(value, precision)) {
        char quick[generalNumberCapacity];
        if (const std::size_t length = formatGeneralNumber(value, precision, quick); length != 0) {
            put(std::string_view(quick, length), length);
            return;
        }
    }
    const std::string digits = formatNumber(value, precision);
    put(digits, digits.size());
}

void cTableText::append(const cTableText& part)
{
    output += part.output;
    width = part.width;
}

void cTableText::cell(int cellWidth, std::string_view latin1)
{
    width = cellWidth;
    text(latin1);
}

void cTableText::cell(int cellWidth, double value)
{
    width = cellWidth;
    number(value);
}

void cTableText::endLine() { put("\n", 1); }
