// SPDX-License-Identifier: GPL-3.0-or-later
#include "chain_residue.h"
#include "pdb_peptide.h"
#include "protein_chain.h"
#include "structure_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

using fixtures::atomAt;

namespace {

// Atoms with given names and per-atom values in all three slots.
std::vector<cResidueAtom> namedAtoms(const std::vector<std::string>& names, const std::vector<double>& values)
{
    // The two lists run in parallel, and values must be at least as long as names because it is
    // indexed without a check.
    std::vector<cResidueAtom> atoms;
    for (std::size_t i = 0; i < names.size(); ++i) {
        cResidueAtom atom = atomAt(double(i), 0, 0, 1.6, names[i]);
        // The same number goes into all three slots, so one expected result can check both the
        // depth and the protrusion statistics.
        atom.asa = values[i];
        atom.depthIndex = values[i];
        atom.protrusionIndex = values[i];
        atoms.push_back(atom);
    }
    return atoms;
}

// Divides by n, not n - 1. For { 1, 2, 3, 4 } the mean is 2.5, the squares add up to 5, and the
// result is the root of 1.25. An empty list would give 0 / 0, so callers test for that first.
double populationDeviation(const std::vector<double>& values)
{
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= values.size();
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / values.size());
}

} // namespace

TEST(ResidueAttributes, AreasByAtomClass)
{
    struct sCase {
        const char* name;
        std::vector<std::string> atoms;
        double sideChain;
        double backbone;
        double polar;
        double nonPolar;
    };
    // Each atom carries area 2^i, so every sum shows which atoms went into it.
    const sCase cases[] = {
        { "amino acid with OXT and NXT", { "NXT", "CA", "C", "O", "CB", "OXT" }, 16, 47, 41, 22 },
        { "SG, 1HB and digit names are non-polar side chain", { "N", "SG", "1HB", "OG" }, 14, 1, 9, 6 },
        { "nucleotide: P names backbone, O5' and C5' side chain", { "P", "O1P", "O2P", "PA", "O5'", "C5'" }, 48, 15, 22,
            41 },
        { "empty name is non-polar side chain", { "", "N" }, 1, 2, 2, 1 },
    };
    for (const sCase& c : cases) {
        std::vector<double> values;
        for (std::size_t i = 0; i < c.atoms.size(); ++i)
            values.push_back(double(1 << i));
        std::vector<cResidueAtom> atoms = namedAtoms(c.atoms, values);
        // The type is RT_AMINO_ACID even for the nucleotide row, so the expected split of areas
        // has to come from the atom names and not from the residue type.
        cChainResidue residue("ALA", "1", atoms.data(), static_cast<unsigned>(atoms.size()), RT_AMINO_ACID);
        residue.setAsa();
        // The sum of n powers of two is 2^n - 1, for example 63 for six atoms. A missed or doubled
        // atom would change it.
        EXPECT_EQ(residue.asaTotal, (1 << c.atoms.size()) - 1) << c.name;
        EXPECT_EQ(residue.asaSideChain, c.sideChain) << c.name;
        EXPECT_EQ(residue.asaBackbone, c.backbone) << c.name;
        EXPECT_EQ(residue.asaPolar, c.polar) << c.name;
        EXPECT_EQ(residue.asaNonPolar, c.nonPolar) << c.name;
    }
}

