// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-string helpers: case-blind comparison, trimming, splitting and the decimal number test.
#include "string_operation.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <locale.h>

namespace {

// Text and number handling written on raw bytes, so results do not change with the process locale.
// Numbers flow through readDecimalNumber, which validates the whole text and then converts it;
// readGeneralNumber tries it first and widens the grammar only when the text is malformed, while
// readDecimal and decimalValue reduce its outcome to a flag or a plain value. Both readers hand a
// range failure to readOutOfRange, and they write the output argument only when they return ok.
// numberProblemText turns the outcome into a message, quoting the text through quotedExcerpt. The
// only state kept between calls is the C locale object in readOutOfRange.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// ASCII lower-casing of a signed byte. Bytes above 127 stay as they are: the result must not
// depend on the locale a Qt program inherits from its environment.
// Decimal texts of up to 15 digits have a mantissa below 2^53, exact as a double, and so are
// the powers of ten up to 10^22.
constexpr std::size_t exactDigits = 15;
constexpr double exactPowersOfTen[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14,
    1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };

// Going through signed char makes bytes above 127 negative on every platform, so they order before
// all ASCII: byte 0xC9 becomes -55 and sorts ahead of 'a' (97).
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
    // With the common part equal, the shorter text comes first: "ab" against "ABC" gives -1.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

std::string trimString(std::string text)
{
    // The end is found first and bounds the search for the beginning, so an all-blank text stops
    // at 0 and yields an empty string.
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    std::size_t begin = 0;
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // The tail goes first because erasing the front would shift the position held in end.
    text.erase(end);
    text.erase(0, begin);
    return text;
}

// Splits at runs of blanks, a run counting as one separator. A leading run yields an empty first
// field and a trailing run yields none: " a b " gives "", "a", "b". An empty text gives no fields.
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
        // The character at fieldStart is already known to be non-blank, or the text has ended. In
        // the second case i passes the size by one, which the loop condition tolerates.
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
        // Digits before the point are optional but at least one must follow it: ".5" passes, "5."
        // does not. A second point stops the scan early and fails the length test.
        return fractionDigits > 0 && i == text.size();
    }
    return integerDigits > 0 && i == text.size();
}

namespace {

// The rare number that from_chars finds out of range: glibc's strtod, in the C locale so that the
// point is the decimal separator whatever the process locale, tells overflow (infinity) from
// underflow, for which it gives the correctly rounded subnormal or zero.
eNumberRead readOutOfRange(std::string_view text, double& value)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    char* stop = nullptr;
    const double read = cLocale ? strtod_l(copy.c_str(), &stop, cLocale) : std::strtod(copy.c_str(), &stop);
    if (stop != copy.c_str() + copy.size() || !std::isfinite(read))
        return eNumberRead::outOfRange;
    value = read;
    return eNumberRead::ok;
}

} // namespace

eNumberRead readDecimalNumber(std::string_view text, double& value)
{
    if (text.empty())
        return eNumberRead::blank;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t unsignedStart = i;
    std::uint64_t mantissa = 0;
    // Counts every digit, leading zeros included, and keeps counting after the mantissa stops
    // growing, so a value above exactDigits marks the mantissa as incomplete.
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
        return eNumberRead::malformed;

    double read = 0;
    // For example, "12.50" has mantissa 1250 and two fraction digits, and 1250 / 100 gives 12.5.
    if (digits <= exactDigits && fractionDigits < std::size(exactPowersOfTen)) {
        // Both operands are exact doubles, so the one rounding of the division gives the
        // correctly rounded value of the decimal text (Clinger 1990).
        read = static_cast<double>(mantissa) / exactPowersOfTen[fractionDigits];
    } else {
        // Conversion starts after the sign because from_chars accepts no leading plus; the sign is
        // applied at the end.
        const char* end = text.data() + text.size();
        const auto [stop, failure] = std::from_chars(text.data() + unsignedStart, end, read, std::chars_format::fixed);
        if (failure == std::errc::result_out_of_range) {
            if (readOutOfRange(text.substr(unsignedStart), read) != eNumberRead::ok)
                return eNumberRead::outOfRange;
        } else if (failure != std::errc() || stop != end) {
            return eNumberRead::malformed;
        }
    }
    // Negating last keeps the sign of zero, so "-0" reads as -0.0.
    value = negative ? -read : read;
    return eNumberRead::ok;
}

