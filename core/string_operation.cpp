// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-string helpers: case-blind comparison, trimming, splitting and the decimal number test.
#include "string_operation.h"

#include <charconv>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// ASCII lower-casing of a signed byte. Bytes above 127 stay as they are: the result must not
// depend on the locale a Qt program inherits from its environment.
int lowerByte(char c)
{
    const int value = static_cast<signed char>(c);
    return value >= 'A' && value <= 'Z' ? value - 'A' + 'a' : value;
}

} // namespace

int caseInvarStrCmp(const std::string& a, const std::string& b)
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

double decimalValue(std::string_view text)
{
    if (!isDecimalNumber(text))
        return 0;
    // from_chars takes a minus sign but no plus sign.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return value;
}

bool isFieldSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
