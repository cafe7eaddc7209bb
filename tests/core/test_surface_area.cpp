// SPDX-License-Identifier: GPL-3.0-or-later
#include "atom_grid.h"
#include "atom_space_calculations.h"
#include "circles.h"
#include "structure_fixtures.h"
#include "surface_slicing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using fixtures::atomAt;

namespace {

constexpr double probe = 1.4;
constexpr double slice = 0.25;

void computeAreas(
    std::vector<cResidueAtom>& atoms, unsigned threads = 1, double probeRadius = probe, double sliceThickness = slice)
{
    sPoint maxPoint = fixtures::maxCorner(atoms);
    sPoint minPoint = fixtures::minCorner(atoms);
    sComputeOptions options;
    options.threadCount = threads;
    calculateAtomASA(atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint,
        { .probeRadius = probeRadius, .sliceThickness = sliceThickness }, options);
}

// The slice method written out plainly with the circle classes: every candidate of the grid's
// radius query becomes a circle in every plane that cuts it, with no shortcut. The fast path
// must give the same areas to the last bit.
double referenceArea(const cResidueAtom& atom, const std::vector<cResidueAtom>& candidates, double t, double p)
{
    cResidueAtom self = atom;
    self.sliceOnZ({ .probeRadius = p, .sliceThickness = t });
    const double expanded = atom.radius + p;
    double zc = (self.sliceCount - 1) / 2 * t + atom.z;
    double area = 0;
    for (int planes = self.sliceCount; planes > 0; --planes, zc -= t) {
        const double dz = std::fabs(zc - atom.z);
        if (dz == expanded)
            continue;
        const double rs = std::sqrt(expanded * expanded - dz * dz);
        if (!(rs >= 0.001))
            continue;
        const double ownRadius = static_cast<int>(rs * 1000) / 1000.0;
        std::vector<cCircle> circles;
        for (const cResidueAtom& other : candidates) {
            if (!(other.zBottom - p < zc && zc < other.zTop + p))
                continue;
            const double otherExpanded = other.radius + p;
            const double radicand = otherExpanded * otherExpanded - (zc - other.z) * (zc - other.z);
            if (radicand > 0)
                circles.emplace_back(other.x, other.y, std::sqrt(radicand));
        }
        cCircle own(atom.x, atom.y, ownRadius);
        const double freeLength = own.getFreeArcLength(circles.data(), static_cast<unsigned>(circles.size()));
        const double thickness = t / 2 + std::min(t / 2, std::fabs(expanded - dz));
        area += static_cast<int>(freeLength * expanded * thickness / ownRadius * 10000) / 10000.0;
    }
    return area;
}

} // namespace

TEST(SurfaceArea, IsolatedAtomGetsEveryPlaneWhole)
{
    // R = 3.0, t = 0.25: k = 12, planes at dz = 0 to 2.75, each a full slab.
    cResidueAtom atom = atomAt(0, 0, 0, 1.6);
    atom.sliceOnZ({ .probeRadius = probe, .sliceThickness = slice });
    EXPECT_EQ(atom.sliceCount, 23);
    std::vector<cResidueAtom> atoms = { atom };
    computeAreas(atoms);
    const double perPlane = std::floor(6.283 * 3.0 * 0.25 * 10000) / 10000;
    EXPECT_DOUBLE_EQ(atoms[0].asa, 23 * perPlane);
    EXPECT_NEAR(atoms[0].asa, 108.38, 0.01);
    EXPECT_EQ(atoms[0].sliceCount, 0);
}

