// SPDX-License-Identifier: GPL-3.0-or-later
// Accessible surface area of one atom by the slice method of Lee & Richards (1971): planes
// perpendicular to z cut the probe-expanded sphere into circles, and the arc of each circle that
// no neighbour circle covers, scaled to the sphere, is the slice's share of the area.
//
// Most planes of a protein atom are buried, and a buried plane adds exactly 0 whatever the
// rounding of its arcs. So each plane is settled as cheaply as its circles allow:
//   1. the circles that settled the plane above are tested first (settledByHints);
//   2. otherwise every neighbour circle is sorted into crossing and other circles, several at a
//      time (sortCircles); a circle that encloses the own one buries the plane;
//   3. rough angles with a safe margin show most of the remaining planes to be covered all round
//      (certainlyCovered);
//   4. only the rest get exact arcs, and only for arcs not lying inside earlier ones, and the
//      sweep over the segments (freeArcLength).
// Every shortcut gives the plain method's area to the last bit; a test compares every atom of
// real entries with a plain implementation on the circle classes. This file holds the plane loop,
// its plain kernels and the choice of kernel; the kernels of several lanes at a time are in
// surface_slicing_sse2.cpp and surface_slicing_wide.cpp.
//
// The same pass can give the area with the atom's chain alone: a plane's slice area depends only
// on the circles in that plane, so only the planes that another chain's circles reach in a way
// that can matter are computed again, without them (see areaAlone).
#include "surface_slicing.h"

#include "slice_geometry.h"
#include "surface_slicing_kernels.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace slice_geometry;
using namespace slice_kernels;

