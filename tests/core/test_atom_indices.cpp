// SPDX-License-Identifier: GPL-3.0-or-later
#include "atom_space_calculations.h"
#include "structure_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using fixtures::atomAt;

namespace {

// Checks the depth and protrusion indices of atoms, first on small hand-placed sets with known
// answers, then on a real entry against a plain loop over all pairs. The helpers turn a vector
// into the pointer, count and options that the calculations take, and the results are written back
// into the same atoms. The depth index reads the atoms' surface areas, so these must be set before
// it runs.
void depthIndices(std::vector<cResidueAtom>& atoms, unsigned threads = 1)
{
    sComputeOptions options;
    options.threadCount = threads;
    calculateAtomDepthIndex(atoms.data(), static_cast<unsigned>(atoms.size()), options);
}

// The corners are taken from the atoms on each call, so the box fits the set passed in. The
// maximum goes before the minimum; both have the same type, so a swap would still compile.
void protrusionIndices(std::vector<cResidueAtom>& atoms, double sphereRadius, double atomVolume, unsigned threads = 1)
{
    sPoint maxPoint = fixtures::maxCorner(atoms);
    sPoint minPoint = fixtures::minCorner(atoms);
    sComputeOptions options;
    options.threadCount = threads;
    calculateAtomProtrusionIndex(
        atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint, sphereRadius, atomVolume, options);
}

cResidueAtom withArea(cResidueAtom atom, double asa)
{
    atom.asa = asa;
    return atom;
}

} // namespace

TEST(DepthIndex, DistanceToTheNearestExposedAtom)
{
    std::vector<cResidueAtom> atoms = {
        withArea(atomAt(0, 0, 0), 0), // buried
        withArea(atomAt(2.5, 0, 0), 1e-9), // exposed, however little
        withArea(atomAt(0, 2.9, 0), 12), // exposed, also within the r = 3 search
        withArea(atomAt(0, 0, 14.2), 0), // buried, far from everything
    };
    // None of these start values is a right answer, so an atom left unwritten fails below.
    atoms[0].depthIndex = atoms[3].depthIndex = -7;
    atoms[1].depthIndex = atoms[2].depthIndex = 5;
    depthIndices(atoms);
    EXPECT_EQ(atoms[0].depthIndex, 2.5);
    EXPECT_EQ(atoms[1].depthIndex, 0);
    EXPECT_EQ(atoms[2].depthIndex, 0);
    // The exposed atom at x = 2.5 is the nearer one: about 14.42 A away, against 14.49 A for the
    // one at y = 2.9.
    EXPECT_DOUBLE_EQ(atoms[3].depthIndex, std::sqrt(2.5 * 2.5 + 14.2 * 14.2));
}

// Without an exposed atom at a distance above 0 there is nothing to measure, so the depth index
// found after a run may be one set before it.
TEST(DepthIndex, NothingExposedOrOnlyAtTheSamePointKeepsTheValue)
{
    std::vector<cResidueAtom> allBuried = { withArea(atomAt(0, 0, 0), 0), withArea(atomAt(3, 0, 0), 0) };
    allBuried[0].depthIndex = 4.5;
    allBuried[1].depthIndex = -1;
    depthIndices(allBuried);
    EXPECT_EQ(allBuried[0].depthIndex, 4.5);
    EXPECT_EQ(allBuried[1].depthIndex, -1);

    // The only exposed atom sits at the buried atom's own centre: the search must end.
    std::vector<cResidueAtom> samePoint = { withArea(atomAt(1, 1, 1), 0), withArea(atomAt(1, 1, 1), 3) };
    samePoint[0].depthIndex = 8;
    depthIndices(samePoint);
    EXPECT_EQ(samePoint[0].depthIndex, 8);
    EXPECT_EQ(samePoint[1].depthIndex, 0);
}