TEST(ResidueAttributes, RelativeAreasAndHydrophobicity)
{
    // These areas add up to 100, all of it backbone, with N and O giving 50 polar and CA and C
    // giving 50 non-polar.
    std::vector<cResidueAtom> atoms = namedAtoms({ "N", "CA", "C", "O" }, { 10, 20, 30, 40 });
    cChainResidue glycine("GLY", "1", atoms.data(), 4, RT_AMINO_ACID);
    // The relative areas are worked out from the absolute ones, so this has to run before
    // setRelativeAsa.
    glycine.setAsa();
    tStandardAsaTable table;
    table["GLY"] = { 200, 0, 100, 50, 100 };
    glycine.setRelativeAsa(table);
    // Relative areas are percentages of the standard area: 100 of 200 gives 50.
    EXPECT_EQ(glycine.relativeAsaTotal, 50);
    // The standard side chain area is 0 here, and the result must be 0 rather than the outcome of
    // a division by zero.
    EXPECT_EQ(glycine.relativeAsaSideChain, 0);
    EXPECT_EQ(glycine.relativeAsaBackbone, 100);
    EXPECT_EQ(glycine.relativeAsaPolar, 100);
    EXPECT_EQ(glycine.relativeAsaNonPolar, 50);

    // This residue has real areas but no entry in the table or in the scale, so its relative areas
    // must keep the -1 of an unset field.
    cChainResidue unknown("XYZ", "2", atoms.data(), 4, RT_UNDEFINED);
    unknown.setAsa();
    unknown.setRelativeAsa(table);
    EXPECT_EQ(unknown.relativeAsaTotal, -1);
    EXPECT_EQ(unknown.relativeAsaNonPolar, -1);

    const tHydrophobicityTable scale = { { "GLY", -0.4 } };
    glycine.setHydrophobicity(scale);
    unknown.setHydrophobicity(scale);
    EXPECT_EQ(glycine.hydrophobicity, -0.4);
    EXPECT_TRUE(glycine.hasHydrophobicity);
    // Without a scale entry the value stays at -1 and the flag stays false; a reader of the value
    // has to look at the flag first.
    EXPECT_EQ(unknown.hydrophobicity, -1);
    EXPECT_FALSE(unknown.hasHydrophobicity);
}

TEST(ResidueAttributes, IndexStatistics)
{
    struct sCase {
        const char* name;
        std::vector<std::string> atoms;
        std::vector<double> values;
        eResidueType type;
        // The values expected to enter the side chain statistics; an empty list means that no atom
        // does.
        std::vector<double> sideChain;
    };
    // In the OXT row the 100 counts for the maximum and the overall average, 117 / 6 = 19.5, but
    // the side chain average is 7 from CB alone. In the nucleotide row 5 and 9 remain, with
    // average 7 and deviation 2.
    const sCase cases[] = {
        { "glycine has no side chain", { "N", "CA", "C", "O" }, { 1, 2, 3, 4 }, RT_AMINO_ACID, {} },
        { "terminal OXT is left out of the side chain", { "N", "CA", "C", "O", "CB", "OXT" }, { 1, 2, 3, 4, 7, 100 },
            RT_AMINO_ACID, { 7 } },
        { "nucleotide: three backbone positions", { "P", "O1P", "O2P", "O5'", "C5'" }, { 1, 2, 3, 5, 9 },
            RT_NUCLEIC_ACID, { 5, 9 } },
        { "all equal", { "N", "CA", "C", "O", "CB" }, { 3, 3, 3, 3, 3 }, RT_AMINO_ACID, { 3 } },
    };
    for (const sCase& c : cases) {
        std::vector<cResidueAtom> atoms = namedAtoms(c.atoms, c.values);
        // The type matters here, as it decides which leading atoms are backbone: four for an amino
        // acid, three for a nucleic acid.
        cChainResidue residue("RES", "1", atoms.data(), static_cast<unsigned>(atoms.size()), c.type);
        residue.setDepthIndex();
        residue.setProtrusionIndex();
        double sum = 0;
        for (double v : c.values)
            sum += v;
        EXPECT_EQ(residue.depthIndexMax, *std::max_element(c.values.begin(), c.values.end())) << c.name;
        EXPECT_EQ(residue.depthIndexMin, *std::min_element(c.values.begin(), c.values.end())) << c.name;
        EXPECT_DOUBLE_EQ(residue.depthIndexAverage, sum / c.values.size()) << c.name;
        EXPECT_DOUBLE_EQ(residue.depthIndexAverageDeviation, populationDeviation(c.values)) << c.name;
        double sideSum = 0;
        for (double v : c.sideChain)
            sideSum += v;
        // A residue with atoms but no side chain reports 0 for the average and the deviation, not
        // -1. The guard also keeps the expected value from becoming 0 / 0.
        const double sideAverage = c.sideChain.empty() ? 0 : sideSum / c.sideChain.size();
        const double sideDeviation = c.sideChain.empty() ? 0 : populationDeviation(c.sideChain);
        EXPECT_DOUBLE_EQ(residue.depthIndexSideChainAverage, sideAverage) << c.name;
        EXPECT_DOUBLE_EQ(residue.depthIndexSideChainAverageDeviation, sideDeviation) << c.name;
        EXPECT_DOUBLE_EQ(residue.protrusionIndexSideChainAverage, sideAverage) << c.name;
        EXPECT_DOUBLE_EQ(residue.protrusionIndexAverageDeviation, populationDeviation(c.values)) << c.name;
    }

    // With no atoms at all there is nothing to average, so the setter leaves the -1 in place.
    cChainResidue empty;
    empty.setDepthIndex();
    EXPECT_EQ(empty.depthIndexAverage, -1);
}

