// SPDX-License-Identifier: GPL-3.0-or-later
#include "chain_residue.h"
#include "contact_table.h"
#include "residue_atom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

const char* const title = "Residue atom contacts\n";

// One entry in the file's fixed columns: names in 1-3 and 15-17, indices in 6-7 and 20-21,
// atom names in 10-12 and 24-26, distance in 29-33, type from 36.
std::string entryLine(const char* residue1, const char* index1, const char* atom1, const char* residue2,
    const char* index2, const char* atom2, const char* distance, const char* type)
{
    char line[64];
    std::snprintf(line, sizeof line, "%-3s  %2s  %-3s  %-3s  %2s  %-3s  %-5s  %s", residue1, index1, atom1, residue2,
        index2, atom2, distance, type);
    return line;
}

// ALA 1 CA / GLY 1 CA within 4 A, hydrophobic.
const std::string alaGlyLine = entryLine("ALA", "1", "CA", "GLY", "1", "CA", "4.00", "1");

tContactMap readTable(const std::string& text, int expectedResult = 0)
{
    std::istringstream input(text);
    tContactMap table;
    EXPECT_EQ(createStringContactMap(input, table), expectedResult);
    return table;
}

std::size_t entryCount(const tContactMap& table)
{
    std::size_t count = 0;
    for (const auto& [key, list] : table)
        count += list.size();
    return count;
}

// A residue over its own atoms; the atoms are kept alive by the caller.
struct sResidueFixture {
    std::vector<cResidueAtom> atoms;
    cChainResidue residue;

    sResidueFixture(const std::string& name, std::vector<cResidueAtom> residueAtoms)
        : atoms(std::move(residueAtoms))
        , residue(name, "1", atoms.data(), static_cast<unsigned>(atoms.size()), RT_AMINO_ACID)
    {
    }
    sResidueFixture(const sResidueFixture&) = delete;
};

cResidueAtom atomAt(const std::string& name, double x, double y = 0, double z = 0)
{
    return { name, "1", x, y, z, 1.8 };
}

} // namespace

TEST(ContactTable, TitleOnlyGivesEmptyTable)
{
    EXPECT_TRUE(readTable(title).empty());
    EXPECT_TRUE(readTable("").empty());
    // The title is skipped whatever it holds, even if it looks like an entry.
    EXPECT_TRUE(readTable(alaGlyLine + "\n").empty());
}

TEST(ContactTable, LineIsStoredWithItsMirror)
{
    const tContactMap table = readTable(std::string(title) + alaGlyLine + "\n");
    ASSERT_EQ(table.size(), 2u);
    ASSERT_EQ(table.at("ALA_GLY").size(), 1u);
    const sResidueAtomContact& entry = table.at("ALA_GLY")[0];
    EXPECT_EQ(entry.residueName1, "ALA");
    EXPECT_EQ(entry.residueName2, "GLY");
    EXPECT_EQ(entry.atomName1, "CA");
    EXPECT_EQ(entry.atomName2, "CA");
    EXPECT_EQ(entry.atomIndex1, 1u);
    EXPECT_EQ(entry.atomIndex2, 1u);
    EXPECT_DOUBLE_EQ(entry.distance, 4.0);
    EXPECT_EQ(entry.contactType, CT_HYDROPHOBIC);

    const tContactMap asymmetric
        = readTable(std::string(title) + entryLine("ARG", "5", "NH1", "ASP", "7", "OD1", "3.50", "3") + "\n");
    const sResidueAtomContact& forward = asymmetric.at("ARG_ASP")[0];
    const sResidueAtomContact& mirror = asymmetric.at("ASP_ARG")[0];
    EXPECT_EQ(forward.atomName1, "NH1");
    EXPECT_EQ(forward.atomIndex1, 5u);
    EXPECT_EQ(mirror.residueName1, "ASP");
    EXPECT_EQ(mirror.residueName2, "ARG");
    EXPECT_EQ(mirror.atomName1, "OD1");
    EXPECT_EQ(mirror.atomName2, "NH1");
    EXPECT_EQ(mirror.atomIndex1, 7u);
    EXPECT_EQ(mirror.atomIndex2, 5u);
    EXPECT_DOUBLE_EQ(mirror.distance, 3.5);
    EXPECT_EQ(mirror.contactType, CT_IONIC);
}

