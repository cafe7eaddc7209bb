// SPDX-License-Identifier: GPL-3.0-or-later
// Accessible surface area of one atom by the slice method of Lee & Richards (1971): planes
// perpendicular to z cut the probe-expanded sphere into circles, and the arc of each circle that
// no neighbour circle covers, scaled to the sphere, is the slice's share of the area.
#include "residue_atom.h"
#include "slice_geometry.h"
#include "surface_slicing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

using namespace slice_geometry;

namespace {

// A neighbour whose expanded sphere stays this far from the atom's never meets the atom's circle
// in any plane: the circles of a plane lie inside the spheres, so they are at least as far apart.
// The margin dwarfs every rounding error of the circle tests.
constexpr double separationMarginA = 1e-6;

sSliceSphere sliceSphereOf(const cResidueAtom& atom)
{
    return {atom.x, atom.y, atom.z, atom.radius, atom.zBottom, atom.zTop};
}

double directionOf(sSliceNeighbour& neighbour)
{
    if (!neighbour.hasDirection) {
        neighbour.direction = direction(neighbour.dx, neighbour.dy);
        neighbour.hasDirection = true;
    }
    return neighbour.direction;
}

double planeRadicand(const sSliceNeighbour& neighbour, double planeZ)
{
    const double dz = planeZ - neighbour.z;
    return neighbour.expandedSquare - dz * dz;
}

bool cutsPlane(const sSliceNeighbour& neighbour, unsigned k)
{
    return (neighbour.firstPlane <= k) & (k < neighbour.endPlane);
}

// Adds the zero-length segment of a circle that does not cross the own circle, when its direction
// falls strictly inside one of the gaps of the crossing arcs.
void addIfInGap(sSliceNeighbour& neighbour, const std::vector<cCircleSegment>& gaps,
                std::vector<cCircleSegment>& segments)
{
    const double at = reduceAngle(directionOf(neighbour));
    for (const cCircleSegment& gap : gaps) {
        if (gap.start < at && at < gap.end) {
            appendSegments(directionOf(neighbour), 0, segments);
            return;
        }
    }
}

// Whether the crossing arcs certainly cover the whole own circle, in which case its free arc
// length is exactly 0; false when in doubt. Most planes of a buried or half-buried atom are
// settled here without an exact arc-cosine or a sort.
bool certainlyCovered(double ownRadius, const sSliceBuffers& buffers)
{
    std::uint64_t covered = 0;
    for (unsigned c = 0; c < buffers.crossingCount; ++c) {
        const sPlaneCircle& circle = buffers.crossing[c];
        const sSliceNeighbour& neighbour = buffers.overlapping[circle.neighbour];
        const double cosine = crossingCosine(ownRadius, neighbour.distance, circle.radius);
        covered |= coveredBins(neighbour.direction, approximateArcCosine(cosine));
    }
    return covered == ~std::uint64_t(0);
}

// Free arc length of the own circle in plane k, none of whose circles encloses it.
//
// A circle that does not cross the own circle covers the zero-length segment at its direction.
// Such a segment changes the free sum only where it falls strictly inside a gap of the crossing
// arcs, where it splits one addition into two; anywhere else it adds nothing at all. So the
// crossing arcs are swept first, and only the other circles inside the gaps found join them: the
// sum is that of all segments to the last bit.
double freeArcLength(double ownRadius, double planeZ, unsigned k, sSliceBuffers& buffers)
{
    if (certainlyCovered(ownRadius, buffers))
        return 0;

    // The crossing circles come in order of direction, so their arcs come nearly sorted by start;
    // the pieces of arcs through angle 0 go to the two ends.
    std::vector<cCircleSegment>& segments = buffers.segments;
    std::vector<cCircleSegment>& inOrder = buffers.inOrder;
    std::vector<cCircleSegment>& wrapped = buffers.wrapped;
    segments.clear();
    inOrder.clear();
    wrapped.clear();
    for (unsigned c = 0; c < buffers.crossingCount; ++c) {
        const sPlaneCircle& circle = buffers.crossing[c];
        const sSliceNeighbour& neighbour = buffers.overlapping[circle.neighbour];
        const double half = crossingHalfAngle(ownRadius, neighbour.distance, circle.radius);
        const double start = reduceAngle(neighbour.direction - half);
        const double end = reduceAngle(neighbour.direction + half);
        if (start > end) {
            segments.emplace_back(0, end);
            wrapped.emplace_back(start, fullTurn);
        } else {
            inOrder.emplace_back(start, end);
        }
    }
    segments.insert(segments.end(), inOrder.begin(), inOrder.end());
    segments.insert(segments.end(), wrapped.begin(), wrapped.end());
    segments.emplace_back(fullTurn, fullTurn);
    insertionSortByStart(segments.data(), segments.size());

    std::vector<cCircleSegment>& gaps = buffers.gaps;
    gaps.clear();
    double coveredUpTo = 0;
    for (const cCircleSegment& segment : segments) {
        if (segment.start > coveredUpTo)
            gaps.emplace_back(coveredUpTo, segment.start);
        if (segment.end > coveredUpTo)
            coveredUpTo = segment.end;
    }
    if (gaps.empty())
        return freeAngle(segments) * ownRadius;

    const std::size_t crossingCount = segments.size();
    for (unsigned c = 0; c < buffers.notCrossingCount; ++c)
        addIfInGap(buffers.overlapping[buffers.notCrossing[c].neighbour], gaps, segments);
    for (sSliceNeighbour& neighbour : buffers.separate) {
        // As for the overlapping neighbours, a plane that only grazes the pole adds no circle.
        if (cutsPlane(neighbour, k) && planeRadicand(neighbour, planeZ) > 0)
            addIfInGap(neighbour, gaps, segments);
    }
    if (segments.size() != crossingCount)
        insertionSortByStart(segments.data(), segments.size());
    return freeAngle(segments) * ownRadius;
}

// First index of the descending heights at which pass(height) holds, given that it holds from
// some index on; the guess from the spacing is corrected by exact comparisons.
template <class Pass>
unsigned firstPassing(const std::vector<double>& heights, double guess, Pass&& pass)
{
    const unsigned count = static_cast<unsigned>(heights.size());
    unsigned k = 0;
    if (guess > 0)
        k = guess < count ? static_cast<unsigned>(guess) : count;
    while (k > 0 && pass(heights[k - 1]))
        --k;
    while (k < count && !pass(heights[k]))
        ++k;
    return k;
}

} // namespace

