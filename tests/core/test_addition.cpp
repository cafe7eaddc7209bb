// SPDX-License-Identifier: GPL-3.0-or-later
#include "addition.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

template <typename Table, typename Reader>
int readTable(Reader reader, const std::string& text, Table& table)
{
    std::istringstream input(text);
    return reader(input, table);
}

TEST(RadiiReader, FixedColumnsFirstKeyWinsAndComments)
{
    tRadiiTable radii;
    const std::string text = "# radii\n"
                             "\n"
                             "ALA_CA  1.87\n"
                             "ALA_CA  2.00\n"   // the first value stays
                             "ALA_CB\t\t1.9\n"  // tabs after the key
                             "ALA_CA 1.87\n"    // one blank: the key runs into column 8
                             "GLY_O   -0.5\n"   // accepted unchanged
                             "C1*     1.6\n";   // a key without underscore, * is a plain character
    EXPECT_EQ(readTable(getVdWrRadii, text, radii), 0);
    EXPECT_EQ(radii, (tRadiiTable {{"ALA_CA", 1.87},
                                   {"ALA_CB", 1.9},
                                   {"ALA_CA 1", 0.87},
                                   {"GLY_O", -0.5},
                                   {"C1*", 1.6}}));
}

TEST(RadiiReader, MalformedLineEmptiesTableAndGivesItsNumber)
{
    tRadiiTable radii {{"OLD_X", 1.0}};
    EXPECT_EQ(readTable(getVdWrRadii, "# comment\nALA CA 1.87\nALA_CB  1.9\n", radii), 2);
    EXPECT_TRUE(radii.empty());
}

TEST(StandardAsaReader, FileOrderDiffersFromMemberOrder)
{
    tStandardAsaTable table;
    EXPECT_EQ(readTable(getStandardAsa, "GLY 80.1 45.2 34.9 50.0 30.1\n", table), 0);
    ASSERT_EQ(table.count("GLY"), 1u);
    const sAsa& gly = table["GLY"];
    EXPECT_DOUBLE_EQ(gly.total, 80.1);
    EXPECT_DOUBLE_EQ(gly.backbone, 45.2);
    EXPECT_DOUBLE_EQ(gly.sideChain, 34.9);
    EXPECT_DOUBLE_EQ(gly.nonPolar, 50.0);
    EXPECT_DOUBLE_EQ(gly.polar, 30.1);
}

TEST(HydrophobicityReader, KeyInFirstThreeColumns)
{
    tHydrophobicityTable table;
    EXPECT_EQ(readTable(getHydrophobicity, "ALA 1.8\nAL 1.8\nALA 9\n", table), 0);
    EXPECT_EQ(table, (tHydrophobicityTable {{"ALA", 1.8}, {"AL ", 0.8}}));
}

} // namespace
