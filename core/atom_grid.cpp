// SPDX-License-Identifier: GPL-3.0-or-later
// The atom grid: atoms sorted by the cell of their centre, so that a neighbour query reads only
// the cells around the query atom.
#include "atom_grid.h"

#include "atom_parallel.h"
#include "lane_compression.h"
#include "page_prefault.h"
#include "surface_slicing.h"

#include <algorithm>
#include <atomic>
#include <climits>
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

// Padding of the entry arrays for the eight-entry loads, and its coordinates: any distance to it
// squares to infinity, in single precision too.
constexpr unsigned entryPadding = 7;
constexpr double farCoordinateA = 1e200;
constexpr float farShiftedA = 1e30f;
// Shifted coordinates up to this size keep eight bits or more below an angstrom in single
// precision, for the first test of the radius query.
constexpr double largestSinglePrecisionA = 1 << 20;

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

cAtomGrid::cAtomGrid(const cResidueAtom* atoms, unsigned atomCount, sPoint maxPoint, sPoint minPoint, int insertCount,
    eCopies copies, unsigned threads)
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
    keepsSpheres = copies == eCopies::spheres;
    sortIntoCells(atoms, storedCount, threads);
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

void cAtomGrid::sortIntoCells(const cResidueAtom* atoms, unsigned count, unsigned threads)
{
    // Small grids are not worth the threads.
    constexpr unsigned fewestAtomsPerPart = 1 << 15;
    const unsigned parts = std::max(1u, std::min(threads, count / fewestAtomsPerPart));
    const std::size_t storageCount = std::size_t(storageX) * storageY * storageZ;
    cellStart.assign(storageCount + 1, 0);
    // Only each atom's storage cell is kept while sorting; the entries' own cells are found again
    // from the positions below.
    std::vector<unsigned> storageOf(count);
    forEachPart(count, parts, [&](unsigned, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            unsigned cellX, cellY, cellZ;
            cellOf(atoms[i], cellX, cellY, cellZ);
            const unsigned storage
                = ((cellX >> storageShift) * storageY + (cellY >> storageShift)) * storageZ + (cellZ >> storageShift);
            storageOf[i] = storage;
            if (parts > 1)
                std::atomic_ref<unsigned>(cellStart[storage + 1]).fetch_add(1, std::memory_order_relaxed);
            else
                ++cellStart[storage + 1];
        }
    });
    for (std::size_t c = 0; c < storageCount; ++c)
        cellStart[c + 1] += cellStart[c];

    // The insertion positions in storage order. Filling from the last insertion backwards puts
    // the most recent first in every cell. On several threads the insertions of a cell arrive in
    // any order and are sorted back into it.
    entryAtomIndex.resize(count);
    {
        std::vector<unsigned> fill(cellStart.begin(), cellStart.end() - 1);
        if (parts <= 1) {
            for (unsigned i = count; i-- > 0;)
                entryAtomIndex[fill[storageOf[i]]++] = i;
        } else {
            forEachPart(count, parts, [&](unsigned, std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    const unsigned at
                        = std::atomic_ref<unsigned>(fill[storageOf[i]]).fetch_add(1, std::memory_order_relaxed);
                    entryAtomIndex[at] = unsigned(i);
                }
            });
            forEachPart(storageCount, parts, [&](unsigned, std::size_t begin, std::size_t end) {
                for (std::size_t c = begin; c < end; ++c) {
                    // A cell holds a few entries: insertion sort, most recent insertion first.
                    unsigned* first = entryAtomIndex.data() + cellStart[c];
                    unsigned* last = entryAtomIndex.data() + cellStart[c + 1];
                    for (unsigned* next = first + 1; next < last; ++next) {
                        const unsigned moved = *next;
                        unsigned* place = next;
                        for (; place > first && place[-1] < moved; --place)
                            *place = place[-1];
                        *place = moved;
                    }
                }
            });
        }
    }
    std::vector<unsigned>().swap(storageOf);

    // A large grid's arrays are mapped on the threads first: zeroing them on this thread then
    // costs no page faults.
    if (parts > 1) {
        const std::size_t padded = std::size_t(count) + entryPadding;
        std::vector<sRoomToMap> rooms { reservedRoom(entryX, padded), reservedRoom(entryY, padded),
            reservedRoom(entryZ, padded), reservedRoom(entryRadius, padded), reservedRoom(singleX, padded),
            reservedRoom(singleY, padded), reservedRoom(singleZ, padded), reservedRoom(singleRadius, padded),
            reservedRoom(entryCellX, count), reservedRoom(entryCellY, count), reservedRoom(entryCellZ, count) };
        if (keepsSpheres)
            rooms.push_back(reservedRoom(entrySpheres, count));
        prefaultForWriting(rooms, parts);
    }
    // Entries of padding after the last, far from any atom, for the wider loads.
    entryX.resize(count + entryPadding);
    entryY.resize(count + entryPadding);
    entryZ.resize(count + entryPadding);
    entryRadius.resize(count + entryPadding);
    singleX.resize(count + entryPadding);
    singleY.resize(count + entryPadding);
    singleZ.resize(count + entryPadding);
    singleRadius.resize(count + entryPadding);
    entryCellX.resize(count);
    entryCellY.resize(count);
    entryCellZ.resize(count);
    for (unsigned e = count; e < count + entryPadding; ++e) {
        entryX[e] = entryY[e] = entryZ[e] = farCoordinateA;
        entryRadius[e] = 0;
        singleX[e] = singleY[e] = singleZ[e] = farShiftedA;
        singleRadius[e] = 0;
    }
    if (keepsSpheres)
        entrySpheres.resize(count);
    // Each part's largest shifted coordinate and radius range, combined in part order.
    struct sExtremes {
        double largestShifted = 0;
        // A radius that is not a number takes no part: no distance test passes with it.
        double largestRadius = -std::numeric_limits<double>::infinity();
        double smallestRadius = std::numeric_limits<double>::infinity();
    };
    std::vector<sExtremes> extremes(parts);
    forEachPart(count, parts, [&](unsigned part, std::size_t begin, std::size_t end) {
        sExtremes& found = extremes[part];
        for (std::size_t e = begin; e < end; ++e) {
            const cResidueAtom& atom = atoms[entryAtomIndex[e]];
            const sEntry entry { atom.x, atom.y, atom.z, atom.radius, 0, 0, 0, entryAtomIndex[e] };
            entryX[e] = entry.x;
            entryY[e] = entry.y;
            entryZ[e] = entry.z;
            entryRadius[e] = entry.radius;
            cellOf(atom, entryCellX[e], entryCellY[e], entryCellZ[e]);
            const double shifted[3] = { entry.x + offsetX, entry.y + offsetY, entry.z + offsetZ };
            singleX[e] = static_cast<float>(shifted[0]);
            singleY[e] = static_cast<float>(shifted[1]);
            singleZ[e] = static_cast<float>(shifted[2]);
            singleRadius[e] = static_cast<float>(entry.radius);
            // Not a number makes the bound not a number, and the single-precision test unused.
            for (double value : shifted)
                found.largestShifted = std::fabs(value) > found.largestShifted || std::isnan(value)
                    ? std::fabs(value)
                    : found.largestShifted;
            found.largestRadius = std::max(found.largestRadius, entry.radius);
            found.smallestRadius = std::min(found.smallestRadius, entry.radius);
            if (keepsSpheres) {
                entrySpheres[e] = { atom.x, atom.y, atom.z, atom.radius, atom.zBottom, atom.zTop };
            }
        }
    });
    sExtremes all;
    for (const sExtremes& found : extremes) {
        all.largestShifted = found.largestShifted > all.largestShifted || std::isnan(found.largestShifted)
            ? found.largestShifted
            : all.largestShifted;
        all.largestRadius = std::max(all.largestRadius, found.largestRadius);
        all.smallestRadius = std::min(all.smallestRadius, found.smallestRadius);
    }
    largestShifted = all.largestShifted;
    largestRadius = all.largestRadius;
    smallestRadius = all.smallestRadius;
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
                const sEntry entry = storedEntry(e);
                const bool inCells = !filterCells
                    || ((entry.cellX >= range.first[0]) & (entry.cellX < range.end[0]) & (entry.cellY >= range.first[1])
                        & (entry.cellY < range.end[1]) & (entry.cellZ >= range.first[2])
                        & (entry.cellZ < range.end[2]));
                visit(e, inCells & accept(entry));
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
        [&](unsigned e, bool take) {
            indices[found] = entryAtomIndex[e];
            found += take;
        },
        [&](unsigned rowLength) {
            if (indices.size() < found + rowLength)
                indices.resize(found + rowLength);
        });
    indices.resize(found);
    return found;
}

