// SPDX-License-Identifier: GPL-3.0-or-later
// The atom grid: atoms sorted by the cell of their centre, so that a neighbour query reads only
// the cells around the query atom.
#include "atom_grid.h"

#include "lane_compression.h"
#include "surface_slicing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// The radius query of the area computations runs four entries at a time with AVX2 when the slice
// kernel does, with the same operations in the same order as the plain loop.
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))                              \
    && !defined(ZELKON_SCALAR_SLICES)
#define ZELKON_WIDE_GRID 1
#include <immintrin.h>
#endif

namespace {

// Largest cell edge the doubling may reach; far beyond any box a PDB file can describe.
constexpr int maximumCellSizeA = 1 << 30;

// Storage cells allowed per stored atom before neighbouring cells are merged.
constexpr std::uint64_t storageCellsPerAtom = 16;
constexpr std::uint64_t minimumStorageCells = 4096;

unsigned cellsAlong(double extent, int cellSize)
{
    const double cells = std::ceil(extent / cellSize) + 1;
    if (!(cells < static_cast<double>(std::numeric_limits<unsigned>::max())))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(cells);
}

// floor(shifted / cellSize) as a cell coordinate, held inside [0, cells). The cell size is a
// power of two, so dividing by it is exact; the floor of a positive quotient is its integer part.
unsigned clampedCell(double shifted, int cellSize, unsigned cells)
{
    const double quotient = shifted / cellSize;
    if (!(quotient > 0))
        return 0;
    if (quotient >= static_cast<double>(cells))
        return cells - 1;
    return static_cast<unsigned>(quotient);
}

// First searched cell: the integer part of the quotient, 0 when it is negative.
unsigned firstSearchedCell(double quotient, unsigned cells)
{
    if (!(quotient > 0))
        return 0;
    if (quotient >= static_cast<double>(cells))
        return cells;
    return static_cast<unsigned>(quotient);
}

// End of the searched cells: the quotient rounded up, at most cells; a negative quotient gives
// either an empty range or the whole axis.
unsigned endSearchedCell(double quotient, unsigned cells, bool negativeMeansWholeAxis)
{
    const double cell = std::ceil(quotient);
    if (cell < 0)
        return negativeMeansWholeAxis ? cells : 0;
    if (!(cell < static_cast<double>(cells)))
        return cells;
    return static_cast<unsigned>(cell);
}

double centreDistance(double ax, double ay, double az, double bx, double by, double bz)
{
    const double dx = ax - bx;
    const double dy = ay - by;
    const double dz = az - bz;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

cAtomGrid::cAtomGrid(
    const cResidueAtom* atoms, unsigned atomCount, sPoint maxPoint, sPoint minPoint, int insertCount, eCopies copies)
    : offsetX(-minPoint.x)
    , offsetY(-minPoint.y)
    , offsetZ(-minPoint.z)
{
    const double extentX = std::fabs(maxPoint.x - minPoint.x);
    const double extentY = std::fabs(maxPoint.y - minPoint.y);
    const double extentZ = std::fabs(maxPoint.z - minPoint.z);
    if (atomCount > 0) {
        // The smallest power of two whose cube holds the box volume per atom: about one atom
        // per cell.
        const double volumePerAtom = extentX * extentY * extentZ / atomCount;
        while (volumePerAtom > static_cast<double>(cellSize) * cellSize * cellSize && cellSize < maximumCellSizeA)
            cellSize *= 2;
        cellsX = cellsAlong(extentX, cellSize);
        cellsY = cellsAlong(extentY, cellSize);
        cellsZ = cellsAlong(extentZ, cellSize);
    } else {
        cellsX = cellsY = cellsZ = 1;
    }
    const std::uint64_t fullCount = std::uint64_t(cellsX) * cellsY * cellsZ;
    cellCount = static_cast<unsigned>(std::min<std::uint64_t>(fullCount, std::numeric_limits<unsigned>::max()));

    const unsigned storedCount = insertCount < 0 ? atomCount : std::min<unsigned>(unsigned(insertCount), atomCount);
    const std::uint64_t storageLimit = std::max(minimumStorageCells, storageCellsPerAtom * storedCount);
    auto storageAlong = [this](unsigned cells) { return ((cells - 1) >> storageShift) + 1; };
    while (std::uint64_t(storageAlong(cellsX)) * storageAlong(cellsY) * storageAlong(cellsZ) > storageLimit)
        ++storageShift;
    storageX = storageAlong(cellsX);
    storageY = storageAlong(cellsY);
    storageZ = storageAlong(cellsZ);

    if (copies == eCopies::whole)
        storedAtoms.assign(atoms, atoms + storedCount);
    sortIntoCells(atoms, storedCount);
}

cAtomGrid::~cAtomGrid() = default;

void cAtomGrid::cellOf(const cResidueAtom& atom, unsigned& cellX, unsigned& cellY, unsigned& cellZ) const
{
    cellX = clampedCell(atom.x + offsetX, cellSize, cellsX);
    cellY = clampedCell(atom.y + offsetY, cellSize, cellsY);
    cellZ = clampedCell(atom.z + offsetZ, cellSize, cellsZ);
}

unsigned cAtomGrid::getGridIndex(double x, double y, double z) const
{
    const unsigned ix = clampedCell(x, cellSize, cellsX);
    const unsigned iy = clampedCell(y, cellSize, cellsY);
    const unsigned iz = clampedCell(z, cellSize, cellsZ);
    return (ix * cellsY + iy) * cellsZ + iz;
}

void cAtomGrid::insertAtom(const cResidueAtom& atom)
{
    storedAtoms.push_back(atom);
    sortIntoCells(storedAtoms.data(), static_cast<unsigned>(storedAtoms.size()));
}

void cAtomGrid::sortIntoCells(const cResidueAtom* atoms, unsigned count)
{
    const std::size_t storageCount = std::size_t(storageX) * storageY * storageZ;
    cellStart.assign(storageCount + 1, 0);
    struct sCell {
        unsigned x;
        unsigned y;
        unsigned z;
        unsigned storage;
    };
    std::vector<sCell> cells(count);
    for (unsigned i = 0; i < count; ++i) {
        sCell& cell = cells[i];
        cellOf(atoms[i], cell.x, cell.y, cell.z);
        cell.storage
            = ((cell.x >> storageShift) * storageY + (cell.y >> storageShift)) * storageZ + (cell.z >> storageShift);
        ++cellStart[cell.storage + 1];
    }
    for (std::size_t c = 0; c < storageCount; ++c)
        cellStart[c + 1] += cellStart[c];

    // Filling from the last insertion backwards puts the most recent first in every cell.
    entries.resize(count);
    std::vector<unsigned> fill(cellStart.begin(), cellStart.end() - 1);
    for (unsigned i = count; i-- > 0;) {
        const cResidueAtom& atom = atoms[i];
        const sCell& cell = cells[i];
        entries[fill[cell.storage]++] = { atom.x, atom.y, atom.z, atom.radius, cell.x, cell.y, cell.z, i };
    }
    entryX.resize(count);
    entryY.resize(count);
    entryZ.resize(count);
    entryRadius.resize(count);
    entryAtomIndex.resize(count);
    for (unsigned e = 0; e < count; ++e) {
        entryX[e] = entries[e].x;
        entryY[e] = entries[e].y;
        entryZ[e] = entries[e].z;
        entryRadius[e] = entries[e].radius;
        entryAtomIndex[e] = entries[e].atomIndex;
    }
}

template <class Accept, class Visit, class Prepare>
void cAtomGrid::visitRange(const sCellRange& range, Accept&& accept, Visit&& visit, Prepare&& prepareRow) const
{
    for (int axis = 0; axis < 3; ++axis) {
        if (range.first[axis] >= range.end[axis])
            return;
    }
    unsigned storageFirst[3];
    unsigned storageEnd[3];
    for (int axis = 0; axis < 3; ++axis) {
        storageFirst[axis] = range.first[axis] >> storageShift;
        storageEnd[axis] = ((range.end[axis] - 1) >> storageShift) + 1;
    }
    // A storage cell that spans several cells may hold atoms outside the searched cells.
    const bool filterCells = storageShift > 0;
    for (unsigned sx = storageFirst[0]; sx < storageEnd[0]; ++sx) {
        for (unsigned sy = storageFirst[1]; sy < storageEnd[1]; ++sy) {
            const unsigned rowStart = (sx * storageY + sy) * storageZ;
            // The cells of one (x, y) column are contiguous.
            const unsigned begin = cellStart[rowStart + storageFirst[2]];
            const unsigned end = cellStart[rowStart + storageEnd[2]];
            prepareRow(end - begin);
            // Decided without branching: about a third of the entries visited are taken.
            for (unsigned e = begin; e < end; ++e) {
                const sEntry& entry = entries[e];
                const bool inCells = !filterCells
                    || ((entry.cellX >= range.first[0]) & (entry.cellX < range.end[0]) & (entry.cellY >= range.first[1])
                        & (entry.cellY < range.end[1]) & (entry.cellZ >= range.first[2])
                        & (entry.cellZ < range.end[2]));
                visit(entry.atomIndex, inCells & accept(entry));
            }
        }
    }
}

template <class Accept>
unsigned cAtomGrid::collectIndices(const sCellRange& range, Accept&& accept, std::vector<unsigned>& indices) const
{
    // Every visited index is written and only the taken ones advance; the buffer grows a row at
    // a time and ends with exactly the taken ones.
    unsigned found = 0;
    visitRange(
        range, accept,
        [&](unsigned index, bool take) {
            indices[found] = index;
            found += take;
        },
        [&](unsigned rowLength) {
            if (indices.size() < found + rowLength)
                indices.resize(found + rowLength);
        });
    indices.resize(found);
    return found;
}

unsigned cAtomGrid::getNeighbourIndicesByRadius(
    const cResidueAtom& atom, double probeRadius, double maxAtomRadius, std::vector<unsigned>& indices) const
{
    const double margin = probeRadius + 2 * maxAtomRadius + 1;
    const double shifted[3] = { atom.x + offsetX, atom.y + offsetY, atom.z + offsetZ };
    const unsigned cells[3] = { cellsX, cellsY, cellsZ };
    sCellRange range;
    for (int axis = 0; axis < 3; ++axis) {
        range.first[axis] = firstSearchedCell((shifted[axis] - margin) / cellSize, cells[axis]);
        range.end[axis] = endSearchedCell((shifted[axis] + margin) / cellSize, cells[axis], false);
    }
#if defined(ZELKON_WIDE_GRID)
    const eSliceKernel kernel = activeSliceKernel();
    if (storageShift == 0 && (kernel == eSliceKernel::avx2 || kernel == eSliceKernel::avx512))
        return collectByRadiusAvx2(range, atom, probeRadius, indices);
#endif
    // The same test as cResidueAtom::doesIntersect, on the compact copies.
    return collectIndices(
        range,
        [&](const sEntry& entry) {
            const double d = centreDistance(atom.x, atom.y, atom.z, entry.x, entry.y, entry.z);
            return (d <= atom.radius + entry.radius + 2 * probeRadius) & (d != 0);
        },
        indices);
}

#if defined(ZELKON_WIDE_GRID)
__attribute__((target("avx2"))) unsigned cAtomGrid::collectByRadiusAvx2(
    const sCellRange& range, const cResidueAtom& atom, double probeRadius, std::vector<unsigned>& indices) const
{
    using lane_compression::laneCompression;
    using lane_compression::laneCountOf;
    unsigned found = 0;
    for (int axis = 0; axis < 3; ++axis) {
        if (range.first[axis] >= range.end[axis]) {
            indices.clear();
            return 0;
        }
    }
    const __m256d x = _mm256_set1_pd(atom.x);
    const __m256d y = _mm256_set1_pd(atom.y);
    const __m256d z = _mm256_set1_pd(atom.z);
    const __m256d radius = _mm256_set1_pd(atom.radius);
    const __m256d twoProbes = _mm256_set1_pd(2 * probeRadius);
    const __m256d zero = _mm256_setzero_pd();
    const double limitOffset = 2 * probeRadius;
    for (unsigned cx = range.first[0]; cx < range.end[0]; ++cx) {
        for (unsigned cy = range.first[1]; cy < range.end[1]; ++cy) {
            const unsigned rowStart = (cx * storageY + cy) * storageZ;
            const unsigned begin = cellStart[rowStart + range.first[2]];
            const unsigned end = cellStart[rowStart + range.end[2]];
            // Room for a whole group of four at the end.
            if (indices.size() < found + (end - begin) + 4)
                indices.resize(found + (end - begin) + 4);
            unsigned e = begin;
            for (; e + 4 <= end; e += 4) {
                const __m256d dx = _mm256_sub_pd(x, _mm256_loadu_pd(&entryX[e]));
                const __m256d dy = _mm256_sub_pd(y, _mm256_loadu_pd(&entryY[e]));
                const __m256d dz = _mm256_sub_pd(z, _mm256_loadu_pd(&entryZ[e]));
                const __m256d d = _mm256_sqrt_pd(
                    _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz)));
                const __m256d limit = _mm256_add_pd(_mm256_add_pd(radius, _mm256_loadu_pd(&entryRadius[e])), twoProbes);
                const unsigned take = static_cast<unsigned>(_mm256_movemask_pd(
                    _mm256_and_pd(_mm256_cmp_pd(d, limit, _CMP_LE_OQ), _mm256_cmp_pd(d, zero, _CMP_NEQ_UQ))));
                const __m128 lanes = _mm_loadu_ps(reinterpret_cast<const float*>(&entryAtomIndex[e]));
                const __m128i chosen = _mm_load_si128(reinterpret_cast<const __m128i*>(laneCompression.singles[take]));
                _mm_storeu_si128(
                    reinterpret_cast<__m128i*>(&indices[found]), _mm_castps_si128(_mm_permutevar_ps(lanes, chosen)));
                found += laneCountOf(take);
            }
            for (; e < end; ++e) {
                const double d = centreDistance(atom.x, atom.y, atom.z, entryX[e], entryY[e], entryZ[e]);
                indices[found] = entryAtomIndex[e];
                found += (d <= atom.radius + entryRadius[e] + limitOffset) & (d != 0);
            }
        }
    }
    indices.resize(found);
    return found;
}
#endif

