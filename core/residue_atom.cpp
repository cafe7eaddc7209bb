// SPDX-License-Identifier: GPL-3.0-or-later
#include "residue_atom.h"

#include <cmath>

cResidueAtom::cResidueAtom(const std::string& atomName, const std::string& atomId, double x, double y, double z,
                           double radius)
    : atomName(atomName)
    , atomId(atomId)
    , x(x)
    , y(y)
    , z(z)
    , radius(radius)
    , zTop(z + radius)
    , zBottom(z - radius)
{
}

namespace {

double centreDistance(const cResidueAtom& a, const cResidueAtom& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

bool cResidueAtom::isInRangeByCenter(const cResidueAtom& other, double range) const
{
    const double d = centreDistance(*this, other);
    return d <= range && d != 0;
}

bool cResidueAtom::doesIntersect(const cResidueAtom& other, double probeRadius) const
{
    const double d = centreDistance(*this, other);
    return d <= radius + other.radius + 2 * probeRadius && d != 0;
}

void setMinMaxPoints(const cResidueAtom* atoms, unsigned atomCount, sPoint* maxPoint, sPoint* minPoint)
{
    if (atomCount == 0)
        return;
    *maxPoint = {atoms[0].x, atoms[0].y, atoms[0].z};
    *minPoint = *maxPoint;
    for (unsigned i = 1; i < atomCount; ++i) {
        const cResidueAtom& atom = atoms[i];
        if (atom.x > maxPoint->x) maxPoint->x = atom.x;
        if (atom.y > maxPoint->y) maxPoint->y = atom.y;
        if (atom.z > maxPoint->z) maxPoint->z = atom.z;
        if (atom.x < minPoint->x) minPoint->x = atom.x;
        if (atom.y < minPoint->y) minPoint->y = atom.y;
        if (atom.z < minPoint->z) minPoint->z = atom.z;
    }
}