TEST(SurfaceArea, SliceCountByRepeatedAddition)
{
    struct sCase {
        const char* name;
        double z;
        double radius;
        double probeRadius;
        double thickness;
        int sliceCount;
    };
    const sCase cases[] = {
        { "R 3.0 t 0.25", 0, 1.6, 1.4, 0.25, 23 },
        { "R 3.0 t 0.5", 7.5, 1.6, 1.4, 0.5, 11 },
        { "top just above z", 0, 0.05, 0, 0.25, 1 },
        { "no expanded sphere", 0, -1.5, 1.4, 0.25, -1 },
        { "zero thickness never reaches the top", 0, 1.6, 1.4, 0, -1 },
        { "thickness lost against z", 1e17, 1.6, 1.4, 0.25, -1 },
    };
    for (const sCase& c : cases) {
        cResidueAtom atom = atomAt(0, 0, c.z, c.radius);
        atom.sliceOnZ({ .probeRadius = c.probeRadius, .sliceThickness = c.thickness });
        EXPECT_EQ(atom.sliceCount, c.sliceCount) << c.name;
    }
}

TEST(SurfaceArea, ExpandedRadiusZeroLeavesTheAtomAlone)
{
    cResidueAtom atom = atomAt(0, 0, 0, 1.0);
    atom.asa = 42;
    atom.setFreeSurface(nullptr, 0, { .probeRadius = -1.0, .sliceThickness = slice });
    EXPECT_EQ(atom.asa, 42);
    EXPECT_EQ(atom.sliceCount, 0);
    // A negative expanded radius has no planes and no area.
    atom.setFreeSurface(nullptr, 0, { .probeRadius = -2.0, .sliceThickness = slice });
    EXPECT_EQ(atom.asa, 0);
    EXPECT_EQ(atom.sliceCount, -1);
}

TEST(SurfaceArea, PlanesAtThePoleAreSkipped)
{
    // With t = 0.5 and R = 1.0 the top plane lies at dz = R exactly: it adds nothing, so the atom
    // has the two full-slab planes at dz = 0.5 and the centre plane.
    cResidueAtom atom = atomAt(0, 0, 0, 0.6);
    atom.setFreeSurface(nullptr, 0, { .probeRadius = 0.4, .sliceThickness = 0.5 });
    EXPECT_EQ(atom.sliceCount, 0);
    const double rsOuter = std::floor(std::sqrt(1.0 - 0.25) * 1000) / 1000;
    const double centre = std::floor(6.283 * 1.0 * 1.0 * 0.5 * 10000) / 10000;
    const double outer = std::floor(6.283 * rsOuter * 1.0 * 0.5 / rsOuter * 10000) / 10000;
    EXPECT_DOUBLE_EQ(atom.asa, centre + 2 * outer);
}

TEST(SurfaceArea, IdenticalPositionsDoNotCoverEachOther)
{
    std::vector<cResidueAtom> atoms = { atomAt(1, 2, 3), atomAt(1, 2, 3) };
    computeAreas(atoms);
    const double isolated = 23 * (std::floor(6.283 * 3.0 * 0.25 * 10000) / 10000);
    EXPECT_DOUBLE_EQ(atoms[0].asa, isolated);
    EXPECT_DOUBLE_EQ(atoms[1].asa, isolated);
}

TEST(SurfaceArea, EnclosedAtomHasNoArea)
{
    // A small atom at the centre of a large one is enclosed in every plane.
    std::vector<cResidueAtom> atoms = { atomAt(0, 0, 0, 3.0), atomAt(0.1, 0, 0, 0.5) };
    computeAreas(atoms);
    EXPECT_EQ(atoms[1].asa, 0);
    EXPECT_GT(atoms[0].asa, 100);
}

TEST(SurfaceArea, TwoTouchingSpheresLoseTheirCapsSymmetrically)
{
    // Expanded spheres of 3 A whose centres are 3 A apart along x: each loses a cap of height 1.5,
    // 2 pi R h = 28.27 A^2 of its 113.1 A^2 (less the polar cap the slice layout misses).
    std::vector<cResidueAtom> atoms = { atomAt(0, 0, 0), atomAt(3, 0, 0) };
    computeAreas(atoms);
    const double isolated = 23 * (std::floor(6.283 * 3.0 * 0.25 * 10000) / 10000);
    EXPECT_DOUBLE_EQ(atoms[0].asa, atoms[1].asa);
    EXPECT_NEAR(isolated - atoms[0].asa, 2 * M_PI * 3.0 * 1.5, 0.6);
}

