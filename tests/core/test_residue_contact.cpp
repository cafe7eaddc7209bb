// SPDX-License-Identifier: GPL-3.0-or-later
#include "residue_contact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Residue names are fixed and the criterion has a default, so two contacts built here differ only
// in the keys a row spells out.
cResidueContact contact(std::string chain1, std::string id1, std::string chain2, std::string id2,
    eInteractionCriterion criterion = IC_MAXIMUM_DISTANCE)
{
    return { std::move(chain1), std::move(id1), "ALA", std::move(chain2), std::move(id2), "GLY", criterion };
}

struct sOrderCase {
    const char* name;
    cResidueContact first;
    cResidueContact second;
};

} // namespace

// Each row: the first contact strictly precedes the second.
TEST(ResidueContact, OrderingKeys)
{
    // Keys are compared in the order first chain, second chain, first residue, second residue,
    // criterion. Residue ids compare by number and then by text: "X" counts as 0, so it follows
    // "-1", precedes "1", and ties with "0" until the text decides. The byte C4 is 196 when
    // unsigned and sorts after "Z" (90); as a signed char it would be negative and sort first.
    const sOrderCase cases[] = {
        { "9 before 10 by number", contact("A", "9", "B", "1"), contact("A", "10", "B", "1") },
        { "52 before 52A by text", contact("A", "52", "B", "1"), contact("A", "52A", "B", "1") },
        { "52A before 52B", contact("A", "52A", "B", "1"), contact("A", "52B", "B", "1") },
        { "-1 before X", contact("A", "-1", "B", "1"), contact("A", "X", "B", "1") },
        { "X before 1 (no digits is 0)", contact("A", "X", "B", "1"), contact("A", "1", "B", "1") },
        { "-1 before 0", contact("A", "-1", "B", "1"), contact("A", "0", "B", "1") },
        { "0 before X by text", contact("A", "0", "B", "1"), contact("A", "X", "B", "1") },
        { "052 before 52 by text", contact("A", "052", "B", "1"), contact("A", "52", "B", "1") },
        { "chain B before a as bytes", contact("B", "1", "C", "1"), contact("a", "1", "C", "1") },
        { "empty chain first", contact("", "9", "C", "1"), contact("A", "1", "C", "1") },
        { "high bytes are unsigned", contact("Z", "1", "C", "1"), contact("\xC4", "1", "C", "1") },
        { "second chain decides before residues", contact("A", "9", "B", "9"), contact("A", "1", "C", "1") },
        { "first residue before second", contact("A", "1", "B", "9"), contact("A", "2", "B", "1") },
        { "second residue by number", contact("A", "1", "B", "9"), contact("A", "1", "B", "10") },
        { "criterion last", contact("A", "1", "B", "1", IC_MAXIMUM_DISTANCE), contact("A", "1", "B", "1", IC_MERIX) },
    };
    for (const sOrderCase& row : cases) {
        // The expectations below carry no message of their own, so the trace is what names the
        // failing row.
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.first < row.second);
        // Checking the reverse direction too shows that the order is strict.
        EXPECT_FALSE(row.second < row.first);
        EXPECT_TRUE(row.second > row.first);
        EXPECT_FALSE(row.first > row.second);
        EXPECT_TRUE(row.first != row.second);
    }
}

TEST(ResidueContact, NamesAndTypesTakeNoPart)
{
    // The contacts differ only in the second residue's name, the first residue's name and the
    // contact types. Neither sorts before the other and they compare equal, so the ordering and
    // equality agree.
    cResidueContact a("A", "52", "ALA", "B", "17", "GLY", { CT_POLAR }, IC_MERIX);
    cResidueContact b("A", "52", "SER", "B", "17", "TRP", { CT_IONIC }, IC_MERIX);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(b > a);

    // Equal numbers, different texts: ordered, and not equal.
    EXPECT_FALSE(contact("A", "052", "B", "1") == contact("A", "52", "B", "1"));
}

TEST(ResidueContact, SortedListGroupsEachOrientationByFirstChain)
{
    // Three contacts, each listed in both orientations and out of order.
    std::vector<cResidueContact> contacts = {
        contact("B", "17", "A", "52"),
        contact("A", "52", "B", "17"),
        contact("B", "3", "A", "10"),
        contact("A", "10", "B", "3"),
        contact("A", "9", "B", "20"),
        contact("B", "20", "A", "9"),
    };
    std::sort(contacts.begin(), contacts.end());
    // The first side alone identifies each entry here. Numeric order gives 9, 10, 52 for chain A,
    // where plain text order would give 10, 52, 9.
    const std::vector<std::pair<std::string, std::string>> expected = {
        { "A", "9" },
        { "A", "10" },
        { "A", "52" },
        { "B", "3" },
        { "B", "17" },
        { "B", "20" },
    };
    // Fatal, because the loop indexes both lists by the expected size.
    ASSERT_EQ(contacts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(contacts[i].chainId1, expected[i].first) << i;
        EXPECT_EQ(contacts[i].residueId1, expected[i].second) << i;
    }
}
