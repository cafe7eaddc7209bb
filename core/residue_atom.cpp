// SPDX-License-Identifier: GPL-3.0-or-later
#include "residue_atom.h"

#include "surface_slicing.h"

#include <algorithm>
#include <cmath>

// Holds an atom's geometry, compares distances between atoms and hands spheres to the slicing
// code. The constructor derives zTop and zBottom once from z and radius; slicing reads the stored
// values, so code that later changes z or radius must renew them too.
cResidueAtom::cResidueAtom(
    const std::string& atomName, const std::string& atomId, double x, double y, double z, double radius)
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

sSliceSphere sliceSphereOf(const cResidueAtom& atom)
{
    return { atom.x, atom.y, atom.z, atom.radius, atom.zBottom, atom.zTop };
}

} // namespace

double centreDistance(const cResidueAtom& a, const cResidueAtom& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    const double dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool cResidueAtom::isInRangeByCenter(const cResidueAtom& other, double range) const
{
    const double d = centreDistance(*this, other);
    // The zero test keeps an atom from being its own neighbour; it also excludes another atom at
    // exactly the same centre.
    return d <= range && d != 0;
}

bool cResidueAtom::doesIntersect(const cResidueAtom& other, double probeRadius) const
{
    const double d = centreDistance(*this, other);
    // The probe widens both radii, hence the factor 2: radii 1.88 and 1.46 with a probe of 1.4
    // give a limit of 6.14.
    return d <= radius + other.radius + 2 * probeRadius && d != 0;
}

void setMinMaxPoints(const cResidueAtom* atoms, unsigned atomCount, sPoint* maxPoint, sPoint* minPoint)
{
    if (atomCount == 0)
        return;
    // A corner moves only for a strictly greater (smaller) value, which is what std::max
    // (std::min) with the corner first does; it also lets the compiler drop the branches.
    sPoint upper { atoms[0].x, atoms[0].y, atoms[0].z };
    // Both corners start at the first atom, not at zero, so atoms lying wholly at negative
    // coordinates still get a true maximum.
    sPoint lower = upper;
    for (unsigned i = 1; i < atomCount; ++i) {
        const cResidueAtom& atom = atoms[i];
        upper.x = std::max(upper.x, atom.x);
        upper.y = std::max(upper.y, atom.y);
        upper.z = std::max(upper.z, atom.z);
        lower.x = std::min(lower.x, atom.x);
        lower.y = std::min(lower.y, atom.y);
        lower.z = std::min(lower.z, atom.z);
    }
    *maxPoint = upper;
    *minPoint = lower;
}

void cResidueAtom::sliceOnZ(const sSliceParameters& slicing) { sliceCount = slicePlaneCount(z, zTop, slicing); }

void cResidueAtom::setFreeSurface(
    const cResidueAtom* neighbours, unsigned neighbourCount, const sSliceParameters& slicing)
{
    std::vector<sSliceSphere> spheres;
    spheres.reserve(neighbourCount);
    for (unsigned j = 0; j < neighbourCount; ++j)
        spheres.push_back(sliceSphereOf(neighbours[j]));
    // The buffers last for this call only, so separate calls share no working storage.
    sSliceBuffers buffers;
    sliceAtomSurface(sliceSphereOf(*this), spheres.data(), neighbourCount, slicing, buffers, sliceCount, asa);
}
