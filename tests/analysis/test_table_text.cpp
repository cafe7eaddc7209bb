// SPDX-License-Identifier: GPL-3.0-or-later
#include "table_text.h"

#include <QString>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// The tables used to go through a QTextStream; the plain string must give the same bytes for
// every kind of cell: Latin-1 names wider and narrower than their cells, numbers at decimal ties
// (where Qt rounds away from zero), signed zeros and NaNs, infinities and extreme magnitudes.
TEST(TableText, SameBytesAsQTextStream)
{
    std::vector<double> numbers = { 0.0, -0.0, 1.0, -1.0, 334.125, -452.625, 12344.5, 12345.5, 0.5, 2.5, 99999.5,
        999995.0, 1e-5, 0.00012345, 1e15, 1e16, 1e100, -2.5e-300, 4.9e-324, 171.82, -1,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN() };
    std::mt19937_64 random(18122026);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 20000; ++i)
        numbers.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    for (int i = 0; i < 20000; ++i)
        numbers.push_back(std::round(mantissa(random) * 8000) / 8); // many exact ties
    const std::string names[]
        = { "A", " A", "res name|", "Z\xE9lkon", "\xFF\x80", "", "a very long name wider than any" };

    for (int precision : { 5, 6 }) {
        SCOPED_TRACE("precision " + std::to_string(precision));
        QString expectedText;
        QTextStream expected(&expectedText);
        cTableText table;
        expected.setRealNumberPrecision(precision);
        table.setPrecision(precision);
        expected << "label: " << QString::fromLatin1("\xE9") << 0.25 << QLatin1Char('\n');
        table.text("label: ");
        table.text("\xE9");
        table.number(0.25);
        table.endLine();
        std::size_t n = 0;
        for (double value : numbers) {
            const int width = static_cast<int>(n % 17);
            const std::string& name = names[n % std::size(names)];
            expected.setFieldWidth(width);
            expected << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
            table.cell(width, name);
            expected.setFieldWidth(16);
            expected << value;
            table.cell(16, value);
            if (++n % 7 == 0) {
                expected << QLatin1Char('\n');
                table.endLine();
            }
        }
        expected.flush();
        ASSERT_EQ(table.str(), expectedText.toStdString());
    }
}

} // namespace