namespace {

double directionOf(sSliceNeighbour& neighbour)
{
    if (!neighbour.hasDirection) {
        neighbour.direction = direction(neighbour.dx, neighbour.dy);
        neighbour.hasDirection = true;
    }
    return neighbour.direction;
}

// Adds the zero-length segment of a circle that does not cross the own circle, when its direction
// falls strictly inside one of the gaps of the crossing arcs, to the points in the gaps; true when
// it did. A rough direction well away from every gap (and from angle 0, where the exact one may
// wrap) spares the exact one.
bool addIfInGap(sSliceNeighbour& neighbour, const std::vector<cCircleSegment>& gaps, std::vector<double>& points)
{
    constexpr double slack = 1e-5;
    const double rough = neighbour.roughDirection;
    if (!neighbour.hasDirection && rough > slack && rough < fullTurn - slack) {
        bool near = false;
        for (const cCircleSegment& gap : gaps)
            near |= (gap.start - slack < rough) & (rough < gap.end + slack);
        if (!near)
            return false;
    }
    // Where appendSegments would put the segment of half-angle 0.
    const double at = reduceAngle(directionOf(neighbour));
    for (const cCircleSegment& gap : gaps) {
        if (gap.start < at && at < gap.end) {
            points.push_back(at);
            return true;
        }
    }
    return false;
}

// Notes that the circle of candidate j, which has joined the gaps, belongs to another chain (see
// areaAlone).
void noteInGap(unsigned j, sSliceBuffers& buffers)
{
    if (buffers.otherChain)
        buffers.otherChainInGap |= buffers.otherChain[j] != 0;
}

// The bins of the 64 of a turn that meet a gap widened by far more than the slack of addIfInGap
// and the error of the rough directions, and bins 0 and 63, where a direction may wrap: a circle
// whose rough direction lies in any other bin cannot join the gaps.
std::uint64_t binsNearGaps(const std::vector<cCircleSegment>& gaps)
{
    constexpr double widening = 1e-3;
    std::uint64_t near = 1 | std::uint64_t(1) << 63;
    for (const cCircleSegment& gap : gaps) {
        // The gaps lie in [0, 2 pi] with start < end.
        const int first = std::max(0, static_cast<int>((gap.start - widening) * binsPerRadian));
        const int last = std::min(63, static_cast<int>((gap.end + widening) * binsPerRadian));
        near |= (~std::uint64_t(0) >> (63 - (last - first))) << first;
    }
    return near;
}

// The bin of a rough direction in [0, 2 pi], given in radians or in shifted bins.
unsigned binOfDirection(double direction)
{
    return static_cast<unsigned>(std::min(63, static_cast<int>(direction * binsPerRadian)));
}

unsigned binOfShiftedBins(double shiftedBins)
{
    return static_cast<unsigned>(std::clamp(static_cast<int>(shiftedBins) - 64, 0, 63));
}

// How the circle of overlapping neighbour n in plane k at planeZ lies towards the own circle:
// the tests of location() as flags, and the circle's radius. A plane that only grazes a
// neighbour's pole can leave a radicand of 0 or a rounding error below it: such a circle covers
// nothing and is not real.
struct sLaneCircle {
    double radius;
    bool real;
    bool crosses;
    bool encloses;
};

sLaneCircle laneCircle(unsigned n, double ownRadius, double planeZ, const sSliceBuffers& buffers)
{
    const double dz = planeZ - buffers.laneZ[n];
    const double radicand = buffers.laneExpandedSquare[n] - dz * dz;
    // Only read when real; computed always, so that no branch skips it.
    const double radius = std::sqrt(std::max(radicand, 0.0));
    const bool real = (buffers.laneBelow[n] < planeZ) & (planeZ < buffers.laneAbove[n]) & (radicand > 0);
    const double d = buffers.laneDistance[n];
    const bool meets = !(ownRadius > d + radius) & !(d - radius >= ownRadius) & real;
    const bool crosses = meets & (radius < d + ownRadius);
    const bool encloses = meets & !crosses;
    return { radius, real, crosses, encloses };
}

bool sortCirclesPlain(double ownRadius, double planeZ, sSliceBuffers& buffers)
{
    const unsigned laneCount = buffers.laneCount;
    unsigned crossingCount = 0;
    unsigned notCrossingCount = 0;
    bool enclosed = false;
    unsigned enclosingLane = 0;
    for (unsigned n = 0; n < laneCount; ++n) {
        const sLaneCircle circle = laneCircle(n, ownRadius, planeZ, buffers);
        enclosed |= circle.encloses;
        enclosingLane = circle.encloses ? n : enclosingLane;
        appendLane(
            n, circle.radius, circle.crosses, circle.real & !circle.crosses, buffers, crossingCount, notCrossingCount);
    }
    return finishSort(crossingCount, notCrossingCount, enclosed, enclosingLane, buffers);
}

// Whether the crossing arcs certainly cover the whole own circle, in which case its free arc
// length is exactly 0; false when in doubt, which also clears the hints. Most planes of a buried
// or half-buried atom are settled here without an exact arc-cosine or a sort. The rough
// half-angles, the bins wholly inside the rough arcs and the cosines are kept for freeArcLength:
// the cosines are computed with the operations of crossingCosine, so that its arc-cosine gives
// the exact half-angles.
template <bool paired> bool certainlyCovered(double ownRadius, sSliceBuffers& buffers)
{
#if defined(ZELKON_SSE2_SLICES)
    if constexpr (paired)
        return certainlyCoveredSse2(ownRadius, buffers);
#endif
    const unsigned count = buffers.crossingCount;
    std::uint64_t covered = 0;
    // The circles that add bins become the hints for the next plane.
    unsigned* hints = buffers.hints.data();
    unsigned hintCount = 0;
    for (unsigned c = 0; c < count && covered != ~std::uint64_t(0); ++c) {
        const double cosine = crossingCosine(ownRadius, buffers.crossingDistance[c], buffers.crossingRadius[c]);
        buffers.crossingCosine[c] = cosine;
        buffers.roughHalf[c] = approximateArcCosine(cosine) * binsPerRadian;
        const std::uint64_t bins = binsWithin(buffers.crossingDirectionBins[c], buffers.roughHalf[c]);
        buffers.crossingWithin[c] = bins;
        hints[hintCount] = buffers.crossingLane[c];
        hintCount += (bins & ~covered) != 0;
        covered |= bins;
    }
    const bool full = covered == ~std::uint64_t(0);
    buffers.hintCount = full ? hintCount : 0;
    buffers.hintLanesReady = false;
    return full;
}

// Whether the hints alone settle the plane: one of their circles encloses the own circle, or
// their crossing arcs certainly cover it (see certainlyCovered). Either way the free arc length
// is exactly 0, whatever the other circles do. Neighbouring planes of an atom mostly meet the
// same neighbours, so the few circles that settled one plane usually settle the next.
bool settledByHints(double ownRadius, double planeZ, const sSliceBuffers& buffers)
{
    std::uint64_t covered = 0;
    for (unsigned h = 0; h < buffers.hintCount; ++h) {
        const unsigned n = buffers.hints[h];
        const sLaneCircle circle = laneCircle(n, ownRadius, planeZ, buffers);
        if (circle.encloses)
            return true;
        if (circle.crosses) {
            const double cosine = crossingCosine(ownRadius, buffers.laneDistance[n], circle.radius);
            covered |= binsWithin(buffers.laneDirectionBins[n], approximateArcCosine(cosine) * binsPerRadian);
        }
    }
    return covered == ~std::uint64_t(0);
}

bool settledByHintsOf(eSliceKernel kernel, double ownRadius, double planeZ, sSliceBuffers& buffers)
{
#if defined(ZELKON_WIDE_SLICES)
    if (kernel == eSliceKernel::avx2 || kernel == eSliceKernel::avx512)
        return settledByHintsAvx2(ownRadius, planeZ, buffers);
#endif
    (void)kernel;
    return settledByHints(ownRadius, planeZ, buffers);
}

// Sets up the separate neighbours (see below).
void setUpSeparate(sSliceBuffers& buffers);

// The separate neighbours' points in the gaps of freeArcLength: only those whose rough
// directions lie in the bins near the gaps can join them, and the neighbours are listed by bin
// (see setUpSeparate), so each run of such bins is one stretch of the list. The points join in
// another order than the neighbours', which changes no area (see freeAngleOfGaps).
void addSeparateInGaps(double planeZ, std::uint64_t nearGaps, const std::vector<cCircleSegment>& gaps,
    std::vector<double>& points, sSliceBuffers& buffers)
{
    const unsigned* binStart = buffers.separateBinStart.data();
    const unsigned* byBin = buffers.separateByBin.data();
    const double* separateZ = buffers.separateZ.data();
    const double* separateBelow = buffers.separateBelow.data();
    const double* separateAbove = buffers.separateAbove.data();
    const double* separateExpandedSquare = buffers.separateExpandedSquare.data();
    sSliceNeighbour* separateSeen = buffers.separateSeen.data();
    std::uint64_t near = nearGaps;
    while (near) {
        const int first = std::countr_zero(near);
        const int end = first + std::countr_one(near >> first);
        near = end >= 64 ? 0 : near & (~std::uint64_t(0) << end);
        for (unsigned i = binStart[first]; i < binStart[end]; ++i) {
            const unsigned s = byBin[i];
            // As for the overlapping neighbours, a plane that only grazes the pole adds no circle.
            const double dz = planeZ - separateZ[s];
            const bool cuts = (separateBelow[s] < planeZ) & (planeZ < separateAbove[s]);
            if (cuts & (separateExpandedSquare[s] - dz * dz > 0) && addIfInGap(separateSeen[s], gaps, points))
                noteInGap(buffers.separateIndex[s], buffers);
        }
    }
}

// Free arc length of the own circle in plane k, none of whose circles encloses it.
//
// A circle that does not cross the own circle covers the zero-length segment at its direction.
// Such a segment changes the free sum only where it falls strictly inside a gap of the crossing
// arcs, where it splits one addition into two; anywhere else it adds nothing at all. So the
// crossing arcs are swept first, and only the other circles inside the gaps found split them: the
// sum is that of the sweep over all segments to the last bit (see freeAngleOfGaps).
template <bool paired> double freeArcLength(double ownRadius, double planeZ, sSliceBuffers& buffers)
{
#if defined(ZELKON_WIDE_SLICES)
    const bool covered = buffers.laneWidth >= 4 ? certainlyCoveredAvx2(ownRadius, buffers)
                                                : certainlyCovered<paired>(ownRadius, buffers);
#else
    const bool covered = certainlyCovered<paired>(ownRadius, buffers);
#endif
    if (covered)
        return 0;

    // An arc all of whose bins (with the margin around it) lie inside the bins of arcs that are
    // kept lies inside the kept arcs. Leaving it out changes neither the gaps nor the sweep, not
    // even by a rounding. The arcs are decided from the last to the first, each against the bins
    // of all the arcs before it, kept or not, and of the arcs after it that were kept. An arc left
    // out then lies inside arcs that are kept or come before it, so by induction from the first
    // arc up, inside the kept ones; two arcs that cover each other cannot both be left out. Most
    // planes with exact arcs keep half their arcs or fewer this way, which saves their arc-cosines
    // and directions, and their places in the sort.
    std::uint64_t* meeting = buffers.crossingMeeting.data();
#if defined(ZELKON_WIDE_SLICES)
    if (buffers.laneWidth >= 4)
        meetingBinsAvx2(buffers);
    else
#endif
        for (unsigned c = 0; c < buffers.crossingCount; ++c)
            meeting[c] = binsMeeting(buffers.crossingDirectionBins[c], buffers.roughHalf[c]);
    std::vector<cCircleSegment>& segments = buffers.segments;
    segments.clear();
    // Two pieces for each crossing arc and the closing segment.
    segments.reserve(2 * buffers.crossingCount + 1);
    const std::uint64_t* within = buffers.crossingWithin.data();
    const unsigned* crossingLane = buffers.crossingLane.data();
    const double* cosines = buffers.crossingCosine.data();
    sSliceNeighbour* overlapping = buffers.overlapping.data();
    const unsigned crossingCircles = buffers.crossingCount;
    // First the arcs that meet bins outside the earlier arcs, with those bins; decided without
    // branching, as the outcome varies from one arc to the next.
    std::uint64_t* outside = buffers.crossingEarlier.data();
    unsigned* open = buffers.openArcs.data();
    unsigned openCount = 0;
    std::uint64_t earlier = 0;
    for (unsigned c = 0; c < crossingCircles; ++c) {
        const std::uint64_t bins = meeting[c] & ~earlier;
        outside[openCount] = bins;
        open[openCount] = c;
        openCount += bins != 0;
        earlier |= within[c];
    }
    unsigned* kept = buffers.keptArcs.data();
    unsigned keptCount = 0;
    std::uint64_t later = 0;
    for (unsigned o = openCount; o-- > 0;) {
        const unsigned c = open[o];
        const bool keep = (outside[o] & ~later) != 0;
        kept[keptCount] = c;
        keptCount += keep;
        later = keep ? later | within[c] : later;
    }
    // In the order of the arcs.
    for (unsigned k = keptCount; k-- > 0;) {
        const unsigned c = kept[k];
        // The half-angle of crossingHalfAngle, from the cosine certainlyCovered kept.
        appendSegments(directionOf(overlapping[crossingLane[c]]), std::acos(cosines[c]), segments);
    }
    segments.emplace_back(fullTurn, fullTurn);
#if defined(ZELKON_WIDE_SLICES)
    if (buffers.laneWidth < 4 || !sortByStartAvx2(segments))
#endif
        sortByStart(segments);

    std::vector<cCircleSegment>& gaps = buffers.gaps;
    gaps.clear();
    double coveredUpTo = 0;
    for (const cCircleSegment& segment : segments) {
        if (segment.start > coveredUpTo)
            gaps.emplace_back(coveredUpTo, segment.start);
        if (segment.end > coveredUpTo)
            coveredUpTo = segment.end;
    }
    std::vector<double>& points = buffers.gapPoints;
    points.clear();
    if (gaps.empty())
        return freeAngleOfGaps(gaps, points, coveredUpTo) * ownRadius;

    // Only the few circles whose rough directions lie near a gap are looked at closely; the test
    // is decided without branching.
    const std::uint64_t nearGaps = binsNearGaps(gaps);
    for (unsigned c = 0; c < buffers.notCrossingCount; ++c) {
        const unsigned n = buffers.notCrossingLane[c];
        if ((nearGaps >> binOfShiftedBins(buffers.laneDirectionBins[n])) & 1
            && addIfInGap(buffers.overlapping[n], gaps, points))
            noteInGap(buffers.overlappingIndex[n], buffers);
    }
    if (!buffers.separateReady)
        setUpSeparate(buffers);
    addSeparateInGaps(planeZ, nearGaps, gaps, points, buffers);
    return freeAngleOfGaps(gaps, points, coveredUpTo) * ownRadius;
}

unsigned laneWidth(eSliceKernel kernel)
{
    switch (kernel) {
    case eSliceKernel::sse2:
        return 2;
    case eSliceKernel::avx2:
        return 4;
    case eSliceKernel::avx512:
        return 8;
    case eSliceKernel::plain:
        break;
    }
    return 1;
}

// The candidates that may cut a plane of the atom, by position in the neighbour list, sorted into
// those whose expanded spheres overlap the atom's and the separate ones. The planes that cut a
// neighbour's expanded sphere are those with zBottom - p < z < zTop + p.

void sortCandidates(const sSliceSphere& atom, const sSliceSphere* neighbours, const unsigned* positions,
    unsigned neighbourCount, double p, const std::vector<double>& heights, std::size_t width, sSliceBuffers& buffers)
{
    // The four-lane sort stores whole groups at the ends of the lists.
    if (buffers.overlappingIndex.size() < neighbourCount + 4) {
        buffers.overlappingIndex.resize(neighbourCount + 4);
        buffers.separateIndex.resize(neighbourCount + 4);
    }
    const double topPlane = heights.front();
    const double bottomPlane = heights.back();
    const double expandedRadius = atom.radius + p;
    unsigned* overlappingIndex = buffers.overlappingIndex.data();
    unsigned* separateIndex = buffers.separateIndex.data();
    unsigned overlappingCount = 0;
    unsigned separateCount = 0;
    unsigned j = 0;
#if defined(ZELKON_WIDE_SLICES)
    if (width >= 4)
        j = sortCandidatesAvx2(atom, neighbours, positions, neighbourCount, p, topPlane, bottomPlane, overlappingCount,
            separateCount, buffers);
#else
    (void)width;
#endif
    // Decided without branching: the outcome varies from one candidate to the next. A candidate
    // between two planes may pass the first test; no plane's own test takes it.
    for (; j < neighbourCount; ++j) {
        const unsigned e = positions ? positions[j] : j;
        const sSliceSphere& neighbour = neighbours[e];
        const bool cuts = (neighbour.zBottom - p < topPlane) & (bottomPlane < neighbour.zTop + p);
        const double dx = neighbour.x - atom.x;
        const double dy = neighbour.y - atom.y;
        const double dz = neighbour.z - atom.z;
        const double reach = expandedRadius + (neighbour.radius + p) + separationMarginA;
        const bool apart = dx * dx + dy * dy + dz * dz > reach * reach;
        overlappingIndex[overlappingCount] = j;
        separateIndex[separateCount] = j;
        overlappingCount += cuts & !apart;
        separateCount += cuts & apart;
    }
    buffers.overlappingCount = overlappingCount;
    buffers.separateCount = separateCount;
    buffers.neighbourSpheres = neighbours;
    buffers.neighbourPositions = positions;
    buffers.atomX = atom.x;
    buffers.atomY = atom.y;
    buffers.probeRadius = p;
}

// The lanes of the overlapping neighbours sorted out by sortCandidates, padded to the kernel's
// width with neighbours that cut no plane; the circle lists get room for the padding and for a
// copy of their last entry. The separate neighbours wait for the first plane with gaps.

void fillLanes(std::size_t width, sSliceBuffers& buffers)
{
    const unsigned overlappingCount = buffers.overlappingCount;
    const unsigned* overlappingIndex = buffers.overlappingIndex.data();
    const double p = buffers.probeRadius;
    const unsigned laneCount = static_cast<unsigned>((overlappingCount + width - 1) / width * width);
    // One more lane than the kernel reads, which cuts no plane, pads the gathered hints.
    if (buffers.laneZ.size() < laneCount + 1) {
        for (std::vector<double>* lane : { &buffers.laneZ, &buffers.laneExpandedSquare, &buffers.laneBelow,
                 &buffers.laneAbove, &buffers.laneDistance, &buffers.laneDirectionBins })
            lane->resize(laneCount + 1);
        buffers.overlapping.resize(laneCount);
        // The wider kernels store a whole group of lanes at the end of a list.
        for (std::vector<double>* list :
            { &buffers.crossingRadius, &buffers.crossingDistance, &buffers.crossingDirectionBins })
            list->resize(laneCount + 8);
        buffers.crossingLane.resize(laneCount + 8);
        buffers.notCrossingLane.resize(laneCount + 8);
        buffers.hints.resize(laneCount + 8);
        buffers.roughHalf.resize(laneCount + 8);
        buffers.crossingCosine.resize(laneCount + 8);
        buffers.crossingWithin.resize(laneCount + 8);
        buffers.crossingMeeting.resize(laneCount + 8);
        buffers.crossingEarlier.resize(laneCount + 8);
        buffers.openArcs.resize(laneCount + 8);
        buffers.keptArcs.resize(laneCount + 8);
    }
    unsigned n = 0;
#if defined(ZELKON_WIDE_SLICES)
    if (width >= 4)
        n = fillLanesAvx2(buffers);
#endif
    for (; n < overlappingCount; ++n) {
        const sSliceSphere& neighbour = candidateSphere(buffers, overlappingIndex[n]);
        const double dx = neighbour.x - buffers.atomX;
        const double dy = neighbour.y - buffers.atomY;
        const double expanded = neighbour.radius + p;
        const double rough = roughDirection(dx, dy);
        buffers.laneZ[n] = neighbour.z;
        buffers.laneExpandedSquare[n] = expanded * expanded;
        buffers.laneBelow[n] = neighbour.zBottom - p;
        buffers.laneAbove[n] = neighbour.zTop + p;
        buffers.laneDistance[n] = std::sqrt(dx * dx + dy * dy);
        buffers.laneDirectionBins[n] = directionInBins(rough);
        buffers.overlapping[n] = { dx, dy, rough, 0, false };
    }
    for (unsigned n = overlappingCount; n <= laneCount; ++n) {
        buffers.laneZ[n] = 0;
        buffers.laneExpandedSquare[n] = 0;
        buffers.laneBelow[n] = HUGE_VAL;
        buffers.laneAbove[n] = -HUGE_VAL;
        buffers.laneDistance[n] = 0;
        buffers.laneDirectionBins[n] = 0;
    }
    buffers.laneCount = laneCount;
    buffers.laneWidth = static_cast<unsigned>(width);
    buffers.separateReady = false;
    buffers.hintCount = 0;
    buffers.hintLanesReady = false;
    if (buffers.hintZ.size() < laneCount + 4) {
        for (std::vector<double>* lane : { &buffers.hintZ, &buffers.hintExpandedSquare, &buffers.hintBelow,
                 &buffers.hintAbove, &buffers.hintDistance, &buffers.hintInverseDistance, &buffers.hintDirectionBins })
            lane->resize(laneCount + 4);
    }
}

// The separate neighbours of the atom, from their positions in the neighbour list, padded to a
// multiple of four with entries that cut no plane.
void setUpSeparate(sSliceBuffers& buffers)
{
    const unsigned count = buffers.separateCount;
    const unsigned padded = (count + 3) / 4 * 4;
    if (buffers.separateBelow.size() < padded) {
        for (std::vector<double>* lane :
            { &buffers.separateBelow, &buffers.separateAbove, &buffers.separateZ, &buffers.separateExpandedSquare })
            lane->resize(padded);
        buffers.separateBin.resize(padded);
        buffers.separateSeen.resize(padded);
        buffers.separateByBin.resize(padded);
    }
    const double p = buffers.probeRadius;
    unsigned s = 0;
#if defined(ZELKON_WIDE_SLICES)
    if (buffers.laneWidth >= 4)
        s = setUpSeparateAvx2(buffers);
#endif
    for (; s < count; ++s) {
        const sSliceSphere& neighbour = candidateSphere(buffers, buffers.separateIndex[s]);
        const double dx = neighbour.x - buffers.atomX;
        const double dy = neighbour.y - buffers.atomY;
        const double expanded = neighbour.radius + p;
        const double rough = roughDirection(dx, dy);
        buffers.separateBelow[s] = neighbour.zBottom - p;
        buffers.separateAbove[s] = neighbour.zTop + p;
        buffers.separateZ[s] = neighbour.z;
        buffers.separateExpandedSquare[s] = expanded * expanded;
        buffers.separateBin[s] = binOfDirection(rough);
        buffers.separateSeen[s] = { dx, dy, rough, 0, false };
    }
    for (; s < padded; ++s) {
        buffers.separateBelow[s] = HUGE_VAL;
        buffers.separateAbove[s] = -HUGE_VAL;
        buffers.separateZ[s] = 0;
        buffers.separateExpandedSquare[s] = 0;
        buffers.separateBin[s] = 0;
    }
    // Listed by bin, in the neighbour order within each bin.
    std::array<unsigned, 65>& binStart = buffers.separateBinStart;
    binStart.fill(0);
    for (s = 0; s < count; ++s)
        ++binStart[buffers.separateBin[s] + 1];
    for (unsigned b = 0; b < 64; ++b)
        binStart[b + 1] += binStart[b];
    std::array<unsigned, 65> place = binStart;
    for (s = 0; s < count; ++s)
        buffers.separateByBin[place[buffers.separateBin[s]]++] = s;
    buffers.separateReady = true;
}

// AVX-512F is left out: on the Xeons measured, eight lanes at a time made the whole loop slower
// than four (the wide units run at a lower clock, and a plane holds few circles). It stays
// available for processors where that is not so.
eSliceKernel fastestAvailableKernel()
{
    for (eSliceKernel kernel : { eSliceKernel::avx2, eSliceKernel::sse2 }) {
        if (sliceKernelAvailable(kernel))
            return kernel;
    }
    return eSliceKernel::plain;
}

std::atomic<eSliceKernel>& chosenKernel()
{
    static std::atomic<eSliceKernel> kernel { fastestAvailableKernel() };
    return kernel;
}

// The truncated radius of the own circle in the plane at planeZ, or 0 when the plane adds
// nothing: it touches the pole, or its circle is too small to count.
double ownCircleRadius(const sSliceSphere& atom, double expandedRadius, double planeZ)
{
    const double dz = std::fabs(planeZ - atom.z);
    if (dz == expandedRadius)
        return 0;
    const double sectionRadius = std::sqrt(expandedRadius * expandedRadius - dz * dz);
    if (!(sectionRadius >= 0.001))
        return 0;
    return truncateDecimals(sectionRadius, 1000);
}

// How a plane's area with the atom's chain alone follows from the whole structure's pass: it is
// the same; it is 0 because circles of the own chain alone settled the plane there; or it is
// computed again.
enum ePlaneAlone : unsigned char { planeAloneAsRecorded, planeAloneSettledByOwnChain, planeAloneComputedAgain };

// Each plane's slice area in the whole structure, and what the plane loop saw of other chains; the
// planes that another chain's circle crosses or encloses are marked in areaAlone.
void startRecording(unsigned planeCount, sSliceBuffers& buffers)
{
    buffers.planeAreas.assign(planeCount, 0.0);
    buffers.planeAlone.assign(planeCount, planeAloneAsRecorded);
    buffers.otherChainInGap = false;
}

// After a plane, hints are left only when they settled it: their circles enclose the own circle
// or certainly cover it, whatever the other circles do. When all of them belong to the own chain,
// they settle the plane alone too.
bool hintsOfOwnChain(const sSliceBuffers& buffers)
{
    if (buffers.hintCount == 0)
        return false;
    for (unsigned h = 0; h < buffers.hintCount; ++h) {
        if (buffers.otherChain[buffers.overlappingIndex[buffers.hints[h]]])
            return false;
    }
    return true;
}

void recordPlane(unsigned k, double area, sSliceBuffers& buffers)
{
    buffers.planeAreas[k] = area;
    if (buffers.otherChainInGap)
        buffers.planeAlone[k] = planeAloneComputedAgain;
    else if (hintsOfOwnChain(buffers))
        buffers.planeAlone[k] = planeAloneSettledByOwnChain;
    buffers.otherChainInGap = false;
}

// Which planes the plane loop computes: all, all while recording their areas, or only those
// marked in planeAlone, taking the recorded areas of the others.
enum class ePlanes { all, recording, marked };

// The plane loop: the sum of the truncated slice areas of the planes, from the top down. One loop
// serves every use, so that the steps of a plane are compiled into it once.
double sumPlanes(ePlanes planes, eSliceKernel kernel, const sSliceSphere& atom, double expandedRadius, double halfSlab,
    sSliceBuffers& buffers)
{
    const std::vector<double>& heights = buffers.planeHeights;
    const unsigned planeCount = static_cast<unsigned>(heights.size());
    double asa = 0;
    for (unsigned k = 0; k < planeCount; ++k) {
        if (planes == ePlanes::marked && buffers.planeAlone[k] != planeAloneComputedAgain) {
            asa += buffers.planeAreas[k];
            continue;
        }
        const double planeZ = heights[k];
        const double ownRadius = buffers.ownRadii[k];
        if (ownRadius == 0)
            continue;
        if (settledByHintsOf(kernel, ownRadius, planeZ, buffers)) {
            if (planes == ePlanes::recording)
                recordPlane(k, 0, buffers);
            continue;
        }
        bool enclosed = false;
        switch (kernel) {
#if defined(ZELKON_WIDE_SLICES)
        case eSliceKernel::avx512:
            enclosed = sortCirclesAvx512(ownRadius, planeZ, buffers);
            break;
        case eSliceKernel::avx2:
            enclosed = sortCirclesAvx2(ownRadius, planeZ, buffers);
            break;
#endif
#if defined(ZELKON_SSE2_SLICES)
        case eSliceKernel::sse2:
            enclosed = sortCirclesSse2(ownRadius, planeZ, buffers);
            break;
#endif
        default:
            enclosed = sortCirclesPlain(ownRadius, planeZ, buffers);
            break;
        }

        // A plane closer than t/2 to a pole stands for the half slab on the centre side plus
        // the distance to the pole.
        const double dz = std::fabs(planeZ - atom.z);
        const double effectiveThickness = halfSlab + std::min(halfSlab, std::fabs(expandedRadius - dz));
        const bool paired = kernel != eSliceKernel::plain;
        const double freeLength = enclosed ? 0
            : paired                       ? freeArcLength<true>(ownRadius, planeZ, buffers)
                                           : freeArcLength<false>(ownRadius, planeZ, buffers);
        const double sliceArea = freeLength * expandedRadius * effectiveThickness / ownRadius;
        const double planeArea = truncateDecimals(sliceArea, 10000);
        asa += planeArea;
        if (planes == ePlanes::recording)
            recordPlane(k, planeArea, buffers);
    }
    return asa;
}

// Marks to be computed again the planes where the circle of another chain's overlapping neighbour
// crosses or encloses the own circle, by the same tests as the plane loop, unless the own chain's
// circles settled them; true when any plane is marked, the ones marked while recording included.
bool markPlanesMetByOtherChain(sSliceBuffers& buffers)
{
    const std::vector<double>& heights = buffers.planeHeights;
    std::vector<unsigned char>& alone = buffers.planeAlone;
    for (unsigned n = 0; n < buffers.overlappingCount; ++n) {
        if (!buffers.otherChain[buffers.overlappingIndex[n]])
            continue;
        for (unsigned k = 0; k < heights.size(); ++k) {
            const double planeZ = heights[k];
            if (alone[k] != planeAloneAsRecorded || !(buffers.laneBelow[n] < planeZ && planeZ < buffers.laneAbove[n]))
                continue;
            const double ownRadius = buffers.ownRadii[k];
            if (ownRadius == 0)
                continue;
            const sLaneCircle circle = laneCircle(n, ownRadius, planeZ, buffers);
            if (circle.crosses | circle.encloses)
                alone[k] = planeAloneComputedAgain;
        }
    }
    return std::find(alone.begin(), alone.end(), planeAloneComputedAgain) != alone.end();
}

// Leaves the candidates of other chains out of the sorted candidates, keeping the order of the
// others.
void keepOwnChain(sSliceBuffers& buffers)
{
    const unsigned char* otherChain = buffers.otherChain;
    auto keep = [otherChain](std::vector<unsigned>& indices, unsigned& count) {
        const auto end = std::remove_if(
            indices.begin(), indices.begin() + count, [otherChain](unsigned j) { return otherChain[j] != 0; });
        count = static_cast<unsigned>(end - indices.begin());
    };
    keep(buffers.overlappingIndex, buffers.overlappingCount);
    keep(buffers.separateIndex, buffers.separateCount);
}

// The area with the neighbours of other chains left out, after the plane loop has recorded the
// planes. In a plane that no circle of another chain crosses or encloses, the crossing arcs, and
// so the gaps, are those of the own chain alone; there the other chain's circles change the sweep
// only where one of them falls strictly inside a gap (see freeArcLength). Every other plane keeps
// its slice area, and the planes are summed in the same order as computing the chain alone does,
// so the sum is the same to the last bit.
double areaAlone(const sSliceSphere& atom, const sSliceParameters& slicing, double asa, sSliceBuffers& buffers)
{
    const double expandedRadius = atom.radius + slicing.probeRadius;
    if (!markPlanesMetByOtherChain(buffers))
        return asa;
    const eSliceKernel kernel = activeSliceKernel();
    keepOwnChain(buffers);
    fillLanes(laneWidth(kernel), buffers);
    return sumPlanes(ePlanes::marked, kernel, atom, expandedRadius, slicing.sliceThickness / 2, buffers);
}

// The slice method on the neighbours given; with otherChain, also records each plane's area and
// whether another chain's circle joined its gaps, for areaAlone.
void sliceAtom(const sSliceSphere& atom, const sSliceSphere* neighbours, const unsigned* positions,
    const unsigned char* otherChain, unsigned neighbourCount, const sSliceParameters& slicing, sSliceBuffers& buffers,
    int& sliceCount, double& asa)
{
    const eSliceKernel kernel = activeSliceKernel();
    const double t = slicing.sliceThickness;
    const double p = slicing.probeRadius;
    const double expandedRadius = atom.radius + p;
    if (expandedRadius == 0)
        return;
    sliceCount = slicePlaneCount(atom.z, atom.zTop, slicing);
    asa = 0;
    if (sliceCount <= 0)
        return;

    // Plane heights from the top plane z + (k - 1)t down, by repeated subtraction.
    const unsigned planeCount = static_cast<unsigned>(sliceCount);
    std::vector<double>& heights = buffers.planeHeights;
    heights.resize(planeCount);
    double planeZ = (sliceCount - 1) / 2 * t + atom.z;
    for (unsigned k = 0; k < planeCount; ++k, planeZ -= t)
        heights[k] = planeZ;
    // The own circles of all planes at once: the radii do not wait on the work of the planes above.
    std::vector<double>& ownRadii = buffers.ownRadii;
    ownRadii.resize(planeCount);
    unsigned k = 0;
#if defined(ZELKON_WIDE_SLICES)
    if (laneWidth(kernel) >= 4)
        k = ownCircleRadiiAvx2(heights.data(), planeCount, atom.z, expandedRadius, ownRadii.data());
#endif
    for (; k < planeCount; ++k)
        ownRadii[k] = ownCircleRadius(atom, expandedRadius, heights[k]);
    sortCandidates(atom, neighbours, positions, neighbourCount, p, heights, laneWidth(kernel), buffers);
    fillLanes(laneWidth(kernel), buffers);
    buffers.otherChain = otherChain;
    if (otherChain)
        startRecording(planeCount, buffers);
    asa = sumPlanes(otherChain ? ePlanes::recording : ePlanes::all, kernel, atom, expandedRadius, t / 2, buffers);
    sliceCount = 0;
}

} // namespace

