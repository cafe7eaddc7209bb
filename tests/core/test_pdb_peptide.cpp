// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdb_fixture.h"

#include "pdb_peptide.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using pdbfixture::atomLine;
using pdbfixture::headerLine;
using pdbfixture::readFile;
using pdbfixture::readText;
using pdbfixture::windowProblem;

namespace {

// Checks how PDB text becomes a cPdbPeptide: its atoms, and the residues and chains that group
// them. Two parameterized suites read files and compare them with tables of expected counts, while
// most of the other tests build short texts from atomLine and headerLine, so that one rule at a
// time decides the outcome. A read yields the number of the line that stopped it, or 0 at the end
// of input, and most tests check this before they look at the contents. The small helpers flatten
// a structure into vectors, so one comparison covers count, order and values together. Tests that
// check the links between atoms, residues and chains expect windowProblem to return an empty text.
std::string fixturePath(const std::string& name) { return std::string(ZELKON_TEST_DATA_DIR) + "/" + name; }

// Keeps the order of peptide.chains and drops no repeats, so comparing the result also checks in
// which order the chains were closed.
std::vector<std::string> chainIds(const cPdbPeptide& peptide)
{
    std::vector<std::string> ids;
    for (const cProteinChain& chain : peptide.chains)
        ids.push_back(chain.chainId);
    return ids;
}

// Ids are not unique within a structure: numbering may restart in each chain, and such repeats
// stay in the result as separate entries.
std::vector<std::string> residueIds(const cPdbPeptide& peptide)
{
    std::vector<std::string> ids;
    for (const cChainResidue& residue : peptide.residues)
        ids.push_back(residue.residueId);
    return ids;
}

// The sizes add up to the number of atoms once the input was read to its end, as in { 4, 3 } for 7
// atoms. After a stopped read the sum can be smaller, because the atoms of the open residue are
// not counted.
std::vector<unsigned> residueSizes(const cPdbPeptide& peptide)
{
    std::vector<unsigned> sizes;
    for (const cChainResidue& residue : peptide.residues)
        sizes.push_back(residue.atomCount);
    return sizes;
}

using Ids = std::vector<std::string>;
using Sizes = std::vector<unsigned>;

// Real entries: counts of ATOM records in the first model, residues and chains as the reader
// delimits them, checked independently with gemmi (1a0q) and a direct count of the columns.
struct sEntryCounts {
    const char* file;
    const char* pdbId;
    std::size_t atoms;
    std::size_t residues;
    // Chain ids in file order, not sorted: 1tii begins with D and has A near the end.
    Ids chains;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// sEntryCounts. Without it a failure would show the parameter as raw bytes instead of the file
// name.
void PrintTo(const sEntryCounts& counts, std::ostream* out) { *out << counts.file; }

class RealEntry : public testing::TestWithParam<sEntryCounts> { };

TEST_P(RealEntry, CountsAndWindows)
{
    const sEntryCounts& expected = GetParam();
    cPdbPeptide peptide;
    // The one-entry table is enough here because this test looks at neither the radii nor the list
    // of radii not found.
    const auto result = readFile(peptide, fixturePath(expected.file), { { "ALA_CA", 1.87 } });
    // Ends the test on a stopped read, since the counts below would then fail as mere consequences
    // and hide the cause.
    ASSERT_EQ(result.stoppedAt, 0u);
    EXPECT_EQ(peptide.pdbId, expected.pdbId);
    EXPECT_EQ(peptide.atoms.size(), expected.atoms);
    EXPECT_EQ(peptide.residues.size(), expected.residues);
    EXPECT_EQ(chainIds(peptide), expected.chains);
    EXPECT_EQ(windowProblem(peptide), "");
    for (const cProteinChain& chain : peptide.chains)
        EXPECT_EQ(chain.pdbId, expected.pdbId);
    // Every chain starts with its backbone nitrogen, stored as NXT.
    for (const cProteinChain& chain : peptide.chains)
        EXPECT_EQ(chain.atoms[0].atomName, "NXT") << "chain " << chain.chainId;
}

// The test name is the first four characters of the file name, 1ubq for "1ubq.pdb". GoogleTest
// needs unique names made of letters, digits and underscores, so a new file must differ from the
// others within those four characters.
INSTANTIATE_TEST_SUITE_P(Pdb, RealEntry,
    testing::Values(sEntryCounts { "1ubq.pdb", "1UBQ", 602, 76, { "A" } },
        sEntryCounts { "1hpv.pdb", "1HPV", 1516, 198, { "A", "B" } },
        sEntryCounts { "1a0q.pdb", "1A0Q", 3183, 416, { "L", "H" } },
        sEntryCounts { "1tii.pdb", "1TII", 5469, 712, { "D", "E", "F", "G", "H", "A", "C" } }),
    [](const auto& info) { return std::string(info.param.file).substr(0, 4); });

// Hand-made files, one per rule; each file's REMARK says what it shows.
struct sFixture {
    const char* file;
    // 0 means the input was read to its end; any other value is the number of the rejected line,
    // counted from 1.
    unsigned stoppedAt;
    std::size_t atoms;
    // Atoms in each closed residue, in file order. An empty list means that no residue was closed,
    // while { 0 } means one residue without atoms.
    Sizes residues;
    Ids chains;
};

void PrintTo(const sFixture& fixture, std::ostream* out) { *out << fixture.file; }

class Fixture : public testing::TestWithParam<sFixture> { };

TEST_P(Fixture, Read)
{
    const sFixture& expected = GetParam();
    cPdbPeptide peptide;
    const auto result = readFile(peptide, fixturePath(std::string("pdb/") + expected.file));
    ASSERT_EQ(result.stoppedAt, expected.stoppedAt);
    EXPECT_EQ(peptide.atoms.size(), expected.atoms);
    EXPECT_EQ(residueSizes(peptide), expected.residues);
    EXPECT_EQ(chainIds(peptide), expected.chains);
    // The second argument is true just for a file read to its end. After a stopped read some atoms
    // may belong to no residue yet, so the check has to be told to accept that.
    EXPECT_EQ(windowProblem(peptide, expected.stoppedAt == 0), "");
}

INSTANTIATE_TEST_SUITE_P(Pdb, Fixture,
    testing::Values(sFixture { "two_models.pdb", 0, 8, { 4, 4 }, { "A" } },
        sFixture { "insertion_codes.pdb", 0, 20, { 4, 4, 8, 4 }, { "A" } },
        sFixture { "blank_chain.pdb", 0, 20, { 4, 4, 4, 4, 4 }, { "*", "A", "a", "B" } },
        sFixture { "ligands_and_waters.pdb", 0, 8, { 4, 4 }, { "A" } },
        sFixture { "alternate_locations.pdb", 0, 7, { 4, 3 }, { "A" } },
        sFixture { "leading_nitrogen.pdb", 0, 16, { 4, 4, 4, 4 }, { "A", "B", "C" } },
        sFixture { "no_end_record.pdb", 0, 8, { 4, 4 }, { "A" } },
        sFixture { "crlf_line_ends.pdb", 0, 8, { 4, 4 }, { "A", "B" } },
        sFixture { "bad_coordinate.pdb", 7, 4, {}, {} }, // stops before residue 1 is closed
        sFixture { "no_atoms.pdb", 0, 0, { 0 }, { "" } }),
    [](const auto& info) {
        // Cuts at the first dot, "two_models.pdb" giving two_models, because a dot is not allowed
        // in a GoogleTest name.
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

TEST(PdbReader, LeadingNitrogenOfEachChain)
{
    cPdbPeptide peptide;
    ASSERT_EQ(readFile(peptide, fixturePath("pdb/leading_nitrogen.pdb")).stoppedAt, 0u);
    std::vector<std::string> nitrogens;
    for (const cResidueAtom& atom : peptide.atoms) {
        if (atom.atomName == "N" || atom.atomName == "NXT")
            nitrogens.push_back(atom.atomName);
    }
    // NXT appears three times, once for each of the chains A, B and C; the plain N is a nitrogen
    // inside a chain. The Fixture suite reads the same file but compares only counts, so it would
    // not notice a wrong name.
    EXPECT_EQ(nitrogens, (Ids { "NXT", "N", "NXT", "NXT" }));
}

// The Fixture suite already compares this file's counts. Here the values are checked, since a
// carriage return taken into a field could change a name or a number without changing any count.
TEST(PdbReader, CarriageReturnsChangeNothing)
{
    cPdbPeptide crlf;
    ASSERT_EQ(readFile(crlf, fixturePath("pdb/crlf_line_ends.pdb")).stoppedAt, 0u);
    EXPECT_EQ(crlf.pdbId, "1CRL");
    EXPECT_EQ(crlf.atoms.back().atomName, "O");
    EXPECT_DOUBLE_EQ(crlf.atoms.back().z, -0.9);
}

TEST(PdbReader, ReadsFieldsRadiiAndCorners)
{
    // Two residues of chain A; one radius is in the table, one atom has none, OXT falls back to
    // 1.4 without being reported.
    const std::string text = headerLine("9XYZ") + "REMARK   just a remark\n"
        + atomLine(1, "N", "ALA", 'A', "1", 1.5, -2.25, 3.0) + atomLine(2, "CA", "ALA", 'A', "1", -4.0, 5.0, 0.5)
        + atomLine(3, "N", "GLY", 'A', "2", 0.0, 7.125, -6.0) + atomLine(4, "OXT", "GLY", 'A', "2", 2.0, 1.0, 1.0)
        + "TER       5      GLY A   2\n";
    cPdbPeptide peptide;
    // Table keys join residue name and atom name with an underscore. GLY_N and GLY_OXT are left
    // out on purpose, so that both ways of handling a missing entry occur in one text.
    const auto result = readText(peptide, text, { { "ALA_N", 1.65 }, { "ALA_CA", 1.87 } });
    ASSERT_EQ(result.stoppedAt, 0u);
    EXPECT_EQ(peptide.pdbId, "9XYZ");
    ASSERT_EQ(peptide.atoms.size(), 4u);
    const cResidueAtom& first = peptide.atoms[0];
    EXPECT_EQ(first.atomName, "NXT");
    EXPECT_EQ(first.atomId, "1");
    EXPECT_DOUBLE_EQ(first.x, 1.5);
    EXPECT_DOUBLE_EQ(first.y, -2.25);
    EXPECT_DOUBLE_EQ(first.z, 3.0);
    EXPECT_DOUBLE_EQ(first.radius, 1.65); // chosen under the name as read, ALA_N
    // zTop is the z of the centre plus the radius: 3.0 + 1.65 = 4.65.
    EXPECT_DOUBLE_EQ(first.zTop, 4.65);
    EXPECT_DOUBLE_EQ(peptide.atoms[1].radius, 1.87);
    EXPECT_EQ(peptide.atoms[2].atomName, "N"); // not the first atom of its chain
    EXPECT_DOUBLE_EQ(peptide.atoms[2].radius, 1.6);
    EXPECT_DOUBLE_EQ(peptide.atoms[3].radius, 1.4);
    // A reported entry is the key, a blank and the radius used instead. Only GLY_N is listed, as
    // the two ALA keys were found and the OXT fallback is silent.
    EXPECT_EQ(result.radiiNotFound, (std::set<std::string> { "GLY_N 1.6" }));

    EXPECT_EQ(residueIds(peptide), (Ids { "1", "2" }));
    EXPECT_EQ(peptide.residues[0].residueName, "ALA");
    EXPECT_EQ(peptide.residues[1].residueName, "GLY");
    EXPECT_EQ(peptide.residues[0].residueType, RT_AMINO_ACID);
    EXPECT_EQ(windowProblem(peptide), "");

    // The corners enclose atom centres and leave out the radii: the largest z is 3.0, from atom 1,
    // although the zTop of that atom is 4.65. Each corner mixes coordinates of several atoms, here
    // x from atom 4, y from atom 3 and z from atom 1.
    EXPECT_DOUBLE_EQ(peptide.maxPoint.x, 2.0);
    EXPECT_DOUBLE_EQ(peptide.maxPoint.y, 7.125);
    EXPECT_DOUBLE_EQ(peptide.maxPoint.z, 3.0);
    EXPECT_DOUBLE_EQ(peptide.minPoint.x, -4.0);
    EXPECT_DOUBLE_EQ(peptide.minPoint.y, -2.25);
    EXPECT_DOUBLE_EQ(peptide.minPoint.z, -6.0);
    ASSERT_EQ(peptide.chains.size(), 1u);
    EXPECT_DOUBLE_EQ(peptide.chains[0].maxPoint.y, 7.125);
    EXPECT_DOUBLE_EQ(peptide.chains[0].minPoint.x, -4.0);
}

TEST(PdbReader, ResidueAndChainBoundaries)
{
    // Residues change with the identifier (case-blind) or the chain; names play no part. Chain
    // ids compare exactly.
    const std::string text = atomLine(1, "N", "ALA", 'A', "52") + atomLine(2, "CA", "ALA", 'A', "52")
        + atomLine(3, "N", "ALA", 'A', "52A") + atomLine(4, "CA", "ALA", 'A', "52a") // 52a joins 52A
        + atomLine(5, "N", "GLY", 'A', "53") + atomLine(6, "CA", "SER", 'A', "53") // one residue, GLY
        + atomLine(7, "CA", "SER", 'a', "53") // chain a is a chain of its own
        + atomLine(8, "N", "ALA", ' ', "1") + atomLine(9, "CA", "ALA", ' ', "1") // blank chain is *
        + atomLine(10, "N", "LYS", 'B', "1");
    cPdbPeptide peptide;
    ASSERT_EQ(readText(peptide, text).stoppedAt, 0u);
    // A residue keeps the id of its first atom, so 52A stays in upper case after 52a joins it. The
    // id 53 appears twice because chain A and chain a each have one.
    EXPECT_EQ(residueIds(peptide), (Ids { "52", "52A", "53", "53", "1", "1" }));
    EXPECT_EQ(residueSizes(peptide), (Sizes { 2, 2, 2, 1, 2, 1 }));
    // The first atom also gives the residue its name; the SER on the second line of residue 53 is
    // ignored.
    EXPECT_EQ(peptide.residues[2].residueName, "GLY");
    EXPECT_EQ(chainIds(peptide), (Ids { "A", "a", "*", "B" }));
    // Chain A holds the residues 52, 52A and 53 with two atoms each, which makes 3 residues and 6
    // atoms.
    EXPECT_EQ(peptide.chains[0].residueCount, 3u);
    EXPECT_EQ(peptide.chains[0].atomCount, 6u);
    // Atoms 0, 7 and 9 open the chains A, * and B, so their N becomes NXT. Atoms 2 and 4 open
    // residues inside chain A and keep their name. Chain a opens with a CA and has no nitrogen to
    // rename.
    EXPECT_EQ(peptide.atoms[0].atomName, "NXT");
    EXPECT_EQ(peptide.atoms[2].atomName, "N");
    EXPECT_EQ(peptide.atoms[4].atomName, "N");
    EXPECT_EQ(peptide.atoms[7].atomName, "NXT");
    EXPECT_EQ(peptide.atoms[9].atomName, "NXT");
    EXPECT_EQ(windowProblem(peptide), "");
}

TEST(PdbReader, FirstModelOnlyAndLastAtomKept)
{
    const std::string model = atomLine(1, "N", "ALA", 'A', "1") + atomLine(2, "CA", "ALA", 'A', "1");
    struct sCase {
        const char* name;
        std::string text;
        std::size_t atoms;
        Sizes residues;
    };
    // Every case starts from the same two atoms, so an expected count of 2 means that the added
    // text gave nothing. The line cut to 54 characters ends with the z field and is the shortest
    // ATOM line that is accepted; with 53 characters it is rejected, as
    // RejectedLinesAndTheirNumbers shows.
    const sCase cases[] = {
        { "END ends input", model + "END\n" + atomLine(3, "CB", "ALA", 'A', "1"), 2, { 2 } },
        { "ENDMDL ends input", "MODEL        1\n" + model + "ENDMDL\nMODEL        2\n" + model, 2, { 2 } },
        { "no END, last line without line feed",
            model + atomLine(3, "N", "GLY", 'A', "2") + atomLine(4, "CA", "GLY", 'A', "2").substr(0, 54), 4, { 2, 2 } },
        { "HETATM adds nothing",
            model + atomLine(3, "O", "HOH", 'W', "101", 1, 1, 1, "HETATM")
                + atomLine(4, "ZN", "ZN", 'A', "2", 1, 1, 1, "HETATM"),
            2, { 2 } },
        { "only the first alternate location is kept",
            model + "ATOM      3  CB AALA A   1       1.000   1.000   1.000  0.50  0.00           C\n"
                + "ATOM      4  CB BALA A   1       1.100   1.000   1.000  0.50  0.00           C\n",
            3, { 3 } },
    };
    for (const sCase& c : cases) {
        cPdbPeptide peptide;
        // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the streamed
        // name tells which case it was.
        EXPECT_EQ(readText(peptide, c.text).stoppedAt, 0u) << c.name;
        EXPECT_EQ(peptide.atoms.size(), c.atoms) << c.name;
        EXPECT_EQ(residueSizes(peptide), c.residues) << c.name;
        EXPECT_EQ(windowProblem(peptide), "") << c.name;
    }
}

TEST(PdbReader, HydrogensAndMissingRadii)
{
    // Kept on request, hydrogens are atoms like any other; without a table entry they get 1.6
    // and are reported.
    const std::string text = atomLine(1, "N", "ALA", 'A', "1") + atomLine(2, "H", "ALA", 'A', "1")
        + atomLine(3, "HA", "ALA", 'A', "1") + atomLine(4, "OXT", "ALA", 'A', "1")
        + atomLine(5, "OXT", "GLY", 'A', "2");
    cPdbPeptide peptide;
    std::set<std::string> radiiNotFound { "EARLIER_KEY" }; // added to, never cleared
    std::istringstream input(text);
    sReadingOptions keepHydrogens;
    keepHydrogens.keepHydrogens = true;
    // Calls loadFromStream directly instead of readText, because the set must hold an entry before
    // the read and the option for hydrogens must be passed.
    ASSERT_EQ(
        peptide.loadFromStream(input, { { "ALA_N", 1.65 }, { "ALA_OXT", 1.3 } }, radiiNotFound, keepHydrogens), 0u);
    ASSERT_EQ(peptide.atoms.size(), 5u);
    EXPECT_DOUBLE_EQ(peptide.atoms[1].radius, 1.6);
    EXPECT_DOUBLE_EQ(peptide.atoms[2].radius, 1.6);
    EXPECT_DOUBLE_EQ(peptide.atoms[3].radius, 1.3); // a table entry wins over the OXT fallback
    EXPECT_DOUBLE_EQ(peptide.atoms[4].radius, 1.4);
    // The OXT of GLY got 1.4 but is not reported, whereas both hydrogens are. The earlier key
    // survives, so a caller can gather the missing radii of several reads in one set.
    EXPECT_EQ(radiiNotFound, (std::set<std::string> { "ALA_H 1.6", "ALA_HA 1.6", "EARLIER_KEY" }));
}

TEST(PdbReader, ResidueTypes)
{
    // Each line has its own residue number, so every atom makes one residue and the types below
    // line up with the lines.
    const std::string text = atomLine(1, "P", "A", 'A', "1") + atomLine(2, "P", "U", 'A', "2")
        + atomLine(3, "CA", "MSE", 'A', "3") + atomLine(4, "CA", "TRP", 'A', "4") + atomLine(5, "CA", "ala", 'A', "5")
        + atomLine(6, "P", "DA", 'A', "6");
    cPdbPeptide peptide;
    ASSERT_EQ(readText(peptide, text).stoppedAt, 0u);
    std::vector<eResidueType> types;
    for (const cChainResidue& residue : peptide.residues)
        types.push_back(residue.residueType);
    // The type follows from the residue name, and case matters: "ala" is undefined although ALA is
    // an amino acid. Residue ids, in contrast, are compared without regard to case.
    EXPECT_EQ(types,
        (std::vector<eResidueType> {
            RT_NUCLEIC_ACID, RT_NUCLEIC_ACID, RT_AMINO_ACID, RT_AMINO_ACID, RT_UNDEFINED, RT_NUCLEIC_ACID }));
    // MSE is a methionine by the bundled table of modified residues and looks its tables up so.
    EXPECT_EQ(peptide.residues[2].residueName, "MSE");
    // Look-ups by residue have to go through tableName(), since residueName keeps MSE as read. For
    // a standard residue such as TRP both are the same.
    EXPECT_EQ(peptide.residues[2].tableName(), "MET");
    EXPECT_EQ(peptide.residues[3].tableName(), "TRP");
}

TEST(PdbReader, HeaderIdentifierAndChainsTakeItWhenClosed)
{
    // A HEADER between two chains: the first chain closes only when the second starts, so both
    // carry the identifier; a later HEADER changes it for the chains closed after it.
    const std::string text = atomLine(1, "CA", "ALA", 'A', "1") + headerLine("1ONE")
        + atomLine(2, "CA", "ALA", 'B', "1") + headerLine(" 2 ") + atomLine(3, "CA", "ALA", 'C', "1");
    cPdbPeptide peptide;
    ASSERT_EQ(readText(peptide, text).stoppedAt, 0u);
    // The text " 2 " has three characters; the fourth column is blank too, which gives " 2  ".
    // Nothing is trimmed.
    EXPECT_EQ(peptide.pdbId, " 2  "); // columns 63-66 as they stand, blanks included
    ASSERT_EQ(peptide.chains.size(), 3u);
    // Chain A closes at atom 2, when 1ONE is the current identifier. Chain B closes at atom 3,
    // after the second HEADER, and chain C at the end of input, so both take " 2  ".
    EXPECT_EQ(peptide.chains[0].pdbId, "1ONE");
    EXPECT_EQ(peptide.chains[1].pdbId, " 2  ");
    EXPECT_EQ(peptide.chains[2].pdbId, " 2  ");
}

// HEADER lines cut short read as if padded with blanks: a bare HEADER, one that ends inside the
// identifier, and Biopython's ions.pdb, whose two magnesium ions are read with the hetero
// records and sized as magnesium.
TEST(PdbReader, ShortHeaderLinesReadAsPadded)
{
    const std::string atom = atomLine(1, "CA", "ALA", 'A', "1");
    const std::pair<std::string, std::string> cases[] = {
        { "HEADER\n", "    " },
        { "HEADER    \n", "    " },
        { headerLine("1ABC").substr(0, 64) + "\n", "1A  " },
    };
    for (const auto& [header, id] : cases) {
        cPdbPeptide peptide;
        EXPECT_EQ(readText(peptide, header + atom).stoppedAt, 0u) << header;
        EXPECT_EQ(peptide.pdbId, id) << header;
        EXPECT_EQ(peptide.atoms.size(), 1u) << header;
    }

    std::ifstream input(std::string(ZELKON_TEST_DATA_DIR) + "/pdb/ions.pdb");
    cPdbPeptide ions;
    std::set<std::string> missing;
    sReadingOptions options;
    // Without this option HETATM records add no atoms, and the file would not yield its two ions.
    options.heteroAsAtoms = true;
    ASSERT_EQ(ions.loadFromStream(input, {}, missing, options), 0u);
    ASSERT_EQ(ions.atoms.size(), 2u);
    // The radius table is empty, so 1.73 is a fallback chosen for magnesium, not the 1.6 that
    // other unlisted atoms get.
    EXPECT_DOUBLE_EQ(ions.atoms[0].radius, 1.73);
    EXPECT_EQ(ions.residues[0].residueType, RT_LIGAND);
    // Both ions miss the same key, and the set keeps it once.
    EXPECT_EQ(missing, (std::set<std::string> { "MG_MG 1.73" }));
}

// Lines that stop reading, with the number of the rejected line. The counter counts every line
// before it: blank lines, short lines and records of other types included.
TEST(PdbReader, RejectedLinesAndTheirNumbers)
{
    const std::string atom = atomLine(1, "CA", "ALA", 'A', "1");
    // Passes x as raw text of eight characters, the full width of the field, so that malformed
    // numbers reach the reader unchanged. y and z are valid, which leaves x as the only reason for
    // a rejection.
    const auto withCoordinate
        = [](const std::string& x) { return atomLine(2, "CB", "ALA", 'A', "1", x, "   0.000", "   0.000"); };
    struct sCase {
        const char* name;
        std::string text;
        unsigned expected;
    };
    const sCase cases[] = {
        { "coordinate 1.", atom + withCoordinate("      1."), 2 },
        { "coordinate 1e3", atom + withCoordinate("     1e3"), 2 },
        { "blank coordinate", atom + withCoordinate("        "), 2 },
        { "coordinate with a comma", atom + withCoordinate("   1,500"), 2 },
        { "sign alone", atom + withCoordinate("       -"), 2 },
        { "blank y", atomLine(2, "CB", "ALA", 'A', "1", "   1.000", "        ", "   0.000"), 1 },
        { "z ending in a point", atomLine(2, "CB", "ALA", 'A', "1", "   1.000", "   1.000", "     -2."), 1 },
        { "counting blank, short and other lines", "\n\nTER\nREMARK 1\n" + atom + "   \n" + withCoordinate("     abc"),
            7 },
        { "ATOM line of 53 characters", atom + atom.substr(0, 53) + "\n", 2 },
        { "HETATM line of 53 characters", atom + "HETATM" + std::string(47, ' ') + "\n", 2 },
    };
    for (const sCase& c : cases) {
        cPdbPeptide peptide;
        EXPECT_EQ(readText(peptide, c.text).stoppedAt, c.expected) << c.name;
    }

    // Lines of five characters or fewer are skipped, whatever they hold.
    cPdbPeptide shortLines;
    // The skip has to come before the length check for ATOM lines, otherwise "ATOM" alone would be
    // rejected like the line of 53 characters.
    EXPECT_EQ(readText(shortLines, "ATOM\nATOM \nHETAT\n" + atom).stoppedAt, 0u);
    EXPECT_EQ(shortLines.atoms.size(), 1u);
}

TEST(PdbReader, StoppedStructureHoldsWhatWasRead)
{
    // Three residues in two chains are closed before the bad line; the open residue's atom is
    // kept without a residue.
    const std::string text = atomLine(1, "N", "ALA", 'A', "1") + atomLine(2, "CA", "GLY", 'A', "2")
        + atomLine(3, "N", "SER", 'B', "1") + atomLine(4, "CA", "THR", 'B', "2")
        + atomLine(5, "CB", "THR", 'B', "2", "       x", "   0.000", "   0.000");
    cPdbPeptide peptide;
    EXPECT_EQ(readText(peptide, text).stoppedAt, 5u);
    EXPECT_EQ(peptide.atoms.size(), 4u);
    EXPECT_EQ(residueIds(peptide), (Ids { "1", "2", "1" }));
    // Chain B is absent although its first residue is in the list, because a chain closes only
    // when another starts or the input ends.
    EXPECT_EQ(chainIds(peptide), (Ids { "A" }));
    EXPECT_EQ(windowProblem(peptide, false), "");
    // The link is null until the residue is closed, so code that uses a stopped structure must
    // test it before following it.
    EXPECT_EQ(peptide.atoms[3].residue, nullptr);
    // Copying must also cope with an atom that has no residue and leave it without one.
    const cPdbPeptide copy(peptide);
    EXPECT_EQ(windowProblem(copy, false), "");
}

TEST(PdbReader, NoAtomRecords)
{
    // One residue and one chain without atoms; the corners stay at the origin.
    for (const std::string& text : { std::string(), std::string("HEADER") + std::string(60, ' ') + "\nREMARK\n",
             atomLine(1, "O", "HOH", 'A', "1", 5, 5, 5, "HETATM") }) {
        cPdbPeptide peptide;
        ASSERT_EQ(readText(peptide, text).stoppedAt, 0u);
        EXPECT_TRUE(peptide.atoms.empty());
        // The end of input closes the open residue and chain even if they are empty. Code that
        // walks the residues must therefore allow for an atomCount of 0 and not take the first
        // atom for granted.
        ASSERT_EQ(peptide.residues.size(), 1u);
        EXPECT_EQ(peptide.residues[0].atomCount, 0u);
        EXPECT_EQ(peptide.residues[0].residueName, "");
        ASSERT_EQ(peptide.chains.size(), 1u);
        EXPECT_EQ(peptide.chains[0].chainId, "");
        EXPECT_EQ(peptide.chains[0].atomCount, 0u);
        EXPECT_EQ(peptide.chains[0].residueCount, 1u);
        EXPECT_EQ(peptide.maxPoint.x, 0);
        EXPECT_EQ(peptide.minPoint.z, 0);
        EXPECT_EQ(windowProblem(peptide), "");
        const cPdbPeptide copy(peptide);
        EXPECT_EQ(windowProblem(copy), "");
        EXPECT_EQ(copy.residues.size(), 1u);
    }
}

TEST(PdbReader, NotSeekableStreamIsReadFromWhereItStands)
{
    // A stream buffer that cannot seek, as a pipe: reading starts where it stands.
    struct sForwardOnly : std::stringbuf {
        using std::stringbuf::stringbuf;
        // -1 is how a stream buffer reports a failed seek, so tellg on this stream gives -1 and
        // seekg sets failbit.
        pos_type seekoff(off_type, std::ios_base::seekdir, std::ios_base::openmode) override { return -1; }
        pos_type seekpos(pos_type, std::ios_base::openmode) override { return -1; }
    };
    sForwardOnly buffer(atomLine(1, "N", "ALA", 'A', "1") + atomLine(2, "CA", "ALA", 'A', "1"));
    // A plain istream over the buffer is needed, as an istringstream would bring its own buffer,
    // which can seek.
    std::istream input(&buffer);
    cPdbPeptide peptide;
    std::set<std::string> radiiNotFound;
    EXPECT_EQ(peptide.loadFromStream(input, {}, radiiNotFound), 0u);
    // Two atoms show that reading went on. If failbit were left set by a failed seek, no line
    // could be extracted and the count would be 0.
    EXPECT_EQ(peptide.atoms.size(), 2u);
}

// A copy keeps the atoms with their computed values, and the names, ids and types of the residues,
// but sets the results stored in residues and chains back to their starting values. Anyone who
// needs those results in the copy has to compute them again.
TEST(PdbReaderCopy, RebuildsWindowsResetsResiduesKeepsAtoms)
{
    const std::string text = headerLine("2ABC") + atomLine(1, "N", "ALA", 'A', "1", 1, 0, 0)
        + atomLine(2, "CA", "ALA", 'A', "1", 2, 0, 0) + atomLine(3, "CA", "GLY", 'A', "2", 3, 0, 0)
        + atomLine(4, "N", "SER", 'B', "1", 9, 0, 0) + atomLine(5, "CA", "SER", 'B', "1", 10, 1, 1);
    cPdbPeptide source;
    ASSERT_EQ(readText(source, text).stoppedAt, 0u);
    // The values set from here on are arbitrary but differ from the reset values, so a field that
    // is wrongly kept or wrongly reset shows up below.
    source.atoms[1].asa = 12.5;
    source.atoms[1].depthIndex = 3.25;
    source.atoms[4].sliceCount = 7;
    for (cChainResidue& residue : source.residues) {
        residue.asaTotal = 40;
        residue.relativeAsaPolar = 55;
        residue.depthIndexMax = 2;
        residue.hydrophobicity = 1.8;
        residue.bindingStatus = true;
    }
    source.chains[0].asaTotal = 99;
    source.asaTotal = 123;

    const cPdbPeptide copy(source);
    // Atoms point to their residues, so a member-by-member copy would leave those pointers aimed
    // at the source. The links must be rebuilt within the copy.
    EXPECT_EQ(windowProblem(copy), "");
    // The sizes are asserted because the lines below index both structures in parallel.
    ASSERT_EQ(copy.atoms.size(), source.atoms.size());
    ASSERT_EQ(copy.residues.size(), source.residues.size());
    ASSERT_EQ(copy.chains.size(), source.chains.size());
    EXPECT_NE(copy.atoms.data(), source.atoms.data());
    EXPECT_DOUBLE_EQ(copy.atoms[1].asa, 12.5);
    EXPECT_DOUBLE_EQ(copy.atoms[1].depthIndex, 3.25);
    EXPECT_EQ(copy.atoms[4].sliceCount, 7);
    EXPECT_EQ(copy.atoms[0].atomName, "NXT");
    // The total of the whole structure is kept, unlike the totals of its residues, which return to
    // -1, and of its chains, which return to 0.
    EXPECT_DOUBLE_EQ(copy.asaTotal, 123);
    EXPECT_EQ(copy.pdbId, "2ABC");

    for (std::size_t r = 0; r < copy.residues.size(); ++r) {
        const cChainResidue& residue = copy.residues[r];
        EXPECT_EQ(residue.residueName, source.residues[r].residueName);
        EXPECT_EQ(residue.residueId, source.residues[r].residueId);
        EXPECT_EQ(residue.residueType, source.residues[r].residueType);
        EXPECT_DOUBLE_EQ(residue.asaTotal, -1);
        EXPECT_DOUBLE_EQ(residue.relativeAsaPolar, -1);
        EXPECT_DOUBLE_EQ(residue.depthIndexMax, -1);
        EXPECT_DOUBLE_EQ(residue.hydrophobicity, -1);
        EXPECT_EQ(residue.tableName(), source.residues[r].tableName());
        EXPECT_FALSE(residue.bindingStatus);
    }
    EXPECT_EQ(chainIds(copy), (Ids { "A", "B" }));
    EXPECT_DOUBLE_EQ(copy.chains[0].asaTotal, 0);
    EXPECT_EQ(copy.chains[1].pdbId, "2ABC");
    // Chain B has its two atoms at x 9 and 10, so its corners in the copy are its own and not
    // those of the whole structure, which starts at x 1.
    EXPECT_DOUBLE_EQ(copy.chains[1].maxPoint.x, 10);
    EXPECT_DOUBLE_EQ(copy.chains[1].minPoint.x, 9);

    // The copy stands alone: changing it leaves the source as it was.
    cPdbPeptide changed(source);
    // Atom 0 was given no asa above, so the source must still show 0 after the copy is set to 77.
    changed.atoms[0].asa = 77;
    EXPECT_DOUBLE_EQ(source.atoms[0].asa, 0);
}

} // namespace