TEST(ContactTable, IdenticalSidesStoredOnceDuplicatesKept)
{
    const tContactMap same
        = readTable(std::string(title) + entryLine("ALA", "1", "CA", "ALA", "1", "CA", "4.00", "1") + "\n");
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same.at("ALA_ALA").size(), 1u);

    // Same residue, different atoms: both orientations go under the one key.
    const tContactMap sameResidue
        = readTable(std::string(title) + entryLine("ALA", "1", "CA", "ALA", "2", "C", "4.00", "1") + "\n");
    EXPECT_EQ(sameResidue.at("ALA_ALA").size(), 2u);

    const tContactMap twice = readTable(std::string(title) + alaGlyLine + "\n" + alaGlyLine + "\n");
    EXPECT_EQ(twice.at("ALA_GLY").size(), 2u);
    EXPECT_EQ(twice.at("GLY_ALA").size(), 2u);
}

TEST(ContactTable, FieldReadings)
{
    // Exactly 35 characters: no contact type column, which reads as 0.
    const tContactMap noType
        = readTable(std::string(title) + entryLine("ALA", "1", "CA", "GLY", "1", "CA", "4.00", "") + "\n");
    EXPECT_EQ(noType.at("ALA_GLY")[0].contactType, CT_UNDEFINED);
    // Non-numeric fields read as 0; a negative index wraps to a value no residue reaches.
    const tContactMap junk
        = readTable(std::string(title) + entryLine("ALA", "x", "CA", "GLY", "-1", "CA", "abcde", "9") + "\n");
    const sResidueAtomContact& entry = junk.at("ALA_GLY")[0];
    EXPECT_EQ(entry.atomIndex1, 0u);
    EXPECT_EQ(entry.atomIndex2, static_cast<unsigned>(-1));
    EXPECT_EQ(entry.distance, 0.0);
    EXPECT_EQ(entry.contactType, static_cast<eContactType>(9));
    // Residue names keep their blanks: "GL " is its own key.
    const tContactMap shortName
        = readTable(std::string(title) + entryLine("GL", "0", "N", "ALA", "0", "N", " .5", "2") + "\n");
    EXPECT_EQ(shortName.count("GL _ALA"), 1u);
    EXPECT_DOUBLE_EQ(shortName.at("GL _ALA")[0].distance, 0.5);
    // The distance is the longest number at the start of its field, exponent included.
    for (const auto& [field, distance] : { std::pair { "4e0  ", 4.0 }, { "1E1  ", 10.0 }, { "45e-1", 4.5 },
             { "4.5e ", 4.5 }, { "-2.5x", -2.5 }, { "4e+x ", 4.0 } }) {
        const tContactMap table
            = readTable(std::string(title) + entryLine("ALA", "1", "CA", "GLY", "1", "CA", field, "1") + "\n");
        EXPECT_DOUBLE_EQ(table.at("ALA_GLY")[0].distance, distance) << field;
    }
}

TEST(ContactTable, WindowsLineEndsReadTheSame)
{
    const std::string unix
        = std::string(title) + alaGlyLine + "\n" + entryLine("ALA", "1", "CA", "ALA", "1", "CA", "4.00", "2") + "\n";
    std::string windows;
    for (const char c : unix) {
        if (c == '\n')
            windows += '\r';
        windows += c;
    }
    const tContactMap fromUnix = readTable(unix);
    const tContactMap fromWindows = readTable(windows);
    ASSERT_EQ(fromWindows.size(), fromUnix.size());
    for (const auto& [key, list] : fromUnix) {
        ASSERT_EQ(fromWindows.count(key), 1u) << key;
        ASSERT_EQ(fromWindows.at(key).size(), list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(fromWindows.at(key)[i].contactType, list[i].contactType);
            EXPECT_EQ(fromWindows.at(key)[i].atomName2, list[i].atomName2);
        }
    }
}

TEST(ContactTable, ShortLineRejectsWholeFileEmptyLinesSkipped)
{
    EXPECT_EQ(entryCount(readTable(std::string(title) + "\n" + alaGlyLine + "\n\r\n")), 2u);

    tContactMap table;
    table["KEEP_ME"] = {};
    std::istringstream input(std::string(title) + alaGlyLine + "\n" + "ALA  1  CA   GLY\n" + alaGlyLine + "\n");
    EXPECT_EQ(createStringContactMap(input, table), 3);
    EXPECT_TRUE(table.empty());
}