cAtomGrid::sCellRange cAtomGrid::radiusRange(const cResidueAtom& atom, double probeRadius, double maxAtomRadius) const
{
    const double margin = probeRadius + 2 * maxAtomRadius + 1;
    const double shifted[3] = { atom.x + offsetX, atom.y + offsetY, atom.z + offsetZ };
    const unsigned cells[3] = { cellsX, cellsY, cellsZ };
    sCellRange range;
    for (int axis = 0; axis < 3; ++axis) {
        range.first[axis] = firstSearchedCell((shifted[axis] - margin) / cellSize, cells[axis]);
        range.end[axis] = endSearchedCell((shifted[axis] + margin) / cellSize, cells[axis], false);
    }
    return range;
}

unsigned cAtomGrid::collectPositionsByRadius(
    const cResidueAtom& atom, double probeRadius, double maxAtomRadius, std::vector<unsigned>& positions) const
{
    const sCellRange range = radiusRange(atom, probeRadius, maxAtomRadius);
#if defined(ZELKON_WIDE_GRID)
    const eSliceKernel kernel = activeSliceKernel();
    if (storageShift == 0 && (kernel == eSliceKernel::avx2 || kernel == eSliceKernel::avx512))
        return collectByRadiusAvx2(range, atom, probeRadius, positions);
#endif
    // The same test as cResidueAtom::doesIntersect, on the compact copies. Every visited entry
    // is written and only the taken ones advance.
    unsigned found = 0;
    visitRange(
        range,
        [&](const sEntry& entry) {
            const double d = centreDistance(atom.x, atom.y, atom.z, entry.x, entry.y, entry.z);
            return (d <= atom.radius + entry.radius + 2 * probeRadius) & (d != 0);
        },
        [&](unsigned e, bool take) {
            positions[found] = e;
            found += take;
        },
        [&](unsigned rowLength) {
            if (positions.size() < found + rowLength)
                positions.resize(2 * (found + rowLength));
        });
    return found;
}