unsigned cAtomGrid::getNeighbourIndicesByCenter(
    const cResidueAtom& atom, double range, std::vector<unsigned>& indices) const
{
    return collectIndices(
        centreRange(atom, range),
        [&](const sEntry& entry) {
            const double d = centreDistance(atom.x, atom.y, atom.z, entry.x, entry.y, entry.z);
            return (d <= range) & (d != 0);
        },
        indices);
}

unsigned cAtomGrid::countNeighboursInRangeByCenter(const cResidueAtom& atom, double range) const
{
    unsigned count = 0;
    visitRange(
        centreRange(atom, range),
        [&](const sEntry& entry) {
            const double d = centreDistance(atom.x, atom.y, atom.z, entry.x, entry.y, entry.z);
            return (d <= range) & (d != 0);
        },
        [&](unsigned, bool take) { count += take; }, [](unsigned) {});
    return count;
}

cAtomGrid::sCellRange cAtomGrid::centreRange(const cResidueAtom& atom, double range) const
{
    const double margin = range + 1;
    const double shifted[3] = { atom.x + offsetX, atom.y + offsetY, atom.z + offsetZ };
    const unsigned cells[3] = { cellsX, cellsY, cellsZ };
    sCellRange cellRange;
    for (int axis = 0; axis < 3; ++axis) {
        cellRange.first[axis] = firstSearchedCell((shifted[axis] - margin) / cellSize, cells[axis]);
        // A query far below the box searches the whole axis; the distance test rejects everything.
        cellRange.end[axis] = endSearchedCell((shifted[axis] + margin) / cellSize, cells[axis], true);
    }
    return cellRange;
}

