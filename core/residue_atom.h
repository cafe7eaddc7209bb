// SPDX-License-Identifier: GPL-3.0-or-later
// One atom of a structure: identity, geometry and the values the analyses compute for it.
#pragma once

#include "slice_parameters.h"

#include <string>

class cChainResidue;

// A point in angstrom; used for bounding corners.
struct sPoint {
    double x = 0;
    double y = 0;
    double z = 0;
};

class cResidueAtom;

// Per-axis maximum and minimum of the centres of atomCount atoms; both corners stay as they were
// when atomCount is 0. Radii play no part.
void setMinMaxPoints(const cResidueAtom* atoms, unsigned atomCount, sPoint* maxPoint, sPoint* minPoint);

class cResidueAtom {
public:
    cResidueAtom() = default;
    cResidueAtom(const std::string& atomName, const std::string& atomId, double x, double y, double z, double radius);

    // Centre distance d with 0 < d <= range.
    bool isInRangeByCenter(const cResidueAtom& other, double range) const;
    // Centre distance d with 0 < d <= radius + other.radius + 2 * probeRadius.
    bool doesIntersect(const cResidueAtom& other, double probeRadius) const;

    // Number of z planes through the probe-expanded sphere (2k - 1), or -1 when there are none.
    void sliceOnZ(const sSliceParameters& slicing);
    // Lee & Richards slice area of this atom against the given candidate neighbours.
    void setFreeSurface(const cResidueAtom* neighbours, unsigned neighbourCount, const sSliceParameters& slicing);

    std::string atomName;
    std::string atomId;
    double asa = 0;
    double protrusionIndex = 0;
    double depthIndex = 0;
    double x = 0;
    double y = 0;
    double z = 0;
    double radius = 0;
    double zTop = 0;
    double zBottom = 0;
    int sliceCount = 0;
    // The element symbol as the file gives it (PDB columns 77-78, mmCIF type_symbol), blank when
    // it gives none; two characters in the padding after sliceCount.
    char element[2] = { ' ', ' ' };
    cChainResidue* residue = nullptr;
};

// The distance between the centres of two atoms, angstrom.
double centreDistance(const cResidueAtom& a, const cResidueAtom& b);