// A neighbour whose expanded sphere a plane only grazes at its pole covers nothing. Its stored
// top can round to just above the plane while the radicand of its circle is zero or slightly
// negative; a NaN circle radius used to count the whole plane as buried.
TEST(SurfaceArea, GrazedNeighbourPoleCoversNothing)
{
    const double noProbe = 0;
    cResidueAtom atom = atomAt(0, 0, 0, 3.0);
    cResidueAtom alone = atom;
    alone.setFreeSurface(nullptr, 0, { .probeRadius = noProbe, .sliceThickness = slice });

    const double plane = 1.0;
    for (const double beyond : { 0.0, 1e-13, 1e-15 }) {
        cResidueAtom neighbour("CA", "2", 0.5, 0, plane - 0.1 - beyond, 0.1);
        neighbour.zTop = plane + 1e-12;
        cResidueAtom grazed = atom;
        grazed.setFreeSurface(&neighbour, 1, { .probeRadius = noProbe, .sliceThickness = slice });
        EXPECT_DOUBLE_EQ(grazed.asa, alone.asa) << "pole " << beyond << " below the plane";
    }
}

// Real entries, one with several chains, and probes and slices other than the usual ones, where
// other planes are half covered; once with every kernel of the plane loop that this build and
// this processor offer.
void PrintTo(eSliceKernel kernel, std::ostream* out) { *out << sliceKernelName(kernel); }

class SurfaceAreaKernel : public testing::TestWithParam<eSliceKernel> {
protected:
    void SetUp() override
    {
        if (!selectSliceKernel(GetParam()))
            GTEST_SKIP() << "the " << sliceKernelName(GetParam())
                         << " kernel is not available in this build or on this processor";
    }
    void TearDown() override { selectSliceKernel(previous); }

    const eSliceKernel previous = activeSliceKernel();
};