unsigned cAtomGrid::getNeighbourIndicesByRadius(
    const cResidueAtom& atom, double probeRadius, double maxAtomRadius, std::vector<unsigned>& indices) const
{
    const unsigned found = collectPositionsByRadius(atom, probeRadius, maxAtomRadius, indices);
    indices.resize(found);
    for (unsigned& index : indices)
        index = entryAtomIndex[index];
    return found;
}

unsigned cAtomGrid::getNeighbourSpheresByRadius(const cResidueAtom& atom, double probeRadius, double maxAtomRadius,
    std::vector<unsigned>& indices, std::vector<sSliceSphere>& spheres) const
{
    const unsigned found = collectPositionsByRadius(atom, probeRadius, maxAtomRadius, indices);
    if (spheres.size() < found)
        spheres.resize(std::max<std::size_t>(found, 2 * spheres.size()));
#if defined(ZELKON_WIDE_GRID)
    if (__builtin_cpu_supports("avx2")) {
        copySpheresAvx2(found, indices.data(), spheres.data());
        return found;
    }
#endif
    for (unsigned n = 0; n < found; ++n) {
        const unsigned e = indices[n];
        spheres[n] = entrySpheres[e];
        indices[n] = entryAtomIndex[e];
    }
    return found;
}

#if defined(ZELKON_WIDE_GRID)
// A sphere of six doubles as one four-double and one two-double move.
__attribute__((target("avx2"))) void cAtomGrid::copySpheresAvx2(
    unsigned count, unsigned* positions, sSliceSphere* spheres) const
{
    static_assert(sizeof(sSliceSphere) == 6 * sizeof(double));
    const sSliceSphere* source = entrySpheres.data();
    const unsigned* atomIndex = entryAtomIndex.data();
    for (unsigned n = 0; n < count; ++n) {
        const unsigned e = positions[n];
        const double* from = &source[e].x;
        double* to = &spheres[n].x;
        _mm256_storeu_pd(to, _mm256_loadu_pd(from));
        _mm_storeu_pd(to + 4, _mm_loadu_pd(from + 4));
        positions[n] = atomIndex[e];
    }
}
#endif

