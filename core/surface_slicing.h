// SPDX-License-Identifier: GPL-3.0-or-later
// The Lee & Richards (1971) slice area of one atom, on compact copies of the atoms: the loop
// behind cResidueAtom::setFreeSurface and calculateAtomASA.
#pragma once

#include "circles.h"
#include "slice_parameters.h"
#include "slice_sphere.h"

#include <array>
#include <cstdint>
#include <vector>

// A neighbour's direction from the atom in the planes, fixed for all planes: the offset of its
// centre, the rough direction (see roughDirection) of the coverage tests, and the exact one,
// computed when an exact arc or segment first needs it.
struct sSliceNeighbour {
    double dx;
    double dy;
    double roughDirection;
    double direction;
    bool hasDirection;
};

// Working storage of one thread; it grows to the largest atom seen and is then reused.
struct sSliceBuffers {
    std::vector<double> planeHeights;
    // The truncated radius of the own circle in each plane, 0 where the plane adds nothing.
    std::vector<double> ownRadii;
    // The candidates that cut a plane, by position in the neighbour list: those whose expanded
    // spheres overlap the atom's, and those that stay apart from it.
    std::vector<unsigned> overlappingIndex;
    std::vector<unsigned> separateIndex;
    unsigned separateCount = 0;
    // The separate neighbours, set up on the first plane with gaps (see separateReady); most atoms
    // have none. Their expanded spheres stay apart from the atom's, so their circles only ever add
    // zero-length segments, and only in planes with gaps. The fields that every plane with gaps
    // reads, one array each, padded to a multiple of four with entries that cut no plane: the
    // planes separateBelow < z < separateAbove cut the sphere; the bin of the rough direction, of
    // the 64 of a turn; and the directions.
    std::vector<double> separateBelow;
    std::vector<double> separateAbove;
    std::vector<double> separateZ;
    std::vector<double> separateExpandedSquare;
    std::vector<std::uint64_t> separateBin;
    std::vector<sSliceNeighbour> separateSeen;
    // The separate neighbours listed by bin: those of bin b at separateBinStart[b] onwards.
    std::vector<unsigned> separateByBin;
    std::array<unsigned, 65> separateBinStart {};
    bool separateReady = false;
    const sSliceSphere* neighbourSpheres = nullptr;
    // Where the neighbours were given by their positions in neighbourSpheres: those positions.
    const unsigned* neighbourPositions = nullptr;
    double atomX = 0;
    double atomY = 0;
    double probeRadius = 0;
    // The directions of the overlapping neighbours, in the order of the lanes.
    std::vector<sSliceNeighbour> overlapping;
    unsigned overlappingCount = 0;
    // The fields of the overlapping neighbours that every plane reads, one array each, in the
    // same order, padded to the kernel's width with entries that cut no plane. The planes
    // laneBelow < z < laneAbove cut the neighbour's expanded sphere.
    std::vector<double> laneZ;
    std::vector<double> laneExpandedSquare;
    std::vector<double> laneBelow;
    std::vector<double> laneAbove;
    std::vector<double> laneDistance;
    // The rough direction in the 64 bins of a turn, shifted by a turn (see directionInBins).
    std::vector<double> laneDirectionBins;
    unsigned laneCount = 0;
    // How many lanes the kernel tests at once.
    unsigned laneWidth = 1;
    // The circles of the current plane, the first crossingCount and notCrossingCount entries:
    // the crossing ones by lane, with their radii and their lanes' distances and rough directions,
    // and the other real ones by lane.
    std::vector<unsigned> crossingLane;
    std::vector<double> crossingRadius;
    std::vector<double> crossingDistance;
    std::vector<double> crossingDirectionBins;
    std::vector<unsigned> notCrossingLane;
    unsigned crossingCount = 0;
    unsigned notCrossingCount = 0;
    // Of the crossing arcs, once tested: the rough half-angles in bins (see binsWithin), the bins
    // wholly inside the rough arcs and those that meet them, and the cosines of the exact arcs.
    std::vector<double> roughHalf;
    std::vector<std::uint64_t> crossingWithin;
    std::vector<std::uint64_t> crossingMeeting;
    // While the exact arcs are chosen: the arcs that meet bins outside the arcs before them, with
    // those bins, and the arcs kept.
    std::vector<std::uint64_t> crossingEarlier;
    std::vector<unsigned> openArcs;
    std::vector<unsigned> keptArcs;
    std::vector<double> crossingCosine;
    // Overlapping neighbours whose circles settled the previous plane: the first hintCount.
    std::vector<unsigned> hints;
    unsigned hintCount = 0;
    // The hints' lanes gathered for the four-lane test, padded to a multiple of four with entries
    // that cut no plane; gathered again whenever the hints change.
    std::vector<double> hintZ;
    std::vector<double> hintExpandedSquare;
    std::vector<double> hintBelow;
    std::vector<double> hintAbove;
    std::vector<double> hintDistance;
    std::vector<double> hintInverseDistance;
    std::vector<double> hintDirectionBins;
    unsigned hintLaneCount = 0;
    bool hintLanesReady = false;
    std::vector<cCircleSegment> segments;
    std::vector<cCircleSegment> gaps;
    // The directions of the other circles that fall strictly inside the gaps.
    std::vector<double> gapPoints;
    // For the area with the atom's chain alone (see sliceAtomSurfaceAndAlone): which candidates
    // belong to another chain (null otherwise), each plane's truncated slice area in the whole
    // structure (0 for a plane that adds nothing), and how each plane's area alone follows (see
    // ePlaneAlone in surface_slicing.cpp).
    const unsigned char* otherChain = nullptr;
    std::vector<double> planeAreas;
    std::vector<unsigned char> planeAlone;
    // Set when a circle of another chain's neighbour has joined the gaps of the current plane.
    bool otherChainInGap = false;
};

