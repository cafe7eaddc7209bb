// SPDX-License-Identifier: GPL-3.0-or-later
#include "chain_residue.h"
#include "protein_chain.h"
#include "residue_atom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The fixed name and id mean that atoms built here differ only in centre and radius, the only
// inputs the geometry tests need.
cResidueAtom atomAt(double x, double y, double z, double radius = 1.5)
{
    return cResidueAtom("CA", "1", x, y, z, radius);
}

// A residue holds -1 in these fields until a setter fills them, so 0 stays free to mean a computed
// result. The values go through one loop, so a failure shows the wrong number but not the field it
// came from.
void expectNothingComputed(const cChainResidue& residue)
{
    const double values[] = { residue.asaTotal, residue.asaSideChain, residue.asaBackbone, residue.asaPolar,
        residue.asaNonPolar, residue.relativeAsaTotal, residue.relativeAsaSideChain, residue.relativeAsaBackbone,
        residue.relativeAsaPolar, residue.relativeAsaNonPolar, residue.protrusionIndexMax, residue.protrusionIndexMin,
        residue.protrusionIndexAverage, residue.protrusionIndexAverageDeviation,
        residue.protrusionIndexSideChainAverage, residue.protrusionIndexSideChainAverageDeviation,
        residue.depthIndexMax, residue.depthIndexMin, residue.depthIndexAverage, residue.depthIndexAverageDeviation,
        residue.depthIndexSideChainAverage, residue.depthIndexSideChainAverageDeviation };
    for (double value : values)
        EXPECT_EQ(value, -1);
    // A scale can hold negative values, so -1 alone cannot prove that hydrophobicity is unset; the
    // flag is checked with it for that reason.
    EXPECT_EQ(residue.hydrophobicity, -1);
    EXPECT_FALSE(residue.hasHydrophobicity);
    EXPECT_FALSE(residue.bindingStatus);
}

TEST(Records, ConstructedState)
{
    const cResidueAtom atom("CB", "17", 1.0, -1.0, 2.0, 1.8);
    EXPECT_EQ(atom.atomName, "CB");
    EXPECT_EQ(atom.atomId, "17");
    // The z extent is the centre plus or minus the radius: 2.0 + 1.8 = 3.8 and 2.0 - 1.8 = 0.2.
    // The second difference is not exactly 0.2 in binary, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(atom.zTop, 3.8);
    EXPECT_DOUBLE_EQ(atom.zBottom, 0.2);
    // Atom results start at 0, unlike those of a residue, which start at -1.
    EXPECT_EQ(atom.asa, 0);
    EXPECT_EQ(atom.protrusionIndex, 0);
    EXPECT_EQ(atom.depthIndex, 0);
    EXPECT_EQ(atom.sliceCount, 0);
    EXPECT_EQ(atom.residue, nullptr);

    std::vector<cResidueAtom> atoms { atom };
    // The residue is given a pointer into the vector, so the vector has to outlive it and must not
    // reallocate meanwhile.
    const cChainResidue residue("SER", "52A", atoms.data(), 1, RT_AMINO_ACID);
    EXPECT_EQ(residue.residueName, "SER");
    EXPECT_EQ(residue.residueId, "52A");
    EXPECT_EQ(residue.atomCount, 1u);
    EXPECT_EQ(residue.residueType, RT_AMINO_ACID);
    expectNothingComputed(residue);
    expectNothingComputed(cChainResidue());
    EXPECT_EQ(cChainResidue().residueType, RT_UNDEFINED);
    EXPECT_EQ(cChainResidue().atoms, nullptr);

    const cProteinChain empty;
    EXPECT_EQ(empty.atomCount, 0u);
    EXPECT_EQ(empty.residues, nullptr);
    EXPECT_EQ(empty.maxPoint.x, 0);
    EXPECT_EQ(empty.minPoint.z, 0);
}

TEST(Records, CopiedResidueSharesItsAtoms)
{
    std::vector<cResidueAtom> atoms { atomAt(0, 0, 0), atomAt(1, 0, 0) };
    cChainResidue owner;
    // The back pointer and the slice count get values other than their defaults, so a copy that
    // reset them would fail below.
    atoms[1].residue = &owner;
    atoms[1].sliceCount = -1;
    const cResidueAtom atomCopy = atoms[1];
    EXPECT_EQ(atomCopy.residue, &owner);
    EXPECT_EQ(atomCopy.sliceCount, -1);

    cChainResidue residue("ALA", "1", atoms.data(), 2, RT_AMINO_ACID);
    residue.asaTotal = 5;
    // The copy takes the area by value but keeps the same atom pointer, so a later write to an
    // atom shows through both residues.
    const cChainResidue copy = residue;
    EXPECT_EQ(copy.atoms, atoms.data());
    EXPECT_EQ(copy.asaTotal, 5);
    atoms[0].asa = 42;
    EXPECT_EQ(copy.atoms[0].asa, 42);
    EXPECT_EQ(residue.atoms[0].asa, 42);
}