namespace {

// Two chains, each with one alanine-like residue and one residue of unknown kind, close enough
// that the chains cover each other.
const char* twoChainEntry = R"(ATOM      1  N   ALA A   1       0.000   0.000   0.000  1.00  0.00           N
ATOM      2  CA  ALA A   1       1.450   0.000   0.000  1.00  0.00           C
ATOM      3  C   ALA A   1       2.000   1.400   0.000  1.00  0.00           C
ATOM      4  O   ALA A   1       1.300   2.400   0.000  1.00  0.00           O
ATOM      5  CB  ALA A   1       2.000  -0.800   1.200  1.00  0.00           C
ATOM      6  C1  UNK A   2       3.300   1.500   0.000  1.00  0.00           C
ATOM      7  N   ALA B   1       0.000   0.000   3.800  1.00  0.00           N
ATOM      8  CA  ALA B   1       1.450   0.000   3.800  1.00  0.00           C
ATOM      9  C   ALA B   1       2.000   1.400   3.800  1.00  0.00           C
ATOM     10  O   ALA B   1       1.300   2.400   3.800  1.00  0.00           O
ATOM     11  CB  ALA B   1       2.000  -0.800   5.000  1.00  0.00           C
ATOM     12  C1  UNK B   2       3.300   1.500   3.800  1.00  0.00           C
END
)";

// Loads the entry into residues 0 and 1 (ALA and UNK of chain A) and 2 and 3 (the same for chain
// B); the tests rely on these indices. Chain B is chain A moved by 3.8 along z. The checks are
// EXPECT because a fatal ASSERT cannot be used in a function that returns a value, so a failed
// load does not stop the caller.
std::unique_ptr<cPdbPeptide> twoChains()
{
    std::istringstream input(twoChainEntry);
    auto structure = std::make_unique<cPdbPeptide>();
    std::set<std::string> missing;
    EXPECT_EQ(structure->loadFromStream(input, fixtures::bundledRadii(), missing), 0u);
    EXPECT_EQ(structure->chains.size(), 2u);
    EXPECT_EQ(structure->residues.size(), 4u);
    return structure;
}

} // namespace

TEST(StructureAttributes, BoundAreasOfEveryResidueMakeTheTotals)
{
    auto structure = twoChains();
    structure->setAccessibleSurfaceArea({ .probeRadius = 1.4, .sliceThickness = 0.25 });
    // A residue of no known kind shields its neighbours, has its areas and counts in the totals:
    // the totals are those of every atom read.
    const cChainResidue& unknown = structure->residues[3];
    // Stops the test if index 3 is not the untyped residue of chain B. The reference points into
    // the structure, so the checks further down see what later setters write.
    ASSERT_EQ(unknown.residueName, "UNK");
    EXPECT_GT(unknown.asaTotal, 0);
    double atomSum = 0;
    for (const cResidueAtom& atom : structure->atoms)
        atomSum += atom.asa;
    // Adding the same areas in another order or grouping can round differently, hence the small
    // tolerance.
    EXPECT_NEAR(structure->asaTotal, atomSum, 1e-9);
    EXPECT_DOUBLE_EQ(structure->chains[0].asaTotal + structure->chains[1].asaTotal, structure->asaTotal);
    // An atom is either polar or non-polar, and either backbone or side chain, so both pairs must
    // add up to the same total.
    EXPECT_DOUBLE_EQ(structure->asaPolar + structure->asaNonPolar, structure->asaTotal);
    EXPECT_DOUBLE_EQ(structure->asaBackbone + structure->asaSideChain, structure->asaTotal);

    structure->setDepthIndex();
    structure->setProtrusionIndex(10, 20.1);
    // A depth of 0 is a valid result, so the check only has to tell it from the -1 of an unset
    // field.
    EXPECT_GE(unknown.depthIndexAverage, 0);
    EXPECT_GT(unknown.protrusionIndexMax, 0);

    // Standard areas and the scale serve only residues of a standard kind, even where the
    // tables have the name.
    tStandardAsaTable table;
    // A standard total of 100 makes the percentage equal to the area itself, which the comparison
    // for residue 0 below relies on.
    table["ALA"] = { 100, 50, 50, 50, 50 };
    table["UNK"] = { 100, 50, 50, 50, 50 };
    structure->setRelativeAccessibleSurfaceArea(table);
    structure->setHydrophobicity({ { "ALA", 1.8 }, { "UNK", 9 } });
    EXPECT_EQ(unknown.relativeAsaTotal, -1);
    EXPECT_EQ(unknown.hydrophobicity, -1);
    EXPECT_FALSE(unknown.hasHydrophobicity);
    EXPECT_DOUBLE_EQ(structure->residues[0].relativeAsaTotal, structure->residues[0].asaTotal);
    EXPECT_EQ(structure->residues[2].hydrophobicity, 1.8);
}

