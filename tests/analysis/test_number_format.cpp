// SPDX-License-Identifier: GPL-3.0-or-later
#include "number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string exactForm(double value, int precision)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision);
    return std::string(text, result.ptr);
}

// The quick form must give the exact form's bytes whenever it answers, and must leave the
// decimal ties (and values within rounding of them) to the exact form, where the documents
// round differently.
TEST(NumberFormat, QuickFormIsTheExactFormOrNothing)
{
    std::vector<double> values = { 0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 2.5, 9.5, 99999.5, 999995.0, 9.99995, 9.999995,
        99.9996, 0.000099999, 0.0001, 0.00001, 123456.0, 1234567.0, 1e9, 1e15, 1e19, 1e-15, 12345.678, 334.125,
        -452.625, 171.82, 0.30000000000000004 };
    for (int e = -16; e <= 20; ++e) {
        const double power = std::pow(10.0, e);
        for (const double value : { power, std::nextafter(power, 0.0), std::nextafter(power, 1e300), 9.5 * power,
                 9.99995 * power, 0.5 * power, 2.5 * power })
            values.push_back(value);
    }
    std::mt19937_64 random(18122026);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 40000; ++i) {
        values.push_back((unit(random) < 0.5 ? -1 : 1) * std::pow(10.0, -14 + 32 * unit(random)));
        // Decimals of areas and their exact binary ties, with their neighbours.
        const double decimal = std::round(unit(random) * 1e7) / std::pow(10.0, static_cast<int>(random() % 8));
        const double tie = std::round(unit(random) * 8e4) / 8;
        for (const double value : { decimal, tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300) })
            values.push_back(value);
    }

    std::size_t answered = 0;
    for (int precision = 1; precision <= 9; ++precision) {
        for (const double value : values) {
            char text[generalNumberCapacity];
            const std::size_t length = formatGeneralNumber(value, precision, text);
            if (length == 0)
                continue;
            ++answered;
            ASSERT_EQ(std::string(text, length), exactForm(value, precision))
                << "value " << exactForm(value, 17) << ", precision " << precision;
        }
    }
    // Nearly every value is far from a tie.
    EXPECT_GT(answered, values.size() * 9 * 8 / 10);
}

TEST(NumberFormat, LeavesWhatItCannotBeSureOfToTheExactForm)
{
    char text[generalNumberCapacity];
    // Exact ties: the digit after the last kept one is a 5 followed by zeros only.
    const std::pair<double, int> ties[]
        = { { 2.5, 1 }, { 12.25, 3 }, { 1234.5625, 7 }, { 0.125, 2 }, { 99999.5, 5 }, { -0.0625, 2 } };
    for (const auto& [value, precision] : ties)
        EXPECT_EQ(formatGeneralNumber(value, precision, text), 0u) << value << " at precision " << precision;
    for (const double value : { std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
             1e-300, 1e300, std::numeric_limits<double>::denorm_min() })
        EXPECT_EQ(formatGeneralNumber(value, 6, text), 0u) << value;
    EXPECT_EQ(formatGeneralNumber(1.5, 0, text), 0u);
    EXPECT_EQ(formatGeneralNumber(1.5, 17, text), 0u);
}

} // namespace
