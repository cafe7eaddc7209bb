// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of one slicing plane, shared by the circle classes and the per-atom area loop so
// that both give the same numbers to the last bit.
#pragma once

#include "circles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace slice_geometry {

constexpr double fullTurn = 2 * M_PI;

// value truncated toward zero to 1/scale. The truncation goes through a 32-bit integer, as the
// stored areas always have; a value too large for one is truncated in floating point instead.
inline double truncateDecimals(double value, double scale)
{
    const double scaled = value * scale;
    if (scaled > double(INT_MIN) && scaled < double(INT_MAX))
        return static_cast<int>(scaled) / scale;
    return std::trunc(scaled) / scale;
}

// See cCircle::locationTowardsMe; d is the centre distance, radius this circle's.
inline int location(double radius, double d, double otherRadius)
{
    if (radius > d + otherRadius)
        return 1;
    if (d - otherRadius >= radius)
        return 0;
    if (otherRadius < d + radius)
        return 2;
    return 3;
}

// Half-angle of the arc covered by a crossing circle (location 2). Rounding can push the cosine
// of nearly touching circles just outside [-1, 1].
inline double crossingHalfAngle(double radius, double d, double otherRadius)
{
    double cosine = (radius * radius + d * d - otherRadius * otherRadius) / (2 * radius * d);
    cosine = std::clamp(cosine, -1.0, 1.0);
    return std::acos(cosine);
}

inline double halfAngle(int where, double radius, double d, double otherRadius)
{
    if (where == 0 || where == 1)
        return 0;
    if (where == 3)
        return M_PI;
    return crossingHalfAngle(radius, d, otherRadius);
}

inline double reduceAngle(double angle)
{
    return angle - fullTurn * std::floor(angle / fullTurn);
}

// The covered interval [direction - half, direction + half], split in two where it passes
// through angle 0.
inline void appendSegments(double direction, double half, std::vector<cCircleSegment>& segments)
{
    const double start = reduceAngle(direction - half);
    const double end = reduceAngle(direction + half);
    if (start > end) {
        segments.emplace_back(0, end);
        segments.emplace_back(start, fullTurn);
    } else {
        segments.emplace_back(start, end);
    }
}

inline double direction(double dx, double dy)
{
    double phi = std::atan2(dy, dx);
    if (phi < 0)
        phi += fullTurn;
    return phi;
}

inline void sortByStart(std::vector<cCircleSegment>& segments)
{
    // Planes hold few arcs: insertion sort beats the general sort there.
    if (segments.size() > 48) {
        std::sort(segments.begin(), segments.end(),
                  [](const cCircleSegment& a, const cCircleSegment& b) { return a.start < b.start; });
        return;
    }
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const cCircleSegment moving = segments[i];
        std::size_t j = i;
        while (j > 0 && moving.start < segments[j - 1].start) {
            segments[j] = segments[j - 1];
            --j;
        }
        segments[j] = moving;
    }
}

// Sum of the gaps between the sorted covered segments, the closing (2 pi, 2 pi) included,
// truncated to three decimals and at least 0. The sum does not depend on the order of segments
// with equal starts.
inline double freeAngle(const std::vector<cCircleSegment>& sortedSegments)
{
    double coveredUpTo = 0;
    double free = 0;
    for (const cCircleSegment& segment : sortedSegments) {
        if (segment.start >= coveredUpTo)
            free += segment.start - coveredUpTo;
        if (segment.end > coveredUpTo)
            coveredUpTo = segment.end;
    }
    free += fullTurn - coveredUpTo;
    const double truncated = truncateDecimals(free, 1000);
    return truncated < 0 ? 0 : truncated;
}

} // namespace slice_geometry