#if defined(ZELKON_WIDE_GRID)
namespace {

// Narrows [first, end) to the cells of one axis that hold coordinates within reach of centre; the
// border cells hold the coordinates beyond the box too. A reach that is not a number keeps them.
// The cell size is a power of two: multiplying by its inverse is dividing by it.
__attribute__((target("avx2"))) inline void narrowToBall(
    double centre, double reach, double inverseCellSize, unsigned& first, unsigned& end)
{
    const double low = std::floor((centre - reach) * inverseCellSize);
    const double high = std::floor((centre + reach) * inverseCellSize) + 1;
    // Chosen without branching, in double precision, where every end it may choose lies between
    // the old ends: first = low when first < low < end, end when low >= end; end = high when
    // first < high < end (with the new first), first when high <= first. A bound that is not a
    // number keeps the old end.
    const __m128d lowBound = _mm_set_sd(low);
    const __m128d highBound = _mm_set_sd(high);
    const __m128d oldFirst = _mm_set_sd(static_cast<double>(first));
    const __m128d oldEnd = _mm_set_sd(static_cast<double>(end));
    const __m128d newFirst = _mm_blendv_pd(oldFirst, _mm_min_sd(lowBound, oldEnd), _mm_cmpgt_sd(lowBound, oldFirst));
    const __m128d newEnd = _mm_blendv_pd(oldEnd, _mm_max_sd(highBound, newFirst), _mm_cmplt_sd(highBound, oldEnd));
    first = static_cast<unsigned>(_mm_cvtsd_f64(newFirst));
    end = static_cast<unsigned>(_mm_cvtsd_f64(newEnd));
}

// Distance from centre to the coordinates of cell c, which for a border cell run on to infinity,
// less the slack, and not below 0.
__attribute__((target("avx2"))) inline double distanceToCell(
    double centre, unsigned c, unsigned cells, double cellSize, double slack)
{
    const double below = c == 0 ? 0 : c * cellSize - centre;
    const double above = c + 1 == cells ? 0 : centre - (c + 1) * cellSize;
    return std::max(0.0, std::max(below, above) - slack);
}

// The query atom and the constants of the four-entry radius test.
struct sRadiusTest {
    __m256d x;
    __m256d y;
    __m256d z;
    __m256d radius;
    __m256d twoProbes;
    // Whether every limit lies where squares of distances settle the test (see below).
    bool squaresSettle;
};

// The lanes among four entries from e that the radius test takes, as a mask. The square of the
// distance settles d <= limit wherever it lies clearly beside the square of the limit: 2^-50
// apart is several roundings of the square and of the root. Where a limit may lie outside
// [1e-100, 1e100], whose squares may leave the normal range, and in a group with a lane close to
// its limit, the root decides, as in the scalar test.
__attribute__((target("avx2"), always_inline)) inline unsigned radiusTestTakes(
    const sRadiusTest& test, const double* xs, const double* ys, const double* zs, const double* radii, unsigned e)
{
    const __m256d dx = _mm256_sub_pd(test.x, _mm256_loadu_pd(xs + e));
    const __m256d dy = _mm256_sub_pd(test.y, _mm256_loadu_pd(ys + e));
    const __m256d dz = _mm256_sub_pd(test.z, _mm256_loadu_pd(zs + e));
    const __m256d square
        = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
    const __m256d limit = _mm256_add_pd(_mm256_add_pd(test.radius, _mm256_loadu_pd(radii + e)), test.twoProbes);
    const __m256d limitSquare = _mm256_mul_pd(limit, limit);
    const __m256d inside = _mm256_cmp_pd(square, _mm256_mul_pd(limitSquare, _mm256_set1_pd(1 - 0x1p-50)), _CMP_LT_OQ);
    const __m256d outside = _mm256_cmp_pd(square, _mm256_mul_pd(limitSquare, _mm256_set1_pd(1 + 0x1p-50)), _CMP_GT_OQ);
    const __m256d apart = _mm256_cmp_pd(square, _mm256_setzero_pd(), _CMP_NEQ_UQ);
    if (test.squaresSettle && _mm256_movemask_pd(_mm256_or_pd(inside, outside)) == 0xf)
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(inside, apart)));
    const __m256d d = _mm256_sqrt_pd(square);
    return static_cast<unsigned>(_mm256_movemask_pd(
        _mm256_and_pd(_mm256_cmp_pd(d, limit, _CMP_LE_OQ), _mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_NEQ_UQ))));
}

