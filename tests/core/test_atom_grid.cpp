// SPDX-License-Identifier: GPL-3.0-or-later
#include "atom_grid.h"
#include "structure_fixtures.h"
#include "surface_slicing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using fixtures::atomAt;

namespace {

// n^3 atoms on a cubic lattice spanning 10 A.
std::vector<cResidueAtom> latticeBox(int perAxis)
{
    std::vector<cResidueAtom> atoms;
    const double step = 10.0 / (perAxis - 1);
    for (int i = 0; i < perAxis; ++i)
        for (int j = 0; j < perAxis; ++j)
            for (int k = 0; k < perAxis; ++k)
                atoms.push_back(atomAt(i * step, j * step, k * step));
    return atoms;
}

cAtomGrid gridOver(const std::vector<cResidueAtom>& atoms, int insertCount = -1)
{
    return cAtomGrid(atoms.data(), static_cast<unsigned>(atoms.size()), fixtures::maxCorner(atoms),
        fixtures::minCorner(atoms), insertCount);
}

std::vector<std::string> sortedIds(const cResidueAtom* atoms, unsigned count)
{
    std::vector<std::string> ids;
    for (unsigned i = 0; i < count; ++i)
        ids.push_back(atoms[i].atomId);
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

TEST(AtomGrid, CellSizeFollowsVolumePerAtom)
{
    struct sCase {
        const char* name;
        int perAxis;
        int cellSize;
        unsigned cells;
    };
    const sCase cases[] = {
        { "8 A^3 per atom gives cell size 2", 5, 2, 6 },
        { "1 A^3 per atom gives cell size 1", 10, 1, 11 },
    };
    for (const sCase& c : cases) {
        const std::vector<cResidueAtom> atoms = latticeBox(c.perAxis);
        const cAtomGrid grid = gridOver(atoms);
        EXPECT_EQ(grid.cellSize, c.cellSize) << c.name;
        EXPECT_EQ(grid.cellsX, c.cells) << c.name;
        EXPECT_EQ(grid.cellsY, c.cells) << c.name;
        EXPECT_EQ(grid.cellsZ, c.cells) << c.name;
        EXPECT_EQ(grid.cellCount, c.cells * c.cells * c.cells) << c.name;
        EXPECT_EQ(grid.offsetX, 0.0) << c.name;
    }
}

TEST(AtomGrid, CellIndexRunsZFastestAndKeepsTheUpperCorner)
{
    const std::vector<cResidueAtom> atoms = latticeBox(5);
    const cAtomGrid grid = gridOver(atoms);
    EXPECT_EQ(grid.getGridIndex(0, 0, 0), 0u);
    EXPECT_EQ(grid.getGridIndex(0, 0, 2), 1u);
    EXPECT_EQ(grid.getGridIndex(0, 2, 0), 6u);
    EXPECT_EQ(grid.getGridIndex(2, 0, 0), 36u);
    // The upper corner lands in the last cell of each axis, inside the array.
    EXPECT_EQ(grid.getGridIndex(10, 10, 10), (5u * 6 + 5) * 6 + 5);
    EXPECT_LT(grid.getGridIndex(10, 10, 10), grid.cellCount);
    // A point beyond the box is filed in the border cell rather than outside the array.
    EXPECT_EQ(grid.getGridIndex(1e6, -50, 10), (5u * 6 + 0) * 6 + 5);
}

TEST(AtomGrid, AtomsAtOnePointAreNeverNeighbours)
{
    std::vector<cResidueAtom> atoms(4, atomAt(3, 3, 3));
    const cAtomGrid grid = gridOver(atoms);
    EXPECT_EQ(grid.cellSize, 1);
    EXPECT_EQ(grid.cellCount, 1u);
    EXPECT_EQ(grid.storedAtomCount(), 4u);
    std::vector<cResidueAtom> neighbours(atoms.size());
    EXPECT_EQ(grid.getNeighboursInRangeByRadius(atoms[0], 100, 2, neighbours.data()), 0u);
    EXPECT_EQ(grid.getNeighboursInRangeByCenter(atoms[0], 100, neighbours.data()), 0u);
}

TEST(AtomGrid, InsertCountStoresOnlyTheFirstAtomsButSizesCellsByAll)
{
    const std::vector<cResidueAtom> atoms = latticeBox(5);
    const cAtomGrid grid = gridOver(atoms, 10);
    EXPECT_EQ(grid.cellSize, 2);
    EXPECT_EQ(grid.storedAtomCount(), 10u);
    std::vector<cResidueAtom> neighbours(atoms.size());
    EXPECT_EQ(grid.getNeighboursInRangeByCenter(atomAt(5, 5, 5), 100, neighbours.data()), 10u);
}

TEST(AtomGrid, QueryMissingTheBoxFindsNothingAndWritesNothing)
{
    const std::vector<cResidueAtom> atoms = latticeBox(5);
    const cAtomGrid grid = gridOver(atoms);
    std::vector<cResidueAtom> neighbours(1, atomAt(0, 0, 0, 1, "UNTOUCHED"));
    EXPECT_EQ(grid.getNeighboursInRangeByRadius(atomAt(-100, 5, 5), 1.4, 2, neighbours.data()), 0u);
    EXPECT_EQ(grid.getNeighboursInRangeByCenter(atomAt(-100, 5, 5), 3, neighbours.data()), 0u);
    EXPECT_EQ(grid.getNeighboursInRangeByCenter(atomAt(500, 500, 500), 3, neighbours.data()), 0u);
    EXPECT_EQ(neighbours[0].atomName, "UNTOUCHED");
}

TEST(AtomGrid, ZeroAtomsGiveAnEmptyGrid)
{
    const cAtomGrid grid(nullptr, 0, sPoint {}, sPoint {}, -1);
    EXPECT_EQ(grid.cellSize, 1);
    EXPECT_EQ(grid.storedAtomCount(), 0u);
    std::vector<unsigned> found;
    EXPECT_EQ(grid.getNeighbourIndicesByCenter(atomAt(0, 0, 0), 10, found), 0u);
}

// Both queries return exactly the atoms an exhaustive scan accepts within the searched cells:
// for the centre query, every atom in range; for the radius query, at least every atom whose
// expanded sphere overlaps the query's. A flat box (one extent zero) with far-apart atoms makes
// the grid merge cells and is checked the same way.
TEST(AtomGrid, QueriesAgreeWithExhaustiveScan)
{
    struct sCase {
        const char* name;
        double extentZ;
        double extentXY;
        unsigned count;
    };
    const sCase cases[] = {
        { "dense cube", 20, 20, 600 },
        { "flat sparse sheet", 0, 5000, 300 },
    };
    for (const sCase& c : cases) {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> xy(0, c.extentXY);
        std::uniform_real_distribution<double> z(0, c.extentZ);
        std::uniform_real_distribution<double> radius(1.2, 2.0);
        std::vector<cResidueAtom> atoms;
        for (unsigned i = 0; i < c.count; ++i) {
            atoms.push_back(cResidueAtom("C", std::to_string(i), xy(random), xy(random), z(random), radius(random)));
            if (i % 50 == 0)
                atoms.push_back(
                    cResidueAtom("C", std::to_string(i) + "b", atoms.back().x, atoms.back().y, atoms.back().z, 1.5));
        }
        const cAtomGrid grid = gridOver(atoms);
        std::vector<cResidueAtom> neighbours(atoms.size());
        const double range = c.extentXY > 100 ? 400 : 6;
        const double probe = 2.8;
        for (const cResidueAtom& query : atoms) {
            std::vector<std::string> inRange;
            std::vector<std::string> overlapping;
            for (const cResidueAtom& other : atoms) {
                if (query.isInRangeByCenter(other, range))
                    inRange.push_back(other.atomId);
                if (query.isInRangeByCenter(other, query.radius + other.radius + 2.8))
                    overlapping.push_back(other.atomId);
            }
            std::sort(inRange.begin(), inRange.end());
            std::sort(overlapping.begin(), overlapping.end());
            const unsigned found = grid.getNeighboursInRangeByCenter(query, range, neighbours.data());
            ASSERT_EQ(sortedIds(neighbours.data(), found), inRange) << c.name << " atom " << query.atomId;
            const unsigned candidates = grid.getNeighboursInRangeByRadius(query, probe, 2.0, neighbours.data());
            const std::vector<std::string> candidateIds = sortedIds(neighbours.data(), candidates);
            ASSERT_TRUE(std::includes(candidateIds.begin(), candidateIds.end(), overlapping.begin(), overlapping.end()))
                << c.name << " atom " << query.atomId;
            for (unsigned i = 0; i < candidates; ++i)
                ASSERT_TRUE(query.doesIntersect(neighbours[i], probe));
        }
    }
}

// The same for a grid that keeps positions only.
TEST(AtomGrid, IndexQueriesMatchCopyingQueries)
{
    const auto structure = fixtures::loadEntry("1ubq.pdb");
    const std::vector<cResidueAtom>& atoms = structure->atoms;
    const cAtomGrid grid = gridOver(atoms);
    const cAtomGrid positions(atoms.data(), static_cast<unsigned>(atoms.size()), fixtures::maxCorner(atoms),
        fixtures::minCorner(atoms), -1, cAtomGrid::eCopies::positions);
    ASSERT_EQ(positions.storedAtomCount(), atoms.size());
    std::vector<cResidueAtom> copies(atoms.size());
    std::vector<unsigned> indices;
    std::vector<unsigned> positionIndices;
    for (std::size_t i = 0; i < atoms.size(); i += 7) {
        const unsigned found = grid.getNeighboursInRangeByRadius(atoms[i], 2.8, 2.0, copies.data());
        ASSERT_EQ(grid.getNeighbourIndicesByRadius(atoms[i], 2.8, 2.0, indices), found);
        for (unsigned k = 0; k < found; ++k)
            ASSERT_EQ(copies[k].atomId, atoms[indices[k]].atomId);
        positions.getNeighbourIndicesByRadius(atoms[i], 2.8, 2.0, positionIndices);
        ASSERT_EQ(positionIndices, indices);
        const unsigned inRange = grid.getNeighboursInRangeByCenter(atoms[i], 10, copies.data());
        ASSERT_EQ(grid.countNeighboursInRangeByCenter(atoms[i], 10), inRange);
        ASSERT_EQ(positions.countNeighboursInRangeByCenter(atoms[i], 10), inRange);
        positions.getNeighbourIndicesByCenter(atoms[i], 10, positionIndices);
        ASSERT_EQ(positionIndices, (grid.getNeighbourIndicesByCenter(atoms[i], 10, indices), indices));
    }
}

// The radius query of the area computations runs with the slice kernel's instruction set; every
// kernel must return the same atoms in the same order as the plain loop: on real entries with cells
// of 4 and 8 A, with and without probe; on a flat sheet whose grid merges cells; with radii beyond
// the query's allowance, which the wider loops' cell bounds must not cut; on neighbours placed
// exactly at the reach, where the square of the distance cannot decide; and on a crowded cluster in
// a wide box, whose few cells hold hundreds of atoms each, so that a query reads rows of every
// length and more groups of entries than the wider loop holds at once.
TEST(AtomGrid, RadiusQueryIsTheSameForEveryKernel)
{
    const eSliceKernel previous = activeSliceKernel();
    std::vector<cResidueAtom> sheet;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> xy(0, 3000);
    for (unsigned i = 0; i < 400; ++i)
        sheet.push_back(atomAt(xy(random), xy(random), 0));
    const auto structure = fixtures::loadEntry("1tii.pdb");
    const auto small = fixtures::loadEntry("1ubq.pdb");
    // Every seventh atom three times as large: the query's cells are then too few for it.
    std::vector<cResidueAtom> large = small->atoms;
    for (std::size_t i = 0; i < large.size(); i += 7)
        large[i].radius = 5.5;
    // Spread apart, so that the cells are 8 A wide.
    std::vector<cResidueAtom> sparse = small->atoms;
    for (cResidueAtom& atom : sparse) {
        atom.x *= 1.6;
        atom.y *= 1.6;
        atom.z *= 1.6;
    }
    // Atoms of radius 1.6 at the reach of both probes, 1.6 + 1.6 + 2 * probe as the test adds it,
    // and one step of the last bit nearer and farther, along an axis from an atom at the origin.
    std::vector<cResidueAtom> touching;
    for (int i = 0; i < 24; ++i) {
        const double reach = (1.6 + 1.6) + 2 * (i % 2 ? 2.8 : 0.0);
        const double steps[3] = { reach, std::nextafter(reach, 0.0), std::nextafter(reach, 20.0) };
        const double y = 40.0 * i;
        touching.push_back(atomAt(0, y, 0));
        touching.push_back(atomAt(steps[i / 2 % 3], y, 0));
        touching.push_back(atomAt(0, y, -steps[i / 6 % 3]));
        // Far from the origin, where single precision rounds the coordinates by more than the
        // micrometre between these neighbours and the reach.
        const double base[3] = { 700.1234567 + 13 * i, 650.7654321, 600.5555 };
        const double distance = reach + (i % 3 - 1) * 1e-6;
        touching.push_back(atomAt(base[0], base[1], base[2]));
        touching.push_back(atomAt(base[0] + 0.6 * distance, base[1] + 0.8 * distance, base[2]));
    }
    std::vector<cResidueAtom> crowded;
    std::uniform_real_distribution<double> cluster(0, 12);
    for (unsigned i = 0; i < 1500; ++i)
        crowded.push_back(atomAt(cluster(random), cluster(random), cluster(random)));
    crowded.push_back(atomAt(300, 300, 300));
    for (const std::vector<cResidueAtom>* atoms : { &structure->atoms, &sheet, &large, &sparse, &touching, &crowded }) {
        const cAtomGrid grid(atoms->data(), static_cast<unsigned>(atoms->size()), fixtures::maxCorner(*atoms),
            fixtures::minCorner(*atoms), -1, cAtomGrid::eCopies::spheres);
        for (double probe : { 2.8, 0.0 }) {
            std::vector<std::vector<unsigned>> plain(atoms->size());
            ASSERT_TRUE(selectSliceKernel(eSliceKernel::plain));
            for (std::size_t i = 0; i < atoms->size(); ++i)
                grid.getNeighbourIndicesByRadius((*atoms)[i], probe, 2.0, plain[i]);
            for (eSliceKernel kernel :
                { eSliceKernel::plain, eSliceKernel::sse2, eSliceKernel::avx2, eSliceKernel::avx512 }) {
                if (!selectSliceKernel(kernel))
                    continue;
                std::vector<unsigned> found;
                std::vector<unsigned> sphereIndices;
                std::vector<sSliceSphere> spheres;
                for (std::size_t i = 0; i < atoms->size(); ++i) {
                    grid.getNeighbourIndicesByRadius((*atoms)[i], probe, 2.0, found);
                    ASSERT_EQ(found, plain[i]) << sliceKernelName(kernel) << " probe " << probe << " atom " << i;
                    // The sphere query hands out the same atoms, and their spheres.
                    const unsigned count
                        = grid.getNeighbourSpheresByRadius((*atoms)[i], probe, 2.0, sphereIndices, spheres);
                    ASSERT_EQ(std::vector<unsigned>(sphereIndices.begin(), sphereIndices.begin() + count), plain[i])
                        << sliceKernelName(kernel) << " probe " << probe << " atom " << i;
                    for (unsigned n = 0; n < count; ++n) {
                        const cResidueAtom& neighbour = (*atoms)[plain[i][n]];
                        ASSERT_EQ(spheres[n].x, neighbour.x);
                        ASSERT_EQ(spheres[n].z, neighbour.z);
                        ASSERT_EQ(spheres[n].radius, neighbour.radius);
                        ASSERT_EQ(spheres[n].zTop, neighbour.zTop);
                    }
                }
            }
        }
    }
    // Queries from points that are not finite, or far outside the box: the row bounds of the wider
    // loop must keep or drop the same cells as the plain loop's.
    const cAtomGrid grid(structure->atoms.data(), static_cast<unsigned>(structure->atoms.size()),
        fixtures::maxCorner(structure->atoms), fixtures::minCorner(structure->atoms), -1, cAtomGrid::eCopies::spheres);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const cResidueAtom& inside = structure->atoms[100];
    for (const cResidueAtom& query : { atomAt(nan, inside.y, inside.z), atomAt(inside.x, inf, inside.z),
             atomAt(inside.x, inside.y, -inf), atomAt(inside.x, inside.y, 1e12),
             atomAt(inside.x, inside.y, inside.z, nan), atomAt(inside.x, inside.y, inside.z, inf) }) {
        std::vector<unsigned> plain;
        ASSERT_TRUE(selectSliceKernel(eSliceKernel::plain));
        grid.getNeighbourIndicesByRadius(query, 2.8, 2.0, plain);
        for (eSliceKernel kernel : { eSliceKernel::avx2, eSliceKernel::avx512 }) {
            if (!selectSliceKernel(kernel))
                continue;
            std::vector<unsigned> found;
            grid.getNeighbourIndicesByRadius(query, 2.8, 2.0, found);
            EXPECT_EQ(found, plain) << sliceKernelName(kernel) << " query at " << query.x << " " << query.y << " "
                                    << query.z << " radius " << query.radius;
        }
    }
    selectSliceKernel(previous);
}

// A grid sorted on several threads is the grid sorted on one: every query hands out the same
// atoms in the same order, which the area sums depend on. Crowded cells (atoms drawn on a coarse
// lattice, some at the same point) show whether each cell keeps its most recent insertion first.
TEST(AtomGrid, SortedOnSeveralThreadsAsOnOne)
{
    std::mt19937 random(28);
    std::uniform_int_distribution<int> coordinate(0, 120);
    std::uniform_real_distribution<double> radius(1.0, 2.0);
    std::vector<cResidueAtom> atoms;
    for (int i = 0; i < 150000; ++i)
        atoms.push_back(
            atomAt(coordinate(random) * 0.5, coordinate(random) * 0.5, coordinate(random) * 0.25, radius(random)));
    const unsigned count = static_cast<unsigned>(atoms.size());
    const sPoint maxPoint = fixtures::maxCorner(atoms);
    const sPoint minPoint = fixtures::minCorner(atoms);
    for (cAtomGrid::eCopies copies : { cAtomGrid::eCopies::spheres, cAtomGrid::eCopies::whole }) {
        const cAtomGrid one(atoms.data(), count, maxPoint, minPoint, -1, copies, 1);
        const cAtomGrid many(atoms.data(), count, maxPoint, minPoint, -1, copies, 7);
        std::vector<unsigned> oneIndices, manyIndices;
        std::vector<sSliceSphere> oneSpheres, manySpheres;
        for (unsigned i = 0; i < count; i += 97) {
            ASSERT_EQ(one.getNeighbourIndicesByCenter(atoms[i], 3.0, oneIndices),
                many.getNeighbourIndicesByCenter(atoms[i], 3.0, manyIndices));
            ASSERT_EQ(oneIndices, manyIndices) << "atom " << i;
            ASSERT_EQ(
                one.countNeighboursInRangeByCenter(atoms[i], 6.0), many.countNeighboursInRangeByCenter(atoms[i], 6.0));
            if (copies != cAtomGrid::eCopies::spheres)
                continue;
            const unsigned n = one.getNeighbourSpheresByRadius(atoms[i], 2.8, 2.0, oneIndices, oneSpheres);
            ASSERT_EQ(n, many.getNeighbourSpheresByRadius(atoms[i], 2.8, 2.0, manyIndices, manySpheres));
            for (unsigned k = 0; k < n; ++k)
                ASSERT_TRUE(oneIndices[k] == manyIndices[k] && oneSpheres[k].x == manySpheres[k].x
                    && oneSpheres[k].zTop == manySpheres[k].zTop)
                    << "atom " << i << ", neighbour " << k;
        }
    }
}