unsigned cAtomGrid::getNeighboursInRangeByRadius(
    const cResidueAtom& atom, double probeRadius, double maxAtomRadius, cResidueAtom* neighbours) const
{
    std::vector<unsigned> indices;
    getNeighbourIndicesByRadius(atom, probeRadius, maxAtomRadius, indices);
    for (std::size_t i = 0; i < indices.size(); ++i)
        neighbours[i] = storedAtoms[indices[i]];
    return static_cast<unsigned>(indices.size());
}

unsigned cAtomGrid::getNeighboursInRangeByCenter(const cResidueAtom& atom, double range, cResidueAtom* neighbours) const
{
    std::vector<unsigned> indices;
    getNeighbourIndicesByCenter(atom, range, indices);
    for (std::size_t i = 0; i < indices.size(); ++i)
        neighbours[i] = storedAtoms[indices[i]];
    return static_cast<unsigned>(indices.size());
}

unsigned cAtomGrid::getNeighboursInRangeByCenter(
    const cResidueAtom& atom, double range, std::vector<cResidueAtom>& neighbours) const
{
    std::vector<unsigned> indices;
    getNeighbourIndicesByCenter(atom, range, indices);
    neighbours.clear();
    for (unsigned index : indices)
        neighbours.push_back(storedAtoms[index]);
    return static_cast<unsigned>(indices.size());
}