INSTANTIATE_TEST_SUITE_P(EveryKernel, SurfaceAreaKernel,
    testing::Values(eSliceKernel::plain, eSliceKernel::sse2, eSliceKernel::avx2, eSliceKernel::avx512),
    [](const testing::TestParamInfo<eSliceKernel>& info) {
        std::string name = sliceKernelName(info.param);
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

// Every atom's area against referenceArea on the grid's candidates.
void expectPlainAreas(std::vector<cResidueAtom>& atoms, double probeRadius, double sliceThickness)
{
    computeAreas(atoms, 1, probeRadius, sliceThickness);
    const cAtomGrid grid(
        atoms.data(), static_cast<unsigned>(atoms.size()), fixtures::maxCorner(atoms), fixtures::minCorner(atoms), -1);
    std::vector<cResidueAtom> candidates(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const unsigned found = grid.getNeighboursInRangeByRadius(atoms[i], 2 * probeRadius, 2.0, candidates.data());
        const std::vector<cResidueAtom> list(candidates.begin(), candidates.begin() + found);
        ASSERT_EQ(atoms[i].asa, referenceArea(atoms[i], list, sliceThickness, probeRadius)) << "atom " << i;
    }
}

// Crowded planes, where most crossing arcs lie inside other arcs, before or after them in the
// list, and some cover each other: copies of a neighbour at the same place, neighbours nested in
// the same direction, and a few that leave gaps. Only arcs that the others cover may be left out.
TEST_P(SurfaceAreaKernel, ArcsInsideOtherArcsLeaveThePlainAreas)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (unsigned cluster = 0; cluster < 6; ++cluster) {
        SCOPED_TRACE("cluster " + std::to_string(cluster));
        std::vector<cResidueAtom> atoms = { atomAt(0, 0, 0, 1.7) };
        const unsigned directions = 5 + 3 * cluster;
        for (unsigned d = 0; d < directions; ++d) {
            const double phi = 2 * M_PI * unit(random);
            const double height = 3 * unit(random) - 1.5;
            const double distance = 2.5 + 2 * unit(random);
            // One to three neighbours nested along the direction, the first of them twice.
            for (unsigned nested = 0; nested <= d % 3; ++nested) {
                const double r = distance + 0.4 * nested;
                atoms.push_back(atomAt(r * std::cos(phi), r * std::sin(phi), height, 1.2 + 0.6 * unit(random)));
                if (nested == 0)
                    atoms.push_back(atoms.back());
            }
        }
        expectPlainAreas(atoms, probe, slice);
    }
}

TEST_P(SurfaceAreaKernel, MatchesPlainSliceMethodOnRealEntries)
{
    struct sCase {
        const char* entry;
        double probeRadius;
        double sliceThickness;
    };
    for (const sCase& c : { sCase { "1ubq.pdb", probe, slice }, sCase { "1tii.pdb", probe, slice },
             sCase { "1hpv.pdb", 0.0, 0.1 }, sCase { "1ubq.pdb", 3.0, 0.5 } }) {
        SCOPED_TRACE(std::string(c.entry) + " probe " + std::to_string(c.probeRadius));
        auto structure = fixtures::loadEntry(c.entry);
        std::vector<cResidueAtom> atoms = structure->atoms;
        expectPlainAreas(atoms, c.probeRadius, c.sliceThickness);
    }
}

TEST(SurfaceArea, SameAreasForEveryThreadCountOrderAndShift)
{
    auto structure = fixtures::loadEntry("1a0q.pdb");
    std::vector<cResidueAtom> sequential = structure->atoms;
    computeAreas(sequential, 1);
    for (unsigned threads : { 2u, 7u }) {
        std::vector<cResidueAtom> parallel = structure->atoms;
        computeAreas(parallel, threads);
        for (std::size_t i = 0; i < parallel.size(); ++i)
            ASSERT_EQ(parallel[i].asa, sequential[i].asa) << threads << " threads, atom " << i;
    }

    // Reversed order: the same area for every atom (neighbour order does not matter).
    std::vector<cResidueAtom> reversed(structure->atoms.rbegin(), structure->atoms.rend());
    computeAreas(reversed, 3);
    for (std::size_t i = 0; i < reversed.size(); ++i)
        ASSERT_EQ(reversed[reversed.size() - 1 - i].asa, sequential[i].asa) << "atom " << i;

    // Translation moves the planes relative to the atoms, so areas change slightly but not the
    // total beyond the slicing error.
    std::vector<cResidueAtom> shifted;
    for (const cResidueAtom& atom : structure->atoms)
        shifted.push_back(
            cResidueAtom(atom.atomName, atom.atomId, atom.x + 31.7, atom.y - 12.2, atom.z + 0.113, atom.radius));
    computeAreas(shifted, 0);
    double total = 0;
    double shiftedTotal = 0;
    for (std::size_t i = 0; i < shifted.size(); ++i) {
        total += sequential[i].asa;
        shiftedTotal += shifted[i].asa;
    }
    EXPECT_NEAR(shiftedTotal, total, total * 0.002);
}

TEST(SurfaceArea, CancelledComputationReturnsPromptly)
{
    auto structure = fixtures::loadEntry("1tii.pdb");
    std::vector<cResidueAtom> atoms = structure->atoms;
    for (cResidueAtom& atom : atoms)
        atom.asa = -5;
    sPoint maxPoint = fixtures::maxCorner(atoms);
    sPoint minPoint = fixtures::minCorner(atoms);
    sComputeOptions options;
    options.threadCount = 1;
    options.cancelRequested = [] { return true; };
    calculateAtomASA(atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint,
        { .probeRadius = probe, .sliceThickness = slice }, options);
    EXPECT_TRUE(std::all_of(atoms.begin(), atoms.end(), [](const cResidueAtom& a) { return a.asa == -5; }));
}

// Each chain alone, computed the plain way: every atom of the chain against its own chain, with
// the plain loops.
std::vector<cResidueAtom> chainsAlonePlainly(const cPdbPeptide& structure, double probeRadius, double sliceThickness)
{
    const eSliceKernel kernel = activeSliceKernel();
    selectSliceKernel(eSliceKernel::plain);
    cPdbPeptide copy(structure);
    for (cProteinChain& chain : copy.chains)
        calculateAtomASA(chain.atoms, chain.atomCount, chain.maxPoint, chain.minPoint,
            { .probeRadius = probeRadius, .sliceThickness = sliceThickness });
    selectSliceKernel(kernel);
    return copy.atoms;
}

// The chain-by-chain areas keep the complex's areas of atoms that see no other chain and, for the
// others, either recompute the planes that another chain reaches in the complex's pass or
// recompute the atoms afterwards. Every atom must equal its area with its chain computed alone,
// on every path and with every kernel, and the contact criterion by area change must agree.
TEST_P(SurfaceAreaKernel, ChainsAloneEqualPlainPerChainAreas)
{
    struct sCase {
        const char* entry;
        double probeRadius;
        double sliceThickness;
    };
    // 1ubq has one chain, which is the whole structure.
    for (const sCase& c :
        { sCase { "1hpv.pdb", probe, slice }, sCase { "1tii.pdb", probe, slice }, sCase { "1lcd.pdb", probe, slice },
            sCase { "1a0q.pdb", 0.0, 0.1 }, sCase { "1tii.pdb", 3.0, 0.5 }, sCase { "1ubq.pdb", 3.0, 0.5 } }) {
        SCOPED_TRACE(std::string(c.entry) + " probe " + std::to_string(c.probeRadius));
        const sSliceParameters slicing { .probeRadius = c.probeRadius, .sliceThickness = c.sliceThickness };
        auto structure = fixtures::loadEntry(c.entry);
        const std::vector<cResidueAtom> expected = chainsAlonePlainly(*structure, c.probeRadius, c.sliceThickness);

        struct sPath {
            const char* name;
            bool boundFirst;
            bool areasAloneKept;
        };
        for (const sPath& path : { sPath { "alone with the bound pass", true, true },
                 sPath { "marked atoms after the bound pass", true, false },
                 sPath { "without a bound pass", false, false } }) {
            SCOPED_TRACE(path.name);
            cPdbPeptide peptide(*structure);
            peptide.keepAreasAlone(path.areasAloneKept);
            std::vector<cResidueAtom> bound;
            if (path.boundFirst) {
                peptide.setAccessibleSurfaceArea(slicing);
                bound = peptide.atoms;
            }
            peptide.setAccessibleSurfaceAreaUnbound(slicing);
            std::size_t changed = 0;
            for (std::size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(peptide.atoms[i].asa, expected[i].asa) << "atom " << i;
                ASSERT_EQ(peptide.atoms[i].sliceCount, expected[i].sliceCount) << "atom " << i;
                changed += !bound.empty() && bound[i].asa != expected[i].asa;
            }
            // The entries with several chains have real interfaces, so the shortcut is exercised on
            // both sides.
            if (!bound.empty() && structure->chains.size() > 1) {
                EXPECT_GT(changed, 0u);
                EXPECT_LT(changed, expected.size());
            }
        }

        cPdbPeptide alone(*structure);
        std::copy(expected.begin(), expected.end(), alone.atoms.begin());
        for (cChainResidue& residue : alone.residues)
            residue.setAsa();
        for (const bool areasAloneKept : { true, false }) {
            SCOPED_TRACE(areasAloneKept ? "area change, alone with the bound pass" : "area change");
            cPdbPeptide halvik(*structure);
            halvik.keepAreasAlone(areasAloneKept);
            halvik.setAccessibleSurfaceArea(slicing);
            halvik.resolveHalvikContacts(1.0, slicing);
            for (std::size_t r = 0; r < alone.residues.size(); ++r) {
                const double change = std::fabs(alone.residues[r].asaTotal - halvik.residues[r].asaTotal);
                const bool known = halvik.residues[r].residueType != RT_UNDEFINED;
                EXPECT_EQ(halvik.residues[r].bindingStatus, change > 1.0 && known) << "residue " << r;
            }
        }
    }
}