int slicePlaneCount(double z, double zTop, double sliceThickness, double probeRadius)
{
    // A thickness that cannot advance the running height would never reach the top.
    if (!(sliceThickness > 0))
        return -1;
    const double top = zTop + probeRadius;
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
                      double sliceThickness, double probeRadius, sSliceBuffers& buffers, int& sliceCount,
                      double& asa)
{
    const double t = sliceThickness;
    const double p = probeRadius;
    const double expandedRadius = atom.radius + p;
    if (expandedRadius == 0)
        return;
    sliceCount = slicePlaneCount(atom.z, atom.zTop, t, p);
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
    const double topPlane = heights[0];

    // The planes that cut a neighbour's expanded sphere, zBottom - p < z < zTop + p, form one run
    // of the descending heights.
    buffers.overlapping.clear();
    buffers.separate.clear();
    for (unsigned j = 0; j < neighbourCount; ++j) {
        const sSliceSphere& neighbour = neighbours[j];
        const double below = neighbour.zBottom - p;
        const double above = neighbour.zTop + p;
        const unsigned first
            = firstPassing(heights, (topPlane - above) / t, [above](double z) { return z < above; });
        const unsigned end
            = firstPassing(heights, (topPlane - below) / t, [below](double z) { return !(z > below); });
        if (first >= end)
            continue;
        sSliceNeighbour seen;
        seen.dx = neighbour.x - atom.x;
        seen.dy = neighbour.y - atom.y;
        seen.distance = std::sqrt(seen.dx * seen.dx + seen.dy * seen.dy);
        const double neighbourExpanded = neighbour.radius + p;
        seen.expandedSquare = neighbourExpanded * neighbourExpanded;
        seen.z = neighbour.z;
        seen.direction = 0;
        seen.hasDirection = false;
        seen.firstPlane = first;
        seen.endPlane = end;
        const double dz = neighbour.z - atom.z;
        const double centreDistance = std::sqrt(seen.distance * seen.distance + dz * dz);
        if (centreDistance > expandedRadius + neighbourExpanded + separationMarginA) {
            buffers.separate.push_back(seen);
        } else {
            directionOf(seen);
            buffers.overlapping.push_back(seen);
        }
    }
    std::sort(buffers.overlapping.begin(), buffers.overlapping.end(),
              [](const sSliceNeighbour& a, const sSliceNeighbour& b) { return a.direction < b.direction; });

    std::vector<sPlaneCircle>& crossing = buffers.crossing;
    std::vector<sPlaneCircle>& notCrossing = buffers.notCrossing;
    const unsigned overlappingCount = static_cast<unsigned>(buffers.overlapping.size());
    if (crossing.size() < overlappingCount) {
        crossing.resize(overlappingCount);
        notCrossing.resize(overlappingCount);
    }
    const double halfSlab = t / 2;
    for (unsigned k = 0; k < planeCount; ++k, --sliceCount) {
        planeZ = heights[k];
        const double dz = std::fabs(planeZ - atom.z);
        if (dz == expandedRadius)
            continue;
        const double sectionRadius = std::sqrt(expandedRadius * expandedRadius - dz * dz);
        if (!(sectionRadius >= 0.001))
            continue;
        const double ownRadius = truncateDecimals(sectionRadius, 1000);

        // Sorted into crossing and other circles without branching on the outcome, which varies
        // from one neighbour to the next.
        unsigned crossingCount = 0;
        unsigned notCrossingCount = 0;
        bool enclosed = false;
        for (unsigned n = 0; n < overlappingCount; ++n) {
            const sSliceNeighbour& neighbour = buffers.overlapping[n];
            const double radicand = planeRadicand(neighbour, planeZ);
            // A plane that only grazes the neighbour's pole can leave a radicand of 0 or a
            // rounding error below it: such a circle covers nothing.
            const bool real = cutsPlane(neighbour, k) & (radicand > 0);
            // Only read when real; computed always, so that no branch skips it.
            const double radius = std::sqrt(std::max(radicand, 0.0));
            // The tests of location(), as flags.
            const double d = neighbour.distance;
            const bool meets = !(ownRadius > d + radius) & !(d - radius >= ownRadius) & real;
            const bool crosses = meets & (radius < d + ownRadius);
            enclosed |= meets & !crosses;
            crossing[crossingCount] = {n, radius};
            notCrossing[notCrossingCount] = {n, radius};
            crossingCount += crosses;
            notCrossingCount += real & !crosses;
        }
        buffers.crossingCount = crossingCount;
        buffers.notCrossingCount = notCrossingCount;

        // A plane closer than t/2 to a pole stands for the half slab on the centre side plus
        // the distance to the pole.
        const double effectiveThickness = halfSlab + std::min(halfSlab, std::fabs(expandedRadius - dz));
        const double freeLength = enclosed ? 0 : freeArcLength(ownRadius, planeZ, k, buffers);
        const double sliceArea = freeLength * expandedRadius * effectiveThickness / ownRadius;
        asa += truncateDecimals(sliceArea, 10000);
    }
}

void cResidueAtom::sliceOnZ(double sliceThickness, double probeRadius)
{
    sliceCount = slicePlaneCount(z, zTop, sliceThickness, probeRadius);
}

void cResidueAtom::setFreeSurface(const cResidueAtom* neighbours, unsigned neighbourCount, double sliceThickness,
                                  double probeRadius)
{
    std::vector<sSliceSphere> spheres;
    spheres.reserve(neighbourCount);
    for (unsigned j = 0; j < neighbourCount; ++j)
        spheres.push_back(sliceSphereOf(neighbours[j]));
    sSliceBuffers buffers;
    sliceAtomSurface(sliceSphereOf(*this), spheres.data(), neighbourCount, sliceThickness, probeRadius, buffers,
                     sliceCount, asa);
}
