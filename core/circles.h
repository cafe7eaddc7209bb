// SPDX-License-Identifier: GPL-3.0-or-later
// Circles of one slicing plane and the arcs of them that other circles cover.
#pragma once

#include <vector>

class cCircleSegment {
public:
    cCircleSegment(double start, double end)
        : start(start)
        , end(end)
    {
    }

    double start;
    double end;
};

bool operator==(const cCircleSegment& a, const cCircleSegment& b);
bool operator!=(const cCircleSegment& a, const cCircleSegment& b);
bool operator<(const cCircleSegment& a, const cCircleSegment& b);
bool operator>(const cCircleSegment& a, const cCircleSegment& b);

class cCircle {
public:
    cCircle(double centerX, double centerY, double radius);

    // 1: other inside this without touching; 0: apart or touching from outside; 2: crossing;
    // 3: this inside the other (touching or equal included).
    int locationTowardsMe(const cCircle& other) const;
    // Half-angle at this centre of the arc the other covers, radians.
    double crossSectionAngle(const cCircle& other) const;
    void createArcs(const cCircle* others, unsigned count);
    // Uncovered arc length in angstrom, free angle truncated to three decimals.
    double getFreeArcLength(const cCircle* others, unsigned count);

    double centerX;
    double centerY;
    double radius;
    bool buried = false;
    std::vector<cCircleSegment> arcs;
};