TEST(StructureAttributes, UnboundChainsExposeMoreThanTheComplex)
{
    auto structure = twoChains();
    structure->setAccessibleSurfaceArea({ .probeRadius = 1.4, .sliceThickness = 0.25 });
    // Both bound totals are saved as plain numbers, because the unbound run writes its results
    // into the same fields.
    const double bound = structure->asaTotal;
    const double boundChainA = structure->chains[0].asaTotal;
    structure->setAccessibleSurfaceAreaUnbound({ .probeRadius = 1.4, .sliceThickness = 0.25 });
    // Without chain B beside it, chain A loses the shielding of its neighbour and exposes more
    // surface.
    EXPECT_GT(structure->chains[0].asaTotal, boundChainA);
    EXPECT_DOUBLE_EQ(structure->asaTotal, structure->chains[0].asaTotal + structure->chains[1].asaTotal);
    // The chain-by-chain mode computes untyped residues too and counts them in the sums.
    EXPECT_GT(structure->residues[1].asaTotal, 0);
    EXPECT_GT(structure->asaTotal, bound);

    // A chain alone gives the same atom areas as a structure holding only that chain.
    const std::string entry(twoChainEntry);
    // The text is cut just before atom 7, which leaves the six atoms of chain A and no END record.
    std::istringstream chainA(entry.substr(0, entry.find("ATOM      7")));
    cPdbPeptide alone;
    std::set<std::string> missing;
    ASSERT_EQ(alone.loadFromStream(chainA, fixtures::bundledRadii(), missing), 0u);
    // Fatal, because the loop below indexes six atoms without checking.
    ASSERT_EQ(alone.atoms.size(), 6u);
    alone.setAccessibleSurfaceArea({ .probeRadius = 1.4, .sliceThickness = 0.25 });
    // Atoms 0 to 5 are those of chain A in both structures. The comparison is exact, so the
    // chain-by-chain run has to do the same arithmetic in the same order as a run on the chain
    // alone.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(alone.atoms[i].asa, structure->atoms[i].asa) << i;

    // The indices can also be set for one chain. Residue 1, the untyped one of chain A, must be
    // filled here as well.
    structure->chains[0].setDepthIndex();
    structure->chains[0].setProtrusionIndex(10, 20.1);
    EXPECT_GE(structure->residues[1].depthIndexMax, 0);
    EXPECT_GT(structure->residues[1].protrusionIndexMax, 0);
}

TEST(StructureAttributes, EmptyStructureIsANoOp)
{
    // This structure was never loaded, so each call has to cope with having no atoms, residues or
    // chains.
    cPdbPeptide empty;
    empty.setAccessibleSurfaceArea({ .probeRadius = 1.4, .sliceThickness = 0.25 });
    empty.setAccessibleSurfaceAreaUnbound({ .probeRadius = 1.4, .sliceThickness = 0.25 });
    empty.setDepthIndex();
    empty.setProtrusionIndex(10, 20);
    EXPECT_EQ(empty.asaTotal, 0);

    // The second case does go through the loader but finds no atom records, so the setters run on
    // a structure that was loaded and is still empty.
    std::istringstream noAtoms("HEADER    NOTHING\nEND\n");
    cPdbPeptide headerOnly;
    std::set<std::string> missing;
    headerOnly.loadFromStream(noAtoms, fixtures::bundledRadii(), missing);
    headerOnly.setAccessibleSurfaceArea({ .probeRadius = 1.4, .sliceThickness = 0.25 });
    headerOnly.setAccessibleSurfaceAreaUnbound({ .probeRadius = 1.4, .sliceThickness = 0.25 });
    headerOnly.setDepthIndex();
    headerOnly.setProtrusionIndex(10, 20);
    // The total is a plain 0, not the -1 that marks an unset residue field.
    EXPECT_EQ(headerOnly.asaTotal, 0);
}