bool readDecimal(std::string_view text, double& value) { return readDecimalNumber(text, value) == eNumberRead::ok; }

eNumberRead readGeneralNumber(std::string_view text, double& value)
{
    if (text.empty())
        return eNumberRead::blank;
    const eNumberRead decimal = readDecimalNumber(text, value);
    // Blank and out-of-range results are final; only malformed text may still be an exponent form
    // such as "1e5" or a bare-point form such as "5.".
    if (decimal != eNumberRead::malformed)
        return decimal;
    // Only the characters of a decimal number with an exponent: from_chars alone would also
    // take nan, inf and infinity.
    std::size_t i = text.front() == '+' || text.front() == '-' ? 1 : 0;
    const std::size_t unsignedStart = i;
    std::size_t mantissaDigits = 0;
    for (; i < text.size() && isDigit(text[i]); ++i)
        ++mantissaDigits;
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && isDigit(text[i]); ++i)
            ++mantissaDigits;
    }
    // Rejects texts such as "." or "e5", which have no digit ahead of the exponent.
    if (mantissaDigits == 0)
        return eNumberRead::malformed;
    // No exponent: a decimal with a point but no digit after it ("5.").
    const bool hasExponent = i < text.size();
    if (hasExponent) {
        if (text[i] != 'e' && text[i] != 'E')
            return eNumberRead::malformed;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        std::size_t exponentDigits = 0;
        for (; i < text.size() && isDigit(text[i]); ++i)
            ++exponentDigits;
        if (exponentDigits == 0 || i != text.size())
            return eNumberRead::malformed;
    }

    double read = 0;
    const char* end = text.data() + text.size();
    // The scientific format demands an exponent and the fixed format refuses one, so the choice
    // must match what the scan found.
    const auto [stop, failure] = std::from_chars(
        text.data() + unsignedStart, end, read, hasExponent ? std::chars_format::scientific : std::chars_format::fixed);
    if (failure == std::errc::result_out_of_range) {
        // "1e-400" underflows and is accepted as 0, whereas "1e400" is infinite and stays out of
        // range.
        if (readOutOfRange(text.substr(unsignedStart), read) != eNumberRead::ok)
            return eNumberRead::outOfRange;
    } else if (failure != std::errc() || stop != end || !std::isfinite(read)) {
        return eNumberRead::malformed;
    }
    value = text.front() == '-' ? -read : read;
    return eNumberRead::ok;
}

// The limit counts bytes of the input, not of the result: an escaped byte takes four characters, a
// tab becoming \x09.
std::string quotedExcerpt(std::string_view text, std::size_t limit)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string quoted;
    for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
        // Unsigned, so that bytes from 0x80 up pass the upper test and give a valid index into
        // hexDigits after the shift.
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte >= 0x7F) {
            quoted += "\\x";
            quoted += hexDigits[byte >> 4];
            quoted += hexDigits[byte & 0xF];
        } else {
            quoted += static_cast<char>(byte);
        }
    }
    if (text.size() > limit)
        quoted += "... (" + std::to_string(text.size()) + " characters)";
    return quoted;
}

std::string numberProblemText(std::string_view text, eNumberRead problem)
{
    switch (problem) {
    case eNumberRead::ok:
        break;
    case eNumberRead::blank:
        return "is blank";
    case eNumberRead::outOfRange:
        return "`" + quotedExcerpt(text) + "` is out of range";
    case eNumberRead::malformed:
        return "`" + quotedExcerpt(text) + "` is not a number";
    }
    return {};
}

// Unreadable text gives 0, indistinguishable from a real zero. Exponents are not accepted, so
// "1e5" also gives 0.
double decimalValue(std::string_view text)
{
    double value = 0;
    return readDecimal(text, value) ? value : 0;
}

// Wider than isBlank, which knows only space and tab: trimString and splitString leave a trailing
// carriage return in place.
bool isFieldSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
