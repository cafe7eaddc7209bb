// SPDX-License-Identifier: GPL-3.0-or-later
// The number readers of both structure formats: digit runs of every length are read to the
// correctly rounded double or refused, never left at a stale value; the forms a coordinate may
// not take are refused with what they are.
#include "string_operation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace {

// glibc's strtod, correctly rounded at any length, in the C locale: the oracle.
double referenceValue(const std::string& text)
{
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

TEST(NumberReading, DigitRunsOfEveryLength)
{
    constexpr double untouched = -12345.5;
    for (std::size_t length = 1; length <= 3000; ++length) {
        SCOPED_TRACE(length);
        const std::string run(length, '9');
        const std::string texts[] = {
            run, // 10^length - 1: a double up to 308 digits, then out of range
            "-" + run,
            "1" + std::string(length - 1, '0'),
            "21.947" + std::string(length, '0'),
            std::string(length, '0') + "21.947",
            "0." + std::string(length - 1, '0') + "1", // down to zero through the subnormals
            "21.947" + std::string(length, '0') + "1",
            "0." + run,
        };
        for (const std::string& text : texts) {
            const double expected = referenceValue(text);
            for (const bool general : { false, true }) {
                double value = untouched;
                const eNumberRead read = general ? readGeneralNumber(text, value) : readDecimalNumber(text, value);
                if (std::isinf(expected)) {
                    EXPECT_EQ(read, eNumberRead::outOfRange) << text.substr(0, 20);
                    EXPECT_EQ(value, untouched);
                } else {
                    ASSERT_EQ(read, eNumberRead::ok) << text.substr(0, 20);
                    ASSERT_EQ(value, expected) << text.substr(0, 20);
                }
            }
        }
    }
}

TEST(NumberReading, FormsOfTheTwoReaders)
{
    const struct {
        const char* text;
        eNumberRead decimal; // a PDB column
        eNumberRead general; // a CIF value
        double value; // when read
    } cases[] = {
        { "", eNumberRead::blank, eNumberRead::blank, 0 }, { "21.947", eNumberRead::ok, eNumberRead::ok, 21.947 },
        { "+1.5", eNumberRead::ok, eNumberRead::ok, 1.5 }, { "-0.0", eNumberRead::ok, eNumberRead::ok, -0.0 },
        { ".5", eNumberRead::ok, eNumberRead::ok, 0.5 }, { "5.", eNumberRead::malformed, eNumberRead::ok, 5 },
        { "1e5", eNumberRead::malformed, eNumberRead::ok, 1e5 },
        { "-2.5E-3", eNumberRead::malformed, eNumberRead::ok, -2.5e-3 },
        { "1e+300", eNumberRead::malformed, eNumberRead::ok, 1e300 },
        { "1e400", eNumberRead::malformed, eNumberRead::outOfRange, 0 },
        { "-1e400", eNumberRead::malformed, eNumberRead::outOfRange, 0 },
        { "1e-400", eNumberRead::malformed, eNumberRead::ok, 0 },
        { "1e00000000000000000000000000000000000000002", eNumberRead::malformed, eNumberRead::ok, 100 },
        { "nan", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "NaN", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "inf", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "-infinity", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "0x1p3", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "abc.de", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "+-1", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "--1", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "+", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { ".", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "1e", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "e5", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "1.2.3", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { " 1", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "1,5", eNumberRead::malformed, eNumberRead::malformed, 0 },
        { "\xd9\xa1", eNumberRead::malformed, eNumberRead::malformed, 0 }, // an Arabic-Indic digit
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        double value = 7;
        EXPECT_EQ(readDecimalNumber(testCase.text, value), testCase.decimal);
        if (testCase.decimal == eNumberRead::ok) {
            EXPECT_EQ(value, testCase.value);
        }
        value = 7;
        EXPECT_EQ(readGeneralNumber(testCase.text, value), testCase.general);
        if (testCase.general == eNumberRead::ok) {
            EXPECT_EQ(value, testCase.value);
            EXPECT_EQ(std::signbit(value), std::signbit(testCase.value));
        } else {
            EXPECT_EQ(value, 7);
        }
    }
}

TEST(NumberReading, ProblemsAreNamedReadably)
{
    EXPECT_EQ(numberProblemText("abc.de", eNumberRead::malformed), "`abc.de` is not a number");
    EXPECT_EQ(numberProblemText("", eNumberRead::blank), "is blank");
    EXPECT_EQ(numberProblemText("1e400", eNumberRead::outOfRange), "`1e400` is out of range");
    // A long run is cut, and a byte that would break the message line is escaped.
    EXPECT_EQ(numberProblemText(std::string(500, '9'), eNumberRead::outOfRange),
        "`" + std::string(40, '9') + "... (500 characters)` is out of range");
    EXPECT_EQ(quotedExcerpt("A\nB\x7f\xc3\xa9"), "A\\x0aB\\x7f\\xc3\\xa9");
}

} // namespace
