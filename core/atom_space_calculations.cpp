// SPDX-License-Identifier: GPL-3.0-or-later
// Per-atom computations over an atom range: accessible surface area, depth index and
// protrusion index. Each atom's value depends only on the positions and radii of the others
// (and, for the depth, on their areas), so the atoms are spread over threads with identical
// results for every thread count.
#include "atom_space_calculations.h"

#include "atom_grid.h"
#include "atom_parallel.h"
#include "surface_slicing.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The neighbour query of the area is generous: every atom up to this radius is a candidate.
constexpr double maximumAtomRadiusA = 2.0;

// 4 pi / 3.
constexpr double sphereVolumeFactor = 4.1887902047863905;

// Starting value of the nearest-distance search of the depth index.
constexpr double depthSearchStartA = 9999999.0;

struct sAreaState {
    // The candidates' positions in the grid.
    std::vector<unsigned> candidateIndices;
    std::vector<unsigned char> candidateOfOtherChain;
    sSliceBuffers buffers;
};

double farthestBoxDistance(const cResidueAtom& atom, const sPoint& maxPoint, const sPoint& minPoint)
{
    const double dx = std::max(std::fabs(atom.x - maxPoint.x), std::fabs(atom.x - minPoint.x));
    const double dy = std::max(std::fabs(atom.y - maxPoint.y), std::fabs(atom.y - minPoint.y));
    const double dz = std::max(std::fabs(atom.z - maxPoint.z), std::fabs(atom.z - minPoint.z));
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

namespace {

// Which atoms an area pass computes, and against which neighbours.
struct sAreaPass {
    // Chain of each atom; null: chains play no part.
    const unsigned* chainOfAtom = nullptr;
    // Set for each atom among whose neighbour candidates is an atom of another chain.
    unsigned char* nearOtherChain = nullptr;
    // Compute only the atoms marked in nearOtherChain, against the atoms of their own chain.
    bool markedAgainstOwnChain = false;
    // With nearOtherChain and not markedAgainstOwnChain: each atom's area with its chain alone.
    double* areasAlone = nullptr;
};

// The candidates given by their grid positions; chainAt holds the chain of each position.
bool anyOfOtherChain(const unsigned* positions, unsigned candidateCount, const unsigned* chainAt, unsigned ownChain)
{
    bool any = false;
    for (unsigned c = 0; c < candidateCount; ++c)
        any |= chainAt[positions[c]] != ownChain;
    return any;
}

void markOtherChains(const unsigned* positions, unsigned candidateCount, const unsigned* chainAt, unsigned ownChain,
    std::vector<unsigned char>& ofOtherChain)
{
    ofOtherChain.resize(candidateCount);
    for (unsigned c = 0; c < candidateCount; ++c)
        ofOtherChain[c] = chainAt[positions[c]] != ownChain;
}

void areaPass(cResidueAtom* atoms, unsigned count, const sPoint& maxPoint, const sPoint& minPoint,
    const sSliceParameters& slicing, const sAreaPass& pass, const sComputeOptions& options)
{
    const double probeRadius = slicing.probeRadius;
    if (count == 0)
        return;
    const cAtomGrid grid(
        atoms, count, maxPoint, minPoint, -1, cAtomGrid::eCopies::spheres, effectiveThreadCount(options));
    // The chain of the atom at each grid position, so that a candidate's chain is one read away.
    std::vector<unsigned> chainAt;
    if (pass.chainOfAtom) {
        chainAt.resize(grid.storedAtomCount());
        for (unsigned e = 0; e < chainAt.size(); ++e)
            chainAt[e] = pass.chainOfAtom[grid.atomIndexAt(e)];
    }

    std::vector<unsigned> selected;
    if (pass.markedAgainstOwnChain) {
        for (unsigned i = 0; i < count; ++i) {
            if (pass.nearOtherChain[i])
                selected.push_back(i);
        }
    }
    const unsigned workCount = pass.markedAgainstOwnChain ? static_cast<unsigned>(selected.size()) : count;
    forEachAtomBlock<sAreaState>(workCount, options, [&](unsigned begin, unsigned end, sAreaState& state) {
        for (unsigned w = begin; w < end; ++w) {
            const unsigned i = pass.markedAgainstOwnChain ? selected[w] : w;
            cResidueAtom& atom = atoms[i];
            const sSliceSphere sphere { atom.x, atom.y, atom.z, atom.radius, atom.zBottom, atom.zTop };
            // Candidates within radius_i + radius_j + 4p: some of them cover nothing. Their spheres
            // are read in the grid, by position.
            const sSliceSphere* spheres = grid.sliceSpheres();
            unsigned candidateCount = grid.getNeighbourSpherePositionsByRadius(
                atom, 2 * probeRadius, maximumAtomRadiusA, state.candidateIndices);
            unsigned* positions = state.candidateIndices.data();
            if (pass.markedAgainstOwnChain) {
                const unsigned ownChain = pass.chainOfAtom[i];
                unsigned kept = 0;
                for (unsigned c = 0; c < candidateCount; ++c) {
                    const unsigned position = positions[c];
                    positions[kept] = position;
                    kept += chainAt[position] == ownChain;
                }
                candidateCount = kept;
            } else if (pass.nearOtherChain) {
                // Any candidate can add a circle to a plane, if only one that falls into a gap.
                const unsigned ownChain = pass.chainOfAtom[i];
                const bool near = anyOfOtherChain(positions, candidateCount, chainAt.data(), ownChain);
                pass.nearOtherChain[i] = near;
                if (near && pass.areasAlone) {
                    markOtherChains(positions, candidateCount, chainAt.data(), ownChain, state.candidateOfOtherChain);
                    sliceAtomSurfaceAndAlone(sphere, spheres, positions, state.candidateOfOtherChain.data(),
                        candidateCount, slicing, state.buffers, atom.sliceCount, atom.asa, pass.areasAlone[i]);
                    continue;
                }
            }
            sliceAtomSurface(
                sphere, spheres, positions, candidateCount, slicing, state.buffers, atom.sliceCount, atom.asa);
            if (pass.areasAlone)
                pass.areasAlone[i] = atom.asa;
        }
    });
}

} // namespace

void calculateAtomASA(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    const sSliceParameters& slicing, const sComputeOptions& options)
{
    areaPass(atoms, count, maxPoint, minPoint, slicing, {}, options);
}

bool chainAreasFollowFromComplex(const cResidueAtom* atoms, unsigned count, unsigned threads)
{
    // With every radius within the neighbour query's allowance, the query finds exactly the atoms
    // within reach, whatever grid it runs on; a larger radius makes it depend on the cells.
    auto withinAllowance = [](const cResidueAtom& atom) { return atom.radius <= maximumAtomRadiusA; };
    // A large structure in parts on the threads.
    constexpr unsigned fewestAtomsPerPart = 1 << 15;
    const unsigned parts = std::min(std::max(threads, 1u), std::max(1u, count / fewestAtomsPerPart));
    std::vector<unsigned char> partHolds(parts, 0);
    forEachPart(count, parts, [&](unsigned part, std::size_t begin, std::size_t end) {
        partHolds[part] = std::all_of(atoms + begin, atoms + end, withinAllowance);
    });
    return std::all_of(partHolds.begin(), partHolds.end(), [](unsigned char holds) { return holds != 0; });
}

void calculateAtomASAMarkingChainContacts(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    const sSliceParameters& slicing, const std::vector<unsigned>& chainOfAtom,
    std::vector<unsigned char>& nearOtherChain, std::vector<double>* areasAlone, const sComputeOptions& options)
{
    nearOtherChain.assign(count, 0);
    sAreaPass pass;
    pass.chainOfAtom = chainOfAtom.data();
    pass.nearOtherChain = nearOtherChain.data();
    if (areasAlone) {
        areasAlone->assign(count, 0.0);
        pass.areasAlone = areasAlone->data();
    }
    areaPass(atoms, count, maxPoint, minPoint, slicing, pass, options);
}

void calculateMarkedAtomASAAlone(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    const sSliceParameters& slicing, const std::vector<unsigned>& chainOfAtom,
    const std::vector<unsigned char>& nearOtherChain, const sComputeOptions& options)
{
    sAreaPass pass;
    pass.chainOfAtom = chainOfAtom.data();
    pass.nearOtherChain = const_cast<unsigned char*>(nearOtherChain.data());
    pass.markedAgainstOwnChain = true;
    areaPass(atoms, count, maxPoint, minPoint, slicing, pass, options);
}

void calculateAtomDepthIndex(cResidueAtom* atoms, unsigned count, const sComputeOptions& options)
{
    std::vector<cResidueAtom> exposed;
    std::vector<unsigned> buried;
    for (unsigned i = 0; i < count; ++i) {
        if (atoms[i].asa != 0) {
            atoms[i].depthIndex = 0;
            exposed.push_back(atoms[i]);
        } else {
            buried.push_back(i);
        }
    }
    if (exposed.empty() || buried.empty())
        return;

    sPoint exposedMax;
    sPoint exposedMin;
    setMinMaxPoints(exposed.data(), static_cast<unsigned>(exposed.size()), &exposedMax, &exposedMin);
    const cAtomGrid grid(exposed.data(), static_cast<unsigned>(exposed.size()), exposedMax, exposedMin, -1,
        cAtomGrid::eCopies::whole, effectiveThreadCount(options));

    forEachAtomBlock<std::vector<unsigned>>(
        static_cast<unsigned>(buried.size()), options, [&](unsigned begin, unsigned end, std::vector<unsigned>& found) {
            for (unsigned b = begin; b < end; ++b) {
                cResidueAtom& atom = atoms[buried[b]];
                // Beyond the farthest corner of the exposed atoms' box there is nothing to find;
                // an atom whose only exposed atoms sit at its own centre keeps its value.
                const double searchLimit = farthestBoxDistance(atom, exposedMax, exposedMin) + 1;
                double range = 0;
                do {
                    range += 1.0;
                    grid.getNeighbourIndicesByCenter(atom, range, found);
                } while (found.empty() && range <= searchLimit);
                if (found.empty())
                    continue;
                double nearest = depthSearchStartA;
                for (unsigned index : found) {
                    const cResidueAtom& other = grid.storedAtom(index);
                    const double dx = atom.x - other.x;
                    const double dy = atom.y - other.y;
                    const double dz = atom.z - other.z;
                    nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy + dz * dz));
                }
                atom.depthIndex = nearest;
            }
        });
}

void calculateAtomProtrusionIndex(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    double sphereRadius, double atomVolume, const sComputeOptions& options)
{
    const double sphereVolume = std::pow(sphereRadius, 3) * sphereVolumeFactor;
    if (count == 0)
        return;
    const cAtomGrid grid(
        atoms, count, maxPoint, minPoint, -1, cAtomGrid::eCopies::positions, effectiveThreadCount(options));
    struct sNoState { };
    forEachAtomBlock<sNoState>(count, options, [&](unsigned begin, unsigned end, sNoState&) {
        for (unsigned i = begin; i < end; ++i) {
            cResidueAtom& atom = atoms[i];
            const unsigned inSphere = grid.countNeighboursInRangeByCenter(atom, sphereRadius);
            // The occupied volume cannot exceed the sphere; an atom alone in its sphere has no
            // occupied volume and an infinite index.
            const double occupiedVolume = std::min(inSphere * atomVolume, sphereVolume);
            atom.protrusionIndex = (sphereVolume - occupiedVolume) / occupiedVolume;
        }
    });
}