TEST(ContactTable, PairTestByIndexNameAndDistance)
{
    const tContactMap table = readTable(
        std::string(title) + alaGlyLine + "\n" + entryLine("ALA", "0", "N", "GLY", "1", "CA", "3.00", "2") + "\n");
    // CA of ALA at 0, CA of GLY at exactly 4 A: the boundary counts.
    sResidueFixture ala("ALA", { atomAt("N", -1.5), atomAt("CA", 0), atomAt("C", -3) });
    sResidueFixture gly("GLY", { atomAt("N", 5.5), atomAt("CA", 4), atomAt("C", 7) });
    std::set<eContactType> types;
    EXPECT_TRUE(doTheyFormContact(ala.residue, gly.residue, table, types));
    EXPECT_EQ(types, (std::set<eContactType> { CT_HYDROPHOBIC }));

    // Met the other way round, the mirrored entries give the same answer.
    types.clear();
    EXPECT_TRUE(doTheyFormContact(gly.residue, ala.residue, table, types));
    EXPECT_EQ(types, (std::set<eContactType> { CT_HYDROPHOBIC }));

    // Already present: nothing added, so false.
    EXPECT_FALSE(doTheyFormContact(ala.residue, gly.residue, table, types));

    // No key for the pair.
    sResidueFixture ser("SER", { atomAt("N", 4), atomAt("CA", 4.1) });
    types.clear();
    EXPECT_FALSE(doTheyFormContact(ala.residue, ser.residue, table, types));
    EXPECT_TRUE(types.empty());
}

TEST(ContactTable, PairTestSkipsMismatchedOrMissingAtoms)
{
    const tContactMap table = readTable(
        std::string(title) + alaGlyLine + "\n" + entryLine("ALA", "9", "CA", "GLY", "1", "CA", "9.00", "2") + "\n");
    // The atom at index 1 is not named CA: the entry does not apply.
    sResidueFixture renamed("ALA", { atomAt("N", 0), atomAt("CB", 0.5) });
    sResidueFixture gly("GLY", { atomAt("N", 1), atomAt("CA", 1.5) });
    std::set<eContactType> types;
    EXPECT_FALSE(doTheyFormContact(renamed.residue, gly.residue, table, types));
    // One atom only: index 1 lies beyond the residue.
    sResidueFixture single("ALA", { atomAt("CA", 0) });
    EXPECT_FALSE(doTheyFormContact(single.residue, gly.residue, table, types));
    EXPECT_TRUE(types.empty());
}

TEST(ContactTable, AllOnBothSidesIsAWildcard)
{
    const tContactMap table
        = readTable(std::string(title) + entryLine("ALA", "0", "ALL", "GLY", "0", "ALL", "4.00", "3") + "\n"
            + entryLine("ALA", "0", "ALL", "GLY", "0", "N", "9.00", "1") + "\n");
    sResidueFixture ala("ALA", { atomAt("N", 0), atomAt("CA", 10) });
    sResidueFixture glyFar("GLY", { atomAt("N", 14.0001), atomAt("CA", 20) });
    sResidueFixture glyAt4("GLY", { atomAt("N", 14), atomAt("CA", 20) });
    sResidueFixture glySamePlace("GLY", { atomAt("N", 10), atomAt("CA", 30) });
    std::set<eContactType> types;
    // "ALL" on one side only names an atom called ALL, which ALA does not have.
    EXPECT_FALSE(doTheyFormContact(ala.residue, glyFar.residue, table, types));
    EXPECT_TRUE(doTheyFormContact(ala.residue, glyAt4.residue, table, types));
    EXPECT_EQ(types, (std::set<eContactType> { CT_IONIC }));
    types.clear();
    // Unlike the distance criteria, atoms at identical positions count here.
    EXPECT_TRUE(doTheyFormContact(ala.residue, glySamePlace.residue, table, types));
    EXPECT_EQ(types, (std::set<eContactType> { CT_IONIC }));
}

TEST(ContactTable, BundledDefinitionFileReads)
{
    std::ifstream input(std::string(ZELKON_SOURCE_DIR) + "/data/aa_contacts.txt", std::ios::binary);
    ASSERT_TRUE(input.is_open());
    tContactMap table;
    EXPECT_EQ(createStringContactMap(input, table), 0);
    EXPECT_GT(table.count("ALA_GLY") + table.count("GLY_ALA"), 0u);
    for (const auto& [key, list] : table) {
        for (const sResidueAtomContact& entry : list) {
            EXPECT_EQ(key, entry.residueName1 + "_" + entry.residueName2);
            EXPECT_GT(entry.distance, 0.0) << key;
            EXPECT_GE(entry.contactType, CT_HYDROPHOBIC) << key;
            EXPECT_LE(entry.contactType, CT_VAN_DER_WAALS) << key;
        }
    }
}
