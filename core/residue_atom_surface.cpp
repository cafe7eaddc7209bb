// SPDX-License-Identifier: GPL-3.0-or-later
// Accessible surface area of one atom by the slice method of Lee & Richards (1971): planes
// perpendicular to z cut the probe-expanded sphere into circles, and the arc of each circle that
// no neighbour circle covers, scaled to the sphere, is the slice's share of the area.
#include "residue_atom.h"
#include "slice_geometry.h"
#include "surface_slicing.h"

#include <algorithm>
#include <cmath>

using namespace slice_geometry;

namespace {

sSliceSphere sliceSphereOf(const cResidueAtom& atom)
{
    return {atom.x, atom.y, atom.z, atom.radius, atom.zBottom, atom.zTop};
}

// Free arc length of the own circle (centre (x, y), radius) against the plane's circles; 0 as
// soon as one circle encloses it, before any angle is computed.
double freeArcLength(double radius, std::vector<sPlaneCircle>& circles, std::vector<cCircleSegment>& segments)
{
    for (const sPlaneCircle& circle : circles) {
        if (circle.location == 3)
            return 0;
    }
    segments.clear();
    for (const sPlaneCircle& circle : circles) {
        appendSegments(direction(circle.dx, circle.dy),
                       halfAngle(circle.location, radius, circle.distance, circle.radius), segments);
    }
    segments.emplace_back(fullTurn, fullTurn);
    sortByStart(segments);
    return freeAngle(segments) * radius;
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
    // The top plane z + (k - 1)t, from the integer half of the plane count.
    double planeZ = (sliceCount - 1) / 2 * t + atom.z;
    asa = 0;
    std::vector<sPlaneCircle>& circles = buffers.circles;
    for (; sliceCount > 0; planeZ -= t, --sliceCount) {
        const double dz = std::fabs(planeZ - atom.z);
        if (dz == expandedRadius)
            continue;
        const double sectionRadius = std::sqrt(expandedRadius * expandedRadius - dz * dz);
        if (!(sectionRadius >= 0.001))
            continue;
        const double ownRadius = truncateDecimals(sectionRadius, 1000);

        circles.clear();
        for (unsigned j = 0; j < neighbourCount; ++j) {
            const sSliceSphere& neighbour = neighbours[j];
            if (!(neighbour.zBottom - p < planeZ && planeZ < neighbour.zTop + p))
                continue;
            const double neighbourExpanded = neighbour.radius + p;
            const double neighbourDz = planeZ - neighbour.z;
            const double radicand = neighbourExpanded * neighbourExpanded - neighbourDz * neighbourDz;
            // A plane that only grazes the neighbour's pole can leave a radicand of 0 or a
            // rounding error below it: such a circle covers nothing.
            if (!(radicand > 0))
                continue;
            sPlaneCircle circle;
            circle.radius = std::sqrt(radicand);
            circle.dx = neighbour.x - atom.x;
            circle.dy = neighbour.y - atom.y;
            circle.distance = std::sqrt(circle.dx * circle.dx + circle.dy * circle.dy);
            circle.location = location(ownRadius, circle.distance, circle.radius);
            circles.push_back(circle);
        }

        // A plane closer than t/2 to a pole stands for the half slab on the centre side plus
        // the distance to the pole.
        const double halfSlab = t / 2;
        const double effectiveThickness = halfSlab + std::min(halfSlab, std::fabs(expandedRadius - dz));
        const double freeLength = freeArcLength(ownRadius, circles, buffers.segments);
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