bool sliceKernelAvailable(eSliceKernel kernel)
{
    switch (kernel) {
    case eSliceKernel::plain:
        return true;
    case eSliceKernel::sse2:
#if defined(ZELKON_SSE2_SLICES)
        return true;
#else
        return false;
#endif
    case eSliceKernel::avx2:
#if defined(ZELKON_WIDE_SLICES)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    case eSliceKernel::avx512:
#if defined(ZELKON_WIDE_SLICES)
        return __builtin_cpu_supports("avx512f");
#else
        return false;
#endif
    }
    return false;
}

eSliceKernel activeSliceKernel() { return chosenKernel().load(std::memory_order_relaxed); }

bool selectSliceKernel(eSliceKernel kernel)
{
    if (!sliceKernelAvailable(kernel))
        return false;
    chosenKernel().store(kernel, std::memory_order_relaxed);
    return true;
}

const char* sliceKernelName(eSliceKernel kernel)
{
    switch (kernel) {
    case eSliceKernel::sse2:
        return "SSE2";
    case eSliceKernel::avx2:
        return "AVX2";
    case eSliceKernel::avx512:
        return "AVX-512F";
    case eSliceKernel::plain:
        break;
    }
    return "plain";
}

int slicePlaneCount(double z, double zTop, const sSliceParameters& slicing)
{
    const double sliceThickness = slicing.sliceThickness;
    // A thickness that cannot advance the running height would never reach the top.
    if (!(sliceThickness > 0))
        return -1;
    const double top = zTop + slicing.probeRadius;
    double height = z;
    long long steps = 0;
    while (height < top) {
        const double next = height + sliceThickness;
        if (next == height || steps >= (1LL << 29))
            return -1;
        height = next;
        ++steps;
    }
    return static_cast<int>(2 * steps - 1);
}

