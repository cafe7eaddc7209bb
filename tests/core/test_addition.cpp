// SPDX-License-Identifier: GPL-3.0-or-later
#include "addition.h"
#include "string_operation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <typename Table, typename Reader> int readTable(Reader reader, const std::string& text, Table& table)
{
    std::istringstream input(text);
    return reader(input, table);
}

// The number pattern [-+]?[0-9]*\.?[0-9]+, matched against a whole field.
TEST(DecimalNumber, AcceptsExactlyThePattern)
{
    const std::pair<const char*, bool> cases[] = {
        { "1", true },
        { "12.5", true },
        { ".5", true },
        { "+3", true },
        { "-0.25", true },
        { "-.5", true },
        { "007", true },
        { "1.", false },
        { "-", false },
        { "+", false },
        { "", false },
        { ".", false },
        { "1 ", false },
        { " 1", false },
        { "1\r", false },
        { "1e3", false },
        { "1.2.3", false },
        { "--1", false },
        { "+-1", false },
        { "1,5", false },
        { "0x1A", false },
        { "inf", false },
        { "nan", false },
        { "1-", false },
        { "..5", false },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(isDecimalNumber(text), expected) << "'" << text << "'";
    EXPECT_FALSE(isDecimalNumber(std::string("1\0", 2)));
}

TEST(DecimalNumber, ValueWithPointWhateverTheSign)
{
    const std::pair<const char*, double> cases[] = {
        { "1", 1 },
        { "+3", 3 },
        { ".5", 0.5 },
        { "-.5", -0.5 },
        { "-12.125", -12.125 },
        { "1.", 0 },
        { "x", 0 },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_DOUBLE_EQ(decimalValue(text), expected) << "'" << text << "'";
}

// The fast path (mantissa over a power of ten) must round exactly as a full decimal conversion
// does; strtod in the C locale is the reference. Fields as PDB writers print them, and long digit
// strings that take the slow path.
TEST(DecimalNumber, ValuesRoundExactlyAsStrtod)
{
    std::mt19937_64 generator(7);
    std::uniform_real_distribution<double> coordinate(-9999.999, 9999.999);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> length(1, 24);
    char text[64];
    for (int sample = 0; sample < 20000; ++sample) {
        std::string field;
        if (sample % 2 == 0) {
            std::snprintf(text, sizeof text, "%.*f", sample % 7, coordinate(generator));
            field = text;
        } else {
            const int digits = length(generator);
            const int point = std::uniform_int_distribution<int>(0, digits - 1)(generator);
            for (int i = 0; i < digits; ++i) {
                if (i == point)
                    field += '.';
                field += static_cast<char>('0' + digit(generator));
            }
            if (sample % 3 == 0)
                field.insert(field.begin(), sample % 6 == 0 ? '-' : '+');
        }
        double value = 0;
        ASSERT_TRUE(readDecimal(field, value)) << field;
        const double reference = std::strtod(field.c_str(), nullptr);
        ASSERT_EQ(value, reference) << field;
        ASSERT_EQ(std::signbit(value), std::signbit(reference)) << field;
    }
    double untouched = 42;
    EXPECT_FALSE(readDecimal("1.", untouched));
    EXPECT_FALSE(readDecimal("", untouched));
}

// Hand-picked lines for each pattern: the number cases inside a line, key shapes, white space.
TEST(LinePatterns, HandPickedLines)
{
    struct sCase {
        const char* line;
        bool radii;
        bool standardAsa;
        bool hydrophobicity;
    };
    const sCase cases[] = {
        { "ALA_CA  1.87", true, false, false },
        { "ALA_CA 1.", false, false, false },
        { "ALA_CA .5", true, false, false },
        { "ALA_CA +3", true, false, false },
        { "ALA_CA -", false, false, false },
        { "ALA_CA ", false, false, false }, // the empty number
        { "ALA_CA  1.87 ", false, false, false }, // a trailing blank
        { "ALA_CA  1.87\r", false, false, false }, // a carriage return
        { "ALA CA 1.87", false, false, false },
        { "_CA 1", true, false, false }, // empty residue part
        { "ALAX_CA 1", false, false, false }, // residue part of four
        { "ALA_CAXYZ 1", false, false, false }, // atom part of five
        { "ALA_ 1", false, false, false },
        { "A1_C1* 1.4", true, false, false },
        { "C1*C2* 1", true, false, false }, // six characters without underscore
        { "C1*C2*X 1", false, false, false },
        { "ALA_C_A 1", false, false, false },
        { "ala_CA 1", false, false, false },
        { "ALA_CA\t\v\f1.87", true, false, false },
        { "ALA_CA1.87", false, false, false },
        { "ALA 1.8", true, false, true }, // a key without underscore fits the radii pattern
        { "ALA -1.8", true, false, true },
        { "AL 1.8", true, false, true },
        { "ala 1.8", false, false, false },
        { "ALA 1.8 2.0", false, false, false },
        { "ALAX 1.8", true, false, false },
        { "GLY 80.1 45.2 34.9 50.0 30.1", false, true, false },
        { "GLY\t80.1\t45.2 34.9  50.0 .1", false, true, false },
        { "GLY 80.1 45.2 34.9 50.0", false, false, false },
        { "GLY 80.1 45.2 34.9 50.0 30.1 1", false, false, false },
        { "GLY 80.1 45.2 34.9 50.0 30.1 ", false, false, false },
        { "GLY 80.1 45.2 34.9 50.0 1.", false, false, false },
        { " GLY 80.1 45.2 34.9 50.0 30.1", false, false, false },
        { "", false, false, false },
        { " ", false, false, false },
        { "# ALA 1.8", false, false, false },
    };
    for (const sCase& c : cases) {
        EXPECT_EQ(matchesRadiiLine(c.line), c.radii) << "radii: '" << c.line << "'";
        EXPECT_EQ(matchesStandardAsaLine(c.line), c.standardAsa) << "standard ASA: '" << c.line << "'";
        EXPECT_EQ(matchesHydrophobicityLine(c.line), c.hydrophobicity) << "hydrophobicity: '" << c.line << "'";
    }
}

// The matchers against a regular-expression engine on many generated lines: half are a key and
// a run of white-space-and-number fields drawn from valid and near-valid pieces, half are random
// strings of pieces. std::regex's \s in the C locale is the same six ASCII white-space characters
// the matchers take.
TEST(LinePatterns, AgreeWithRegularExpressionsOnGeneratedLines)
{
    const std::regex number("[-+]?[0-9]*\\.?[0-9]+");
    const std::regex radii("(([A-Z0-9]{0,3}_[A-Z0-9*]{1,4})|([A-Z0-9*]{1,6}))[ \\s\\t]+([-+]?[0-9]*\\.?[0-9]+)");
    const std::regex standardAsa("([A-Z]{1,3})([ \\s\\t]+[-+]?[0-9]*\\.?[0-9]+){5}");
    const std::regex hydrophobicity("([A-Z]{1,3})[ \\s\\t]+([-+]?[0-9]*\\.?[0-9]+)");

    // Each list starts with pieces that fit the patterns; nearly fitting ones follow. A piece is
    // taken from the fitting front part most of the time, so that whole lines often fit.
    struct sPieces {
        std::vector<std::string> pieces;
        std::size_t fitting;
    };
    const sPieces keys { { "A", "AL", "ALA", "ALA_CA", "A1_C1*", "C1*C2*", "_CA", "", "ALAX", "ala", "ALA_", "C1*C2*X",
                             "ALA_CAXYZ", "AB_C_D", "1", "-1" },
        7 };
    const sPieces spaces { { " ", "  ", "\t", " \t", "\v", "\f ", "", "x", "_" }, 6 };
    const sPieces numbers { { "1", "12.5", ".5", "+3", "-.25", "007", "-", "1.", "", "1e3", "0.5.1", "+" }, 6 };
    const sPieces trailers { { "", " ", "\r", "x", ".", "\n" }, 1 };
    const sPieces pieces { { "A", "AL", "ALA", "ALAX", "_", "CA", "C1*", "*", "1", "12", "0.5", ".", "-", "+", " ",
                               "  ", "\t", "\r", "\v", "a", "#", "9.75", "_OXT" },
        23 };
    std::mt19937 generator(20240611);
    const auto any = [&generator](const sPieces& from) -> const std::string& {
        const bool fitting = std::uniform_int_distribution<int>(0, 9)(generator) < 9;
        const std::size_t count = fitting ? from.fitting : from.pieces.size();
        return from.pieces[std::uniform_int_distribution<std::size_t>(0, count - 1)(generator)];
    };

    int accepted[4] = {};
    int disagreements = 0;
    for (int sample = 0; sample < 20000 && disagreements < 10; ++sample) {
        std::string line;
        if (sample % 2 == 0) {
            line = any(keys);
            const int fieldCounts[] = { 0, 1, 1, 1, 2, 4, 5, 5, 5, 5, 6 };
            for (int n = fieldCounts[std::uniform_int_distribution<int>(0, 10)(generator)]; n > 0; --n)
                line += any(spaces) + any(numbers);
            line += any(trailers);
        } else {
            for (int n = std::uniform_int_distribution<int>(1, 12)(generator); n > 0; --n)
                line += any(pieces);
        }
        const auto check = [&](int index, bool ours, const std::regex& pattern, const char* name) {
            accepted[index] += ours;
            if (ours != std::regex_match(line, pattern)) {
                ADD_FAILURE() << name << " matcher says " << ours << " for '" << line << "'";
                ++disagreements;
            }
        };
        check(0, isDecimalNumber(line), number, "number");
        check(1, matchesRadiiLine(line), radii, "radii");
        check(2, matchesStandardAsaLine(line), standardAsa, "standard ASA");
        check(3, matchesHydrophobicityLine(line), hydrophobicity, "hydrophobicity");
    }
    // The generator must reach the accepting side of every pattern, or the test shows little.
    for (int count : accepted)
        EXPECT_GT(count, 50) << accepted[0] << " " << accepted[1] << " " << accepted[2] << " " << accepted[3];
}

TEST(ParameterReaders, EmptyStreamCommentsAndLineNumbers)
{
    tRadiiTable radii { { "OLD_X", 1.0 } };
    EXPECT_EQ(readTable(getVdWrRadii, "", radii), 0);
    EXPECT_TRUE(radii.empty()); // the radii reader starts from an empty table

    tHydrophobicityTable hydrophobicities;
    EXPECT_EQ(readTable(getHydrophobicity, "# scale\n\n#\n\n", hydrophobicities), 0);
    EXPECT_TRUE(hydrophobicities.empty());

    // Every line counts, empty and comment lines included; a "#" after blanks is no comment.
    struct sCase {
        const char* name;
        std::string text;
        int expected;
    };
    const sCase radiiCases[] = {
        { "blank instead of underscore", "# radii\nALA CA 1.87\n", 2 },
        { "trailing blank", "ALA_CA  1.87\nALA_CB  1.87 \n", 2 },
        { "carriage return", "ALA_CA  1.87\r\n", 1 },
        { "indented comment", "\n\n  # note\n", 3 },
        { "line of blanks", "ALA_CA  1.87\n   \n", 2 },
        { "last line without line feed", "ALA_CA  1.87\nALA_CB  1.x", 2 },
        { "ends before column 9", "ALA_CA  1.87\nC 1.7\n", 2 },
        { "eight characters", "ALA_C 17\n", 1 },
        { "lines after the first fault are not read", "X\nY\n", 1 },
    };
    for (const sCase& c : radiiCases) {
        tRadiiTable table;
        EXPECT_EQ(readTable(getVdWrRadii, c.text, table), c.expected) << c.name;
        EXPECT_TRUE(table.empty()) << c.name;
    }
}

TEST(RadiiReader, FixedColumnsFirstKeyWins)
{
    tRadiiTable radii;
    const std::string text = "# radii\n"
                             "\n"
                             "ALA_CA  1.87\n"
                             "ALA_CA  2.00\n" // the first value stays
                             "ALA_CB\t\t1.9\n" // tabs after the key
                             "ALA_CA 1.87\n" // one blank: the key runs into column 8
                             "ALA_CG    1.5\n" // the value may start after column 9
                             "ALA_CD12  1.7\n" // a key filling all eight columns
                             "GLY_O   -0.5\n" // accepted unchanged
                             "C1*     1.6"; // no underscore, * is a plain character; no final line feed
    EXPECT_EQ(readTable(getVdWrRadii, text, radii), 0);
    EXPECT_EQ(radii,
        (tRadiiTable { { "ALA_CA", 1.87 }, { "ALA_CB", 1.9 }, { "ALA_CA 1", 0.87 }, { "ALA_CG", 1.5 },
            { "ALA_CD12", 1.7 }, { "GLY_O", -0.5 }, { "C1*", 1.6 } }));
}

TEST(StandardAsaReader, FileOrderDiffersFromMemberOrder)
{
    tStandardAsaTable table;
    EXPECT_EQ(
        readTable(getStandardAsa, "# res total bb sc np p\nGLY 80.1 45.2 34.9 50.0 30.1\nGLY 1 2 3 4 5\n", table), 0);
    ASSERT_EQ(table.size(), 1u);
    const sAsa& gly = table["GLY"];
    EXPECT_DOUBLE_EQ(gly.total, 80.1);
    EXPECT_DOUBLE_EQ(gly.backbone, 45.2);
    EXPECT_DOUBLE_EQ(gly.sideChain, 34.9);
    EXPECT_DOUBLE_EQ(gly.nonPolar, 50.0);
    EXPECT_DOUBLE_EQ(gly.polar, 30.1);
}

TEST(StandardAsaReader, RejectedLines)
{
    const std::pair<const char*, std::string> cases[] = {
        { "four numbers", "GLY 80.1 45.2 34.9 50.0\n" },
        { "six numbers", "GLY 80.1 45.2 34.9 50.0 30.1 1\n" },
        { "lower-case name", "gly 80.1 45.2 34.9 50.0 30.1\n" },
        { "carriage return", "GLY 80.1 45.2 34.9 50.0 30.1\r\n" },
        // Matches the pattern, but a vertical tab is no field separator: five fields only.
        { "vertical tab separator", "GLY 80.1\v45.2 34.9 50.0 30.1\n" },
        { "blank and form feed separator", "GLY 80.1 \f 45.2 34.9 50.0 30.1\n" },
    };
    for (const auto& [name, line] : cases) {
        tStandardAsaTable table { { "ALA", sAsa {} } };
        EXPECT_EQ(readTable(getStandardAsa, "ALA 1 2 3 4 5\n" + line, table), 2) << name;
        EXPECT_TRUE(table.empty()) << name;
    }
}

TEST(HydrophobicityReader, KeyInFirstThreeColumnsValueFromFifth)
{
    tHydrophobicityTable table;
    EXPECT_EQ(readTable(getHydrophobicity, "ALA 1.8\nAL 1.8\nALA 9\nR   -4.5\nILE\t4.5\n", table), 0);
    EXPECT_EQ(table, (tHydrophobicityTable { { "ALA", 1.8 }, { "AL ", 0.8 }, { "R  ", -4.5 }, { "ILE", 4.5 } }));

    const std::pair<const char*, std::string> rejected[] = {
        { "lower-case name", "ala 1.8\n" },
        { "two numbers", "ALA 1.8 2.0\n" },
        { "ends before column 5", "A 1\n" },
        { "four characters", "AB 1\n" },
        { "trailing blank", "ALA 1.8 \n" },
    };
    for (const auto& [name, line] : rejected) {
        tHydrophobicityTable partial;
        EXPECT_EQ(readTable(getHydrophobicity, "GLY -0.4\n\n" + line, partial), 3) << name;
        EXPECT_TRUE(partial.empty()) << name;
    }
}

} // namespace
