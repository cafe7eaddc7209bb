// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-string helpers: case-blind comparison, trimming, splitting and the decimal number test.
#include "string_operation.h"

#include <charconv>
#include <cstdint>
#include <iterator>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII lower-casing of a signed byte. Bytes above 127 stay as they are: the result must not
// depend on the locale a Qt program inherits from its environment.
// Decimal texts of up to 15 digits have a mantissa below 2^53, exact as a double, and so are
// the powers of ten up to 10^22.
constexpr std::size_t exactDigits = 15;
constexpr double exactPowersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14,
    1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

int lowerByte(char c)
{
    const int value = static_cast<signed char>(c);
    return value >= 'A' && value <= 'Z' ? value - 'A' + 'a' : value;
}

} // namespace

int caseInvarStrCmp(const std::string& a, const std::string& b) { return caseInvarCompare(a, b); }

int caseInvarCompare(std::string_view a, std::string_view b)
{
    const std::size_t shorter = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < shorter; ++i) {
        const int left = lowerByte(a[i]);
        const int right = lowerByte(b[i]);
        if (left != right)
            return left < right ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string trimString(std::string text)
{
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isBlank(text[begin]))
        ++begin;
    text.erase(end);
    text.erase(0, begin);
    return text;
}

std::vector<std::string> splitString(std::string text)
{
    std::vector<std::string> fields;
    std::size_t fieldStart = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isBlank(text[i])) {
            ++i;
            continue;
        }
        fields.emplace_back(text, fieldStart, i - fieldStart);
        while (i < text.size() && isBlank(text[i]))
            ++i;
        fieldStart = i;
        ++i;
    }
    if (fieldStart < text.size())
        fields.emplace_back(text, fieldStart);
    return fields;
}

bool isDecimalNumber(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    std::size_t integerDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++integerDigits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::size_t fractionDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++fractionDigits;
        }
        return fractionDigits > 0 && i == text.size();
    }
    return integerDigits > 0 && i == text.size();
}

bool readDecimal(std::string_view text, double& value)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t unsignedStart = i;
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t integerDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i, ++integerDigits, ++digits) {
        if (digits < exactDigits)
            mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
    }
    std::size_t fractionDigits = 0;
    const bool hasPoint = i < text.size() && text[i] == '.';
    if (hasPoint) {
        ++i;
        for (; i < text.size() && isDigit(text[i]); ++i, ++fractionDigits, ++digits) {
            if (digits < exactDigits)
                mantissa = mantissa * 10 + static_cast<unsigned>(text[i] - '0');
        }
    }
    if (i != text.size() || (hasPoint ? fractionDigits == 0 : integerDigits == 0))
        return false;

    if (digits <= exactDigits && fractionDigits < std::size(exactPowersOfTen)) {
        // Both operands are exact doubles, so the one rounding of the division gives the
        // correctly rounded value of the decimal text (Clinger 1990).
        value = static_cast<double>(mantissa) / exactPowersOfTen[fractionDigits];
    } else {
        std::from_chars(text.data() + unsignedStart, text.data() + text.size(), value, std::chars_format::fixed);
    }
    if (negative)
        value = -value;
    return true;
}

double decimalValue(std::string_view text)
{
    double value = 0;
    return readDecimal(text, value) ? value : 0;
}

bool isFieldSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