// The first test of eight entries in single precision: the distances that lie clearly inside or
// outside the limit, by more than the rounding of the shifted coordinates and of the single
// precision arithmetic can explain, are settled; a group with any other lane (at its limit, at
// distance 0, or not a number) takes the double-precision test.
struct sSingleTest {
    __m256 x;
    __m256 y;
    __m256 z;
    __m256 radius;
    __m256 twoProbes;
    // Bound on the difference of a single-precision distance or limit from the exact one.
    __m256 tolerance;
};

__attribute__((target("avx2,popcnt"), always_inline)) inline unsigned singleTestTakes(const sSingleTest& single,
    const sRadiusTest& test, const float* sxs, const float* sys, const float* szs, const float* sradii,
    const double* xs, const double* ys, const double* zs, const double* radii, unsigned e, unsigned lanes)
{
    const __m256 dx = _mm256_sub_ps(single.x, _mm256_loadu_ps(sxs + e));
    const __m256 dy = _mm256_sub_ps(single.y, _mm256_loadu_ps(sys + e));
    const __m256 dz = _mm256_sub_ps(single.z, _mm256_loadu_ps(szs + e));
    const __m256 square
        = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
    const __m256 limit = _mm256_add_ps(_mm256_add_ps(single.radius, _mm256_loadu_ps(sradii + e)), single.twoProbes);
    const __m256 nearer = _mm256_max_ps(_mm256_sub_ps(limit, single.tolerance), _mm256_setzero_ps());
    const __m256 farther = _mm256_add_ps(limit, single.tolerance);
    const __m256 inside = _mm256_and_ps(_mm256_cmp_ps(square, _mm256_mul_ps(nearer, nearer), _CMP_LT_OQ),
        _mm256_cmp_ps(square, _mm256_setzero_ps(), _CMP_GT_OQ));
    const __m256 outside = _mm256_cmp_ps(square, _mm256_mul_ps(farther, farther), _CMP_GT_OQ);
    // Lanes beyond the group's own entries are dropped, whatever they hold.
    const unsigned settled = static_cast<unsigned>(_mm256_movemask_ps(_mm256_or_ps(inside, outside))) | ~lanes;
    if ((settled & 0xff) == 0xff)
        return static_cast<unsigned>(_mm256_movemask_ps(inside)) & lanes;
    return (radiusTestTakes(test, xs, ys, zs, radii, e) | radiusTestTakes(test, xs, ys, zs, radii, e + 4) << 4) & lanes;
}