// The instruction sets that the plane loop can use. Every kernel gives the same areas to the last
// bit; they differ only in how many neighbour circles they test at once.
enum class eSliceKernel { plain, sse2, avx2, avx512 };

// Whether this build and this processor can run the kernel.
bool sliceKernelAvailable(eSliceKernel kernel);
// The kernel of every area computation: AVX2 where available, else SSE2, else the plain loops,
// unless another was selected.
eSliceKernel activeSliceKernel();
// Selects the kernel for all later computations (tests and benchmarks compare them); false, with
// nothing changed, when it is not available.
bool selectSliceKernel(eSliceKernel kernel);
const char* sliceKernelName(eSliceKernel kernel);

// Number of planes 2k - 1 through the probe-expanded sphere, k counted by repeated addition of
// the thickness from z until the top of the sphere is reached; -1 when there is no plane.
int slicePlaneCount(double z, double zTop, const sSliceParameters& slicing);

// Sets sliceCount (counted down to 0, or -1 without planes) and asa as the slice method
// defines them; an atom whose expanded radius is exactly 0 is left untouched.
void sliceAtomSurface(const sSliceSphere& atom, const sSliceSphere* neighbours, unsigned neighbourCount,
    const sSliceParameters& slicing, sSliceBuffers& buffers, int& sliceCount, double& asa);
// The same on the neighbours spheres[positions[0]], spheres[positions[1]] ... in that order: the
// spheres are read where they are kept, without a copy of each.
void sliceAtomSurface(const sSliceSphere& atom, const sSliceSphere* spheres, const unsigned* positions,
    unsigned neighbourCount, const sSliceParameters& slicing, sSliceBuffers& buffers, int& sliceCount, double& asa);

// sliceAtomSurface, and in the same pass asaAlone: the area with the neighbours flagged in
// otherChain left out, as computing the atom's chain alone gives it to the last bit. A plane's
// slice area depends only on the circles in that plane, so only the planes where a flagged
// neighbour's circle could change the outcome are computed again, without those neighbours.
void sliceAtomSurfaceAndAlone(const sSliceSphere& atom, const sSliceSphere* neighbours, const unsigned char* otherChain,
    unsigned neighbourCount, const sSliceParameters& slicing, sSliceBuffers& buffers, int& sliceCount, double& asa,
    double& asaAlone);
// The same on the neighbours spheres[positions[0]], spheres[positions[1]] ..., otherChain by place
// in that list.
void sliceAtomSurfaceAndAlone(const sSliceSphere& atom, const sSliceSphere* spheres, const unsigned* positions,
    const unsigned char* otherChain, unsigned neighbourCount, const sSliceParameters& slicing, sSliceBuffers& buffers,
    int& sliceCount, double& asa, double& asaAlone);