TEST(ProtrusionIndex, FreeOverOccupiedVolumeWithinTheSphere)
{
    constexpr double sphereRadius = 10;
    constexpr double atomVolume = 20;
    // The sphere holds about 4188.79, so 100 neighbours of 20 leave 2188.79 free over 2000
    // occupied, about 1.094. 210 neighbours would take 4200; the occupied volume is capped at the
    // sphere, which gives 0 and not a negative index.
    const double sphereVolume = std::pow(sphereRadius, 3) * 4.1887902047863905;
    struct sCase {
        const char* name;
        int neighbours;
        double expected;
    };
    const sCase cases[] = {
        { "100 neighbours", 100, (sphereVolume - 100 * atomVolume) / (100 * atomVolume) },
        { "210 neighbours fill the sphere", 210, 0 },
        { "no neighbour: infinite", 0, std::numeric_limits<double>::infinity() },
    };
    for (const sCase& c : cases) {
        // The atom of interest at the origin, its neighbours on a ring 5 A away, and a far atom
        // beyond the sphere that must not count.
        std::vector<cResidueAtom> atoms = { atomAt(0, 0, 0) };
        // With no neighbours the loop is not entered, so the division by their number never sees
        // 0. The last of 210 atoms has z = 2.09 and is 5.42 A from the origin, still inside the
        // sphere.
        for (int i = 0; i < c.neighbours; ++i) {
            const double angle = 2 * M_PI * i / c.neighbours;
            atoms.push_back(atomAt(5 * std::cos(angle), 5 * std::sin(angle), 0.01 * i));
        }
        atoms.push_back(atomAt(0, 0, 10.5));
        protrusionIndices(atoms, sphereRadius, atomVolume);
        // The infinite case also shows that the atom does not count itself, as its own volume
        // would make the result finite.
        EXPECT_EQ(atoms[0].protrusionIndex, c.expected) << c.name;
    }
}

// Both indices against a plain computation of every atom against every atom on a real entry.
TEST(AtomIndices, MatchBruteForceOnRealEntry)
{
    auto structure = fixtures::loadEntry("1hpv.pdb");
    std::vector<cResidueAtom> atoms = structure->atoms;
    sPoint maxPoint = fixtures::maxCorner(atoms);
    sPoint minPoint = fixtures::minCorner(atoms);
    // The areas must exist before the first depth run, which tells buried from exposed atoms by
    // them.
    calculateAtomASA(atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint,
        { .probeRadius = 1.4, .sliceThickness = 0.25 });
    for (unsigned threads : { 1u, 2u, 7u }) {
        // A fresh copy for each thread count, so that no index from an earlier run can hide one
        // that was not written.
        std::vector<cResidueAtom> computed = atoms;
        depthIndices(computed, threads);
        protrusionIndices(computed, 10, 20.1, threads);
        const double sphereVolume = std::pow(10.0, 3) * 4.1887902047863905;
        int buried = 0;
        for (std::size_t i = 0; i < computed.size(); ++i) {
            double nearestExposed = 9999999.0;
            unsigned inSphere = 0;
            for (std::size_t j = 0; j < computed.size(); ++j) {
                const double dx = atoms[i].x - atoms[j].x;
                const double dy = atoms[i].y - atoms[j].y;
                const double dz = atoms[i].z - atoms[j].z;
                const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                // Leaves out the atom itself and any other atom at the very same point.
                if (d == 0)
                    continue;
                if (atoms[j].asa != 0)
                    nearestExposed = std::min(nearestExposed, d);
                // An atom at exactly 10 A counts as inside.
                if (d <= 10)
                    ++inSphere;
            }
            const double expectedDepth = atoms[i].asa != 0 ? 0 : nearestExposed;
            buried += atoms[i].asa == 0;
            ASSERT_EQ(computed[i].depthIndex, expectedDepth) << threads << " threads, atom " << i;
            // The cap takes effect from 209 neighbours: 209 * 20.1 = 4200.9 is more than the
            // sphere, 208 * 20.1 = 4180.8 is not. With no neighbour the division below gives
            // infinity.
            const double occupied = std::min(inSphere * 20.1, sphereVolume);
            ASSERT_EQ(computed[i].protrusionIndex, (sphereVolume - occupied) / occupied)
                << threads << " threads, atom " << i;
        }
        // Makes sure the entry has enough buried atoms for the depth comparison to test more than
        // zeros.
        EXPECT_GT(buried, 300);
    }
}