// Moves the entry positions e + lane of the taken lanes of eight to out, in order; returns their
// number.
__attribute__((target("avx2,popcnt"), always_inline)) inline unsigned storeEightTaken(
    unsigned e, unsigned take, unsigned* out)
{
    const __m256i lanes
        = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(e)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i chosen
        = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane_compression::eightLaneCompression.lanes[take]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(lanes, chosen));
    return static_cast<unsigned>(__builtin_popcount(take));
}

// The entry arrays the radius test reads.
struct sEntryArrays {
    const double* x;
    const double* y;
    const double* z;
    const double* radius;
    const float* singleX;
    const float* singleY;
    const float* singleZ;
    const float* singleRadius;
};

// Tests the groups of up to eight consecutive entries that start at starts[g] and whose rows end
// at ends[g], and moves the positions of the taken entries to out, in order; returns their number.
__attribute__((target("avx2,popcnt"), always_inline)) inline unsigned takeGroups(const sSingleTest& single,
    const sRadiusTest& test, bool singleFirst, const sEntryArrays& entries, const unsigned* starts,
    const unsigned* ends, unsigned groups, unsigned* out)
{
    const sEntryArrays a = entries;
    unsigned found = 0;
    for (unsigned g = 0; g < groups; ++g) {
        const unsigned e = starts[g];
        const unsigned lanes = 0xffu >> (8 - std::min(ends[g] - e, 8u));
        const unsigned take = singleFirst ? singleTestTakes(single, test, a.singleX, a.singleY, a.singleZ,
                                  a.singleRadius, a.x, a.y, a.z, a.radius, e, lanes)
                                          : (radiusTestTakes(test, a.x, a.y, a.z, a.radius, e)
                                                | radiusTestTakes(test, a.x, a.y, a.z, a.radius, e + 4) << 4)
                & lanes;
        found += storeEightTaken(e, take, out + found);
    }
    return found;
}

} // namespace

