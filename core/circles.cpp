// SPDX-License-Identifier: GPL-3.0-or-later
// Circles of one slicing plane: how two circles lie, the arc one covers of the other, and the
// free arc length left by many.
#include "circles.h"

#include "slice_geometry.h"

#include <cmath>

using namespace slice_geometry;

// Segments compare by their start alone, so two arcs with equal starts and different ends count as
// equal.
bool operator==(const cCircleSegment& a, const cCircleSegment& b) { return a.start == b.start; }

bool operator!=(const cCircleSegment& a, const cCircleSegment& b) { return a.start != b.start; }

bool operator<(const cCircleSegment& a, const cCircleSegment& b) { return a.start < b.start; }

bool operator>(const cCircleSegment& a, const cCircleSegment& b) { return a.start > b.start; }

cCircle::cCircle(double centerX, double centerY, double radius)
    : centerX(centerX)
    , centerY(centerY)
    , radius(radius)
{
}

namespace {

double centreDistance(const cCircle& a, const cCircle& b)
{
    const double dx = b.centerX - a.centerX;
    const double dy = b.centerY - a.centerY;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// The own radius goes first, which makes the result read from this circle's side.
int cCircle::locationTowardsMe(const cCircle& other) const
{
    return location(radius, centreDistance(*this, other), other.radius);
}

double cCircle::crossSectionAngle(const cCircle& other) const
{
    const double d = centreDistance(*this, other);
    return halfAngle(location(radius, d, other.radius), radius, d, other.radius);
}

void cCircle::createArcs(const cCircle* others, unsigned count)
{
    arcs.clear();
    arcs.reserve(100);
    buried = false;
    for (unsigned i = 0; i < count; ++i) {
        const cCircle& other = others[i];
        const double d = centreDistance(*this, other);
        const int where = location(radius, d, other.radius);
        // One circle covers this one whole; getFreeArcLength goes by this flag and not by the
        // arcs.
        if (where == 3)
            buried = true;
        appendSegments(direction(other.centerX - centerX, other.centerY - centerY),
            halfAngle(where, radius, d, other.radius), arcs);
    }
    // Start and end are equal, so this segment covers nothing; with it the list is not empty even
    // when no other circle was given.
    arcs.emplace_back(fullTurn, fullTurn);
    sortByStart(arcs);
}

// createArcs runs first because it resets and refills both arcs and buried, so nothing is left
// from an earlier call.
double cCircle::getFreeArcLength(const cCircle* others, unsigned count)
{
    createArcs(others, count);
    if (buried)
        return 0;
    // An angle in radians times the radius is a length: 3.141 free at radius 2 gives 6.282.
    return freeAngle(arcs) * radius;
}
