// SPDX-License-Identifier: GPL-3.0-or-later
#include "addition.h"
#include "string_operation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Expected values are exactly -1, 0 or 1, so a comparison that returned some other negative or
// positive number would fail even with the right sign.
TEST(CaseInvarStrCmp, OrderIgnoringCase)
{
    struct sCase {
        std::string a;
        std::string b;
        int expected;
    };
    const sCase cases[] = {
        { "a", "A", 0 }, { "A", "ab", -1 }, // equal prefix: the shorter sorts first
        { "b", "A", 1 }, { "", "", 0 }, { "", "x", -1 }, { "x", "", 1 }, { "52A", "52a", 0 }, { "52", "52A", -1 },
        { "[", "a", -1 }, // '[' (0x5b) against 'a' (0x61), not against 'A' (0x41)
        { "\xe9", "a", -1 }, // bytes above 127 compare as negative signed values
        { "\xc9", "\xe9", -1 }, // and are not case-mapped
    };
    for (const sCase& c : cases)
        EXPECT_EQ(caseInvarStrCmp(c.a, c.b), c.expected) << "'" << c.a << "' vs '" << c.b << "'";
}

// Trimming affects the two ends only; blanks and tabs between other characters stay, as in "A\t
// B". Text made up of blanks alone becomes empty.
TEST(TrimString, BlanksAndTabsOnly)
{
    // The last row passes explicit lengths because a plain literal would end at its first NUL. It
    // shows that a NUL counts as an ordinary character: the blank after it goes, the NUL stays.
    const std::pair<std::string, std::string> cases[] = {
        { "\t 52A  ", "52A" },
        { "A B", "A B" },
        { "   ", "" },
        { "", "" },
        { "X\r", "X\r" }, // a carriage return is no blank
        { "\r X", "\r X" },
        { " \tA\t B \t", "A\t B" },
        { std::string("\0 ", 2), std::string("\0", 1) },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(trimString(text), expected) << "'" << text << "'";
}

TEST(SplitString, FieldsAtRunsOfBlanksAndTabs)
{
    using Fields = std::vector<std::string>;
    // A run of separators at the start yields one empty leading field, while a run at the end
    // yields nothing. Hence " " gives a single empty field but "" gives none, and "  ALA  1.0  "
    // gives three fields, not four.
    const std::pair<std::string, Fields> cases[] = {
        { "ALA 1.0\t2.0", { "ALA", "1.0", "2.0" } },
        { "  ALA  1.0  ", { "", "ALA", "1.0" } },
        { "ALA", { "ALA" } },
        { "", {} },
        { " ", { "" } },
        { " \t ", { "" } },
        { "A \t B", { "A", "B" } },
        { "ALA 1.0\r", { "ALA", "1.0\r" } }, // the carriage return stays in the last field
        { "A\vB C", { "A\vB", "C" } }, // other white space is no separator
        { "A B ", { "A", "B" } },
        { "A  B", { "A", "B" } },
        { "\tX", { "", "X" } },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(splitString(text), expected) << "'" << text << "'";
}

TEST(NameTables, ContentsAndRepeatedFilling)
{
    // Comparing the whole set also catches names that don't belong, which separate lookups would
    // miss.
    std::set<std::string> nucleic;
    createNucleicAcidNamesSet(nucleic);
    EXPECT_EQ(nucleic, (std::set<std::string> { "A", "C", "G", "T", "U", "DA", "DC", "DG", "DT", "DU" }));

    // Seeded with a name that is no amino acid and then filled twice: the function must add to the
    // set without clearing it, and the second call must change nothing. That gives 1 + 20 = 21
    // entries.
    std::set<std::string> amino { "HOH" };
    createAminoAcidNamesSet(amino);
    createAminoAcidNamesSet(amino);
    EXPECT_EQ(amino.size(), 21u); // twenty names once each, and what was there stays
    EXPECT_TRUE(amino.count("HOH"));
    for (const char* name : { "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET",
             "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL" })
        EXPECT_TRUE(amino.count(name)) << name;
}

TEST(CheckForStandardPeptides, ExactKeysOfEitherTable)
{
    // The result holds the standard names that are absent from the map's keys. "ALA" is found,
    // "gly" doesn't match GLY because case counts, and the extra key "HOH" is ignored, which
    // leaves 20 - 1 = 19 names.
    const std::map<std::string, double> hydrophobicities { { "ALA", 1.8 }, { "gly", -0.4 }, { "HOH", 0 } };
    std::set<std::string> expected;
    createAminoAcidNamesSet(expected);
    expected.erase("ALA");
    EXPECT_EQ(checkForStandardPeptides(hydrophobicities), expected);
    EXPECT_EQ(checkForStandardPeptides(hydrophobicities).size(), 19u);

    // The same check on a map with sAsa values: an empty table reports all the names as missing.
    std::map<std::string, sAsa> standardAsa;
    std::set<std::string> all;
    createAminoAcidNamesSet(all);
    EXPECT_EQ(checkForStandardPeptides(standardAsa), all);
    // Default values are enough to fill the table, since a name counts as present by its key,
    // whatever is stored under it.
    for (const std::string& name : all)
        standardAsa[name] = sAsa {};
    EXPECT_TRUE(checkForStandardPeptides(standardAsa).empty());
}

} // namespace