void sliceAtomSurface(const sSliceSphere& atom, const sSliceSphere* neighbours, unsigned neighbourCount,
    const sSliceParameters& slicing, sSliceBuffers& buffers, int& sliceCount, double& asa)
{
    sliceAtom(atom, neighbours, nullptr, nullptr, neighbourCount, slicing, buffers, sliceCount, asa);
}

void sliceAtomSurface(const sSliceSphere& atom, const sSliceSphere* spheres, const unsigned* positions,
    unsigned neighbourCount, const sSliceParameters& slicing, sSliceBuffers& buffers, int& sliceCount, double& asa)
{
    sliceAtom(atom, spheres, positions, nullptr, neighbourCount, slicing, buffers, sliceCount, asa);
}

void sliceAtomSurfaceAndAlone(const sSliceSphere& atom, const sSliceSphere* neighbours, const unsigned char* otherChain,
    unsigned neighbourCount, const sSliceParameters& slicing, sSliceBuffers& buffers, int& sliceCount, double& asa,
    double& asaAlone)
{
    sliceAtomSurfaceAndAlone(
        atom, neighbours, nullptr, otherChain, neighbourCount, slicing, buffers, sliceCount, asa, asaAlone);
}

void sliceAtomSurfaceAndAlone(const sSliceSphere& atom, const sSliceSphere* spheres, const unsigned* positions,
    const unsigned char* otherChain, unsigned neighbourCount, const sSliceParameters& slicing, sSliceBuffers& buffers,
    int& sliceCount, double& asa, double& asaAlone)
{
    buffers.planeAreas.clear();
    sliceAtom(atom, spheres, positions, otherChain, neighbourCount, slicing, buffers, sliceCount, asa);
    // Without planes the areas are equal: both 0, or both left as they were.
    asaAlone = buffers.planeAreas.empty() ? asa : areaAlone(atom, slicing, asa, buffers);
}
