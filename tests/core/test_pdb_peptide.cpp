// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdb_fixture.h"

#include "pdb_peptide.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using pdbfixture::atomLine;
using pdbfixture::headerLine;
using pdbfixture::readFile;
using pdbfixture::readText;
using pdbfixture::windowProblem;

namespace {

std::string fixturePath(const std::string& name)
{
    return std::string(ZELKON_TEST_DATA_DIR) + "/" + name;
}

std::vector<std::string> chainIds(const cPdbPeptide& peptide)
{
    std::vector<std::string> ids;
    for (const cProteinChain& chain : peptide.chains)
        ids.push_back(chain.chainId);
    return ids;
}

std::vector<std::string> residueIds(const cPdbPeptide& peptide)
{
    std::vector<std::string> ids;
    for (const cChainResidue& residue : peptide.residues)
        ids.push_back(residue.residueId);
    return ids;
}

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
    Ids chains;
};

void PrintTo(const sEntryCounts& counts, std::ostream* out)
{
    *out << counts.file;
}

class RealEntry : public testing::TestWithParam<sEntryCounts> { };

TEST_P(RealEntry, CountsAndWindows)
{
    const sEntryCounts& expected = GetParam();
    cPdbPeptide peptide;
    const auto result = readFile(peptide, fixturePath(expected.file), {{"ALA_CA", 1.87}});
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

INSTANTIATE_TEST_SUITE_P(Pdb, RealEntry,
                         testing::Values(sEntryCounts {"1ubq.pdb", "1UBQ", 602, 76, {"A"}},
                                         sEntryCounts {"1hpv.pdb", "1HPV", 1516, 198, {"A", "B"}},
                                         sEntryCounts {"1a0q.pdb", "1A0Q", 3183, 416, {"L", "H"}},
                                         sEntryCounts {"1tii.pdb", "1TII", 5469, 712,
                                                       {"D", "E", "F", "G", "H", "A", "C"}}),
                         [](const auto& info) { return std::string(info.param.file).substr(0, 4); });

TEST(PdbReader, ReadsFieldsRadiiAndCorners)
{
    // Two residues of chain A; one radius is in the table, one atom has none, OXT falls back to
    // 1.4 without being reported.
    const std::string text = headerLine("9XYZ") + "REMARK   just a remark\n"
        + atomLine(1, "N", "ALA", 'A', "1", 1.5, -2.25, 3.0) + atomLine(2, "CA", "ALA", 'A', "1", -4.0, 5.0, 0.5)
        + atomLine(3, "N", "GLY", 'A', "2", 0.0, 7.125, -6.0) + atomLine(4, "OXT", "GLY", 'A', "2", 2.0, 1.0, 1.0)
        + "TER       5      GLY A   2\n";
    cPdbPeptide peptide;
    const auto result = readText(peptide, text, {{"ALA_N", 1.65}, {"ALA_CA", 1.87}});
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
    EXPECT_DOUBLE_EQ(first.zTop, 4.65);
    EXPECT_DOUBLE_EQ(peptide.atoms[1].radius, 1.87);
    EXPECT_EQ(peptide.atoms[2].atomName, "N"); // not the first atom of its chain
    EXPECT_DOUBLE_EQ(peptide.atoms[2].radius, 1.6);
    EXPECT_DOUBLE_EQ(peptide.atoms[3].radius, 1.4);
    EXPECT_EQ(result.radiiNotFound, (std::set<std::string> {"GLY_N"}));

    EXPECT_EQ(residueIds(peptide), (Ids {"1", "2"}));
    EXPECT_EQ(peptide.residues[0].residueName, "ALA");
    EXPECT_EQ(peptide.residues[1].residueName, "GLY");
    EXPECT_EQ(peptide.residues[0].residueType, RT_AMINO_ACID);
    EXPECT_EQ(windowProblem(peptide), "");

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
    // Residues change with the identifier or the chain only, case-blind; names play no part.
    const std::string text = atomLine(1, "N", "ALA", 'A', "52") + atomLine(2, "CA", "ALA", 'A', "52")
        + atomLine(3, "N", "ALA", 'A', "52A") + atomLine(4, "CA", "ALA", 'A', "52a")  // 52a joins 52A
        + atomLine(5, "N", "GLY", 'A', "53") + atomLine(6, "CA", "SER", 'A', "53")    // one residue, GLY
        + atomLine(7, "CA", "SER", 'a', "53")                                         // chain a is chain A
        + atomLine(8, "N", "ALA", ' ', "1") + atomLine(9, "CA", "ALA", ' ', "1")      // blank chain is *
        + atomLine(10, "N", "LYS", 'B', "1");
    cPdbPeptide peptide;
    ASSERT_EQ(readText(peptide, text).stoppedAt, 0u);
    EXPECT_EQ(residueIds(peptide), (Ids {"52", "52A", "53", "1", "1"}));
    EXPECT_EQ(residueSizes(peptide), (Sizes {2, 2, 3, 2, 1}));
    EXPECT_EQ(peptide.residues[2].residueName, "GLY");
    EXPECT_EQ(chainIds(peptide), (Ids {"A", "*", "B"}));
    EXPECT_EQ(peptide.chains[0].residueCount, 3u);
    EXPECT_EQ(peptide.chains[0].atomCount, 7u);
    EXPECT_EQ(peptide.atoms[0].atomName, "NXT");
    EXPECT_EQ(peptide.atoms[2].atomName, "N");
    EXPECT_EQ(peptide.atoms[4].atomName, "N");
    EXPECT_EQ(peptide.atoms[7].atomName, "NXT");
    EXPECT_EQ(peptide.atoms[9].atomName, "NXT");
    EXPECT_EQ(windowProblem(peptide), "");
}

TEST(PdbReaderCopy, RebuildsWindowsResetsResiduesKeepsAtoms)
{
    const std::string text = headerLine("2ABC") + atomLine(1, "N", "ALA", 'A', "1", 1, 0, 0)
        + atomLine(2, "CA", "ALA", 'A', "1", 2, 0, 0) + atomLine(3, "CA", "GLY", 'A', "2", 3, 0, 0)
        + atomLine(4, "N", "SER", 'B', "1", 9, 0, 0) + atomLine(5, "CA", "SER", 'B', "1", 10, 1, 1);
    cPdbPeptide source;
    ASSERT_EQ(readText(source, text).stoppedAt, 0u);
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
    EXPECT_EQ(windowProblem(copy), "");
    ASSERT_EQ(copy.atoms.size(), source.atoms.size());
    ASSERT_EQ(copy.residues.size(), source.residues.size());
    ASSERT_EQ(copy.chains.size(), source.chains.size());
    EXPECT_NE(copy.atoms.data(), source.atoms.data());
    EXPECT_DOUBLE_EQ(copy.atoms[1].asa, 12.5);
    EXPECT_DOUBLE_EQ(copy.atoms[1].depthIndex, 3.25);
    EXPECT_EQ(copy.atoms[4].sliceCount, 7);
    EXPECT_EQ(copy.atoms[0].atomName, "NXT");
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
        EXPECT_DOUBLE_EQ(residue.hydrophobicity, 0);
        EXPECT_FALSE(residue.bindingStatus);
    }
    EXPECT_EQ(chainIds(copy), (Ids {"A", "B"}));
    EXPECT_DOUBLE_EQ(copy.chains[0].asaTotal, 0);
    EXPECT_EQ(copy.chains[1].pdbId, "2ABC");
    EXPECT_DOUBLE_EQ(copy.chains[1].maxPoint.x, 10);
    EXPECT_DOUBLE_EQ(copy.chains[1].minPoint.x, 9);

    // The copy stands alone: changing it leaves the source as it was.
    cPdbPeptide changed(source);
    changed.atoms[0].asa = 77;
    EXPECT_DOUBLE_EQ(source.atoms[0].asa, 0);
}

} // namespace