TEST(Records, ChainCornersOverItsAtomWindow)
{
    // The window holds (1, -2, 3) and (-1, 4, 0), which give the corners (1, 4, 3) and (-1, -2,
    // 0). Reading an outer atom would push a corner to 9 or -9, and counting the radius 5.0 would
    // raise the largest x to 6.
    std::vector<cResidueAtom> atoms { atomAt(9, 9, 9), atomAt(1, -2, 3, 5.0), atomAt(-1, 4, 0), atomAt(-9, -9, -9) };
    // The chain covers the middle two atoms only; radii play no part in the corners.
    const cProteinChain chain("1ABC", "B", nullptr, 0, atoms.data() + 1, 2);
    EXPECT_EQ(chain.pdbId, "1ABC");
    EXPECT_EQ(chain.chainId, "B");
    EXPECT_DOUBLE_EQ(chain.maxPoint.x, 1);
    EXPECT_DOUBLE_EQ(chain.maxPoint.y, 4);
    EXPECT_DOUBLE_EQ(chain.maxPoint.z, 3);
    EXPECT_DOUBLE_EQ(chain.minPoint.x, -1);
    EXPECT_DOUBLE_EQ(chain.minPoint.y, -2);
    EXPECT_DOUBLE_EQ(chain.minPoint.z, 0);
    EXPECT_EQ(chain.asaTotal, 0);

    // No atoms: nothing is read and the corners stay at the origin.
    const cProteinChain noAtoms("1ABC", "C", nullptr, 0, nullptr, 0);
    EXPECT_EQ(noAtoms.maxPoint.x, 0);
    EXPECT_EQ(noAtoms.minPoint.y, 0);
}

// Pair tests over residues of one atom each, at centre distance d.
TEST(Records, RangeTestsAtTheirBoundaries)
{
    struct sCase {
        const char* name;
        double distance;
        double radiusA;
        double radiusB;
        double range; // for isWithinRange
        double threshold; // for isWithinRangeFromRadius
        bool withinRange;
        bool withinRadius;
    };
    // This is the next double above 4.0, so the first two rows pin the limit as inclusive with
    // nothing in between.
    const double justOver = std::nextafter(4.0, 5.0);
    // The radius limit is the sum of both radii plus the threshold: 1.5 + 1.7 + 0.5 = 3.7 still
    // counts, while 3.71 does not. A zero distance fails both tests even at a range of 10.
    const sCase cases[] = {
        { "exactly at the distance", 4.0, 1.5, 1.5, 4.0, 0.0, true, false },
        { "just beyond the distance", justOver, 1.5, 1.5, 4.0, 1.0, false, false },
        { "touching spheres, threshold 0", 3.2, 1.5, 1.7, 1.0, 0.0, false, true },
        { "overlapping spheres", 2.0, 1.5, 1.7, 1.0, 0.0, false, true },
        { "radii plus threshold, at the limit", 3.7, 1.5, 1.7, 4.0, 0.5, true, true },
        { "radii plus threshold, beyond", 3.71, 1.5, 1.7, 4.0, 0.5, true, false },
        { "same centre never counts", 0.0, 1.5, 1.7, 10.0, 10.0, false, false },
    };
    for (const sCase& c : cases) {
        std::vector<cResidueAtom> first { atomAt(0, 0, 0, c.radiusA) };
        std::vector<cResidueAtom> second { atomAt(0, c.distance, 0, c.radiusB) };
        const cChainResidue a("ALA", "1", first.data(), 1, RT_AMINO_ACID);
        const cChainResidue b("GLY", "2", second.data(), 1, RT_AMINO_ACID);
        EXPECT_EQ(a.isWithinRange(b, c.range), c.withinRange) << c.name;
        // The range test must give the same answer from either side.
        EXPECT_EQ(b.isWithinRange(a, c.range), c.withinRange) << c.name;
        EXPECT_EQ(a.isWithinRangeFromRadius(b, c.threshold), c.withinRadius) << c.name;
        EXPECT_EQ(first[0].isInRangeByCenter(second[0], c.range), c.withinRange) << c.name;
        // The margin given to the atom test counts once per sphere, so half the residue threshold
        // is passed: 1.5 + 0.25 + 1.7 + 0.25 = 3.7.
        EXPECT_EQ(first[0].doesIntersect(second[0], c.threshold * 0.5), c.withinRadius) << c.name;
    }
}

TEST(Records, ResidueAgainstItselfAndEmptyResidues)
{
    // One atom: only a zero distance pair, so never within range of itself.
    std::vector<cResidueAtom> single { atomAt(0, 0, 0) };
    const cChainResidue lone("ALA", "1", single.data(), 1, RT_AMINO_ACID);
    EXPECT_FALSE(lone.isWithinRange(lone, 100));
    EXPECT_FALSE(lone.isWithinRangeFromRadius(lone, 100));

    // Two distinct atoms give a non-zero pair within the residue.
    std::vector<cResidueAtom> pair { atomAt(0, 0, 0), atomAt(1.5, 0, 0) };
    const cChainResidue two("ALA", "1", pair.data(), 2, RT_AMINO_ACID);
    // The atoms lie exactly 1.5 apart, so 1.5 is within range. At 1.4 only the zero distances of
    // each atom to itself would fit, and those do not count.
    EXPECT_TRUE(two.isWithinRange(two, 1.5));
    EXPECT_FALSE(two.isWithinRange(two, 1.4));

    // With a count of 0 the null atom pointer is acceptable, and the answer is false whether the
    // empty residue is the caller or the argument.
    const cChainResidue none("GLY", "2", nullptr, 0, RT_AMINO_ACID);
    EXPECT_FALSE(none.isWithinRange(two, 100));
    EXPECT_FALSE(two.isWithinRangeFromRadius(none, 100));
}

} // namespace