__attribute__((target("avx2,popcnt"))) unsigned cAtomGrid::collectByRadiusAvx2(
    const sCellRange& range, const cResidueAtom& atom, double probeRadius, std::vector<unsigned>& positions) const
{
    for (int axis = 0; axis < 3; ++axis) {
        if (range.first[axis] >= range.end[axis])
            return 0;
    }
    // No entry beyond the largest reach is taken, so the cells the ball of that reach misses are
    // left out; the order of the others stays. The slack covers the rounding of the shifted
    // coordinates and distances many times over.
    const double shiftedX = atom.x + offsetX;
    const double shiftedY = atom.y + offsetY;
    const double shiftedZ = atom.z + offsetZ;
    const double largestReach = atom.radius + largestRadius + 2 * probeRadius;
    double slack = 1e-6
        * (1 + std::fabs(largestReach) + std::fabs(atom.x) + std::fabs(atom.y) + std::fabs(atom.z) + std::fabs(offsetX)
            + std::fabs(offsetY) + std::fabs(offsetZ));
    double reach = largestReach + slack;
    double reachSquare = reach * reach;
    // Coordinates or radii that are not finite numbers: every searched cell is read.
    if (!std::isfinite(slack + reachSquare)) {
        slack = 0;
        reach = reachSquare = std::numeric_limits<double>::infinity();
    }
    const double size = cellSize;
    const double inverseSize = 1.0 / size;
    unsigned firstX = range.first[0];
    unsigned endX = range.end[0];
    narrowToBall(shiftedX, reach, inverseSize, firstX, endX);
    unsigned firstY = range.first[1];
    unsigned endY = range.end[1];
    narrowToBall(shiftedY, reach, inverseSize, firstY, endY);
    // The squared distances to the searched cells along y, for every column.
    constexpr unsigned tabulatedCells = 16;
    double squareY[tabulatedCells];
    const bool tabulated = endY - firstY <= tabulatedCells;
    if (tabulated) {
        for (unsigned cy = firstY; cy < endY; ++cy) {
            const double dy = distanceToCell(shiftedY, cy, cellsY, size, slack);
            squareY[cy - firstY] = dy * dy;
        }
        for (unsigned row = endY - firstY; row < tabulatedCells; ++row)
            squareY[row] = 0;
    }
    // With the y distances tabulated, the z ranges of a column's rows are found four at a time,
    // with the operations of narrowToBall; the cell numbers then fit 32-bit integers.
    const bool rowsFourAtATime = tabulated && range.end[2] <= static_cast<unsigned>(INT_MAX);
    alignas(16) int rowFirst[tabulatedCells];
    alignas(16) int rowEnd[tabulatedCells];
    unsigned rowReaches = 0;

    sRadiusTest test;
    test.x = _mm256_set1_pd(atom.x);
    test.y = _mm256_set1_pd(atom.y);
    test.z = _mm256_set1_pd(atom.z);
    test.radius = _mm256_set1_pd(atom.radius);
    test.twoProbes = _mm256_set1_pd(2 * probeRadius);
    test.squaresSettle = atom.radius + smallestRadius + 2 * probeRadius >= 1e-100
        && atom.radius + largestRadius + 2 * probeRadius <= 1e100;
    // The single-precision test where the coordinates, the offsets and the limits are small
    // enough for it; its tolerance is many times the rounding of all of them.
    const double largestCoordinate = std::max({ largestShifted, std::fabs(shiftedX), std::fabs(shiftedY),
        std::fabs(shiftedZ), std::fabs(offsetX), std::fabs(offsetY), std::fabs(offsetZ) });
    const double largestLimit = std::max(std::fabs(atom.radius + largestRadius + 2 * probeRadius),
        std::fabs(atom.radius + smallestRadius + 2 * probeRadius));
    const bool singleFirst = largestCoordinate <= largestSinglePrecisionA && largestLimit <= largestSinglePrecisionA;
    sSingleTest single;
    single.x = _mm256_set1_ps(static_cast<float>(shiftedX));
    single.y = _mm256_set1_ps(static_cast<float>(shiftedY));
    single.z = _mm256_set1_ps(static_cast<float>(shiftedZ));
    single.radius = _mm256_set1_ps(static_cast<float>(atom.radius));
    single.twoProbes = _mm256_set1_ps(static_cast<float>(2 * probeRadius));
    single.tolerance = _mm256_set1_ps(static_cast<float>((largestCoordinate + largestLimit + 1) * 0x1p-17));
    const sEntryArrays entries { entryX.data(), entryY.data(), entryZ.data(), entryRadius.data(), singleX.data(),
        singleY.data(), singleZ.data(), singleRadius.data() };
    const unsigned* starts = cellStart.data();
    // Room for every entry the searched cells hold and a whole group of eight beyond: cells are
    // stored row after row, so those entries lie between the first cell's start and the last
    // one's end. A buffer of every entry would be touched whole on each thread.
    if (firstX < endX && firstY < endY) {
        const unsigned spanBegin = starts[(firstX * storageY + firstY) * storageZ + range.first[2]];
        const unsigned spanEnd = starts[((endX - 1) * storageY + (endY - 1)) * storageZ + range.end[2]];
        if (positions.size() < spanEnd - spanBegin + 8)
            positions.resize(spanEnd - spanBegin + 8);
    }
    unsigned* out = positions.data();
    unsigned found = 0;
    // The searched rows' entries as groups of up to eight consecutive ones, gathered row by row and
    // then tested in one loop: a loop per row would end after a different number of groups in
    // every row, which branch prediction cannot follow. The groups keep the order of the rows.
    constexpr unsigned groupCapacity = 64;
    unsigned groupStart[groupCapacity];
    unsigned groupEnd[groupCapacity];
    unsigned groups = 0;
    auto testGroups = [&]() __attribute__((target("avx2,popcnt")))
    {
        found += takeGroups(single, test, singleFirst, entries, groupStart, groupEnd, groups, out + found);
        groups = 0;
    };
    for (unsigned cx = firstX; cx < endX; ++cx) {
        const double dx = distanceToCell(shiftedX, cx, cellsX, size, slack);
        const double restX = reachSquare - dx * dx;
        if (restX < 0)
            continue;
        if (rowsFourAtATime) {
            const __m256d zero = _mm256_setzero_pd();
            const __m256d rest = _mm256_set1_pd(restX);
            const __m256d centre = _mm256_set1_pd(shiftedZ);
            const __m256d inverse = _mm256_set1_pd(inverseSize);
            const __m256d oldFirst = _mm256_set1_pd(static_cast<double>(range.first[2]));
            const __m256d oldEnd = _mm256_set1_pd(static_cast<double>(range.end[2]));
            rowReaches = 0;
            for (unsigned row = 0; row < endY - firstY; row += 4) {
                const __m256d restXY = _mm256_sub_pd(rest, _mm256_loadu_pd(squareY + row));
                rowReaches |= static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(restXY, zero, _CMP_NLT_UQ)))
                    << row;
                // max(0, r) is r when r is not a number, as std::max(r, 0.0) is.
                const __m256d reachZ = _mm256_sqrt_pd(_mm256_max_pd(zero, restXY));
                const __m256d low = _mm256_floor_pd(_mm256_mul_pd(_mm256_sub_pd(centre, reachZ), inverse));
                const __m256d high = _mm256_add_pd(
                    _mm256_floor_pd(_mm256_mul_pd(_mm256_add_pd(centre, reachZ), inverse)), _mm256_set1_pd(1));
                const __m256d newFirst
                    = _mm256_blendv_pd(oldFirst, _mm256_min_pd(low, oldEnd), _mm256_cmp_pd(low, oldFirst, _CMP_GT_OQ));
                const __m256d newEnd
                    = _mm256_blendv_pd(oldEnd, _mm256_max_pd(high, newFirst), _mm256_cmp_pd(high, oldEnd, _CMP_LT_OQ));
                _mm_store_si128(reinterpret_cast<__m128i*>(rowFirst + row), _mm256_cvttpd_epi32(newFirst));
                _mm_store_si128(reinterpret_cast<__m128i*>(rowEnd + row), _mm256_cvttpd_epi32(newEnd));
            }
        }
        for (unsigned cy = firstY; cy < endY; ++cy) {
            unsigned firstZ = range.first[2];
            unsigned endZ = range.end[2];
            // A row beyond the reach adds no group: decided without branching, like the groups.
            bool reaches;
            if (rowsFourAtATime) {
                const unsigned row = cy - firstY;
                firstZ = static_cast<unsigned>(rowFirst[row]);
                endZ = static_cast<unsigned>(rowEnd[row]);
                reaches = (rowReaches >> row) & 1;
            } else {
                double dySquare;
                if (tabulated) {
                    dySquare = squareY[cy - firstY];
                } else {
                    const double dy = distanceToCell(shiftedY, cy, cellsY, size, slack);
                    dySquare = dy * dy;
                }
                const double restXY = restX - dySquare;
                reaches = !(restXY < 0);
                narrowToBall(shiftedZ, std::sqrt(std::max(restXY, 0.0)), inverseSize, firstZ, endZ);
            }
            const unsigned rowStart = (cx * storageY + cy) * storageZ;
            const unsigned begin = starts[rowStart + firstZ];
            const unsigned end = reaches ? starts[rowStart + endZ] : begin;
            // Up to four groups are written whether the row fills them or not; longer rows, rare
            // with cells of about one atom, add the rest one by one.
            const unsigned rowGroups = (end - begin + 7) / 8;
            for (unsigned g = 0; g < 4; ++g) {
                groupStart[groups + g] = begin + 8 * g;
                groupEnd[groups + g] = end;
            }
            if (rowGroups <= 4) {
                groups += rowGroups;
            } else {
                for (unsigned e = begin; e < end; e += 8) {
                    if (groups == groupCapacity)
                        testGroups();
                    groupStart[groups] = e;
                    groupEnd[groups] = end;
                    ++groups;
                }
            }
            if (groups > groupCapacity - 4)
                testGroups();
        }
    }
    testGroups();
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
