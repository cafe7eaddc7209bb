// SPDX-License-Identifier: GPL-3.0-or-later
// What the plane loop (surface_slicing.cpp) shares with its kernels of several instruction sets
// (surface_slicing_sse2.cpp, surface_slicing_wide.cpp): which kernels this build holds, the
// helpers every kernel calls, and the kernels themselves. Private to those three files.
#pragma once

#include "surface_slicing.h"

// The circles of a plane are sorted two at a time with SSE2, four with AVX2 and eight with
// AVX-512F, chosen once at run time from what the processor offers (see activeSliceKernel); the
// plain loops serve everywhere else. ZELKON_SCALAR_SLICES builds the plain loops alone, as on a processor of another
// family, so that the tests can check that build too. The wider loops are compiled for their instruction set function
// by function, and the core is compiled without floating-point contraction, so that every kernel performs the same
// roundings. A whole file compiled for AVX2 would not do: the library code it instantiates (vector access, std::min)
// could be emitted there with AVX2 instructions and chosen by the linker for the whole program.
#if defined(__SSE2__) && !defined(ZELKON_SCALAR_SLICES)
#define ZELKON_SSE2_SLICES 1
#include <emmintrin.h>
#endif
#if defined(ZELKON_SSE2_SLICES) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZELKON_WIDE_SLICES 1
#include <immintrin.h>
#endif

namespace slice_kernels {

// A neighbour whose expanded sphere stays this far from the atom's never meets the atom's circle
// in any plane: the circles of a plane lie inside the spheres, so they are at least as far apart.
// The margin dwarfs every rounding error of the circle tests.
inline constexpr double separationMarginA = 1e-6;

// The plane's real circles sorted into crossing and other circles (see laneCircle); true when
// one of them encloses the own circle, which then becomes the only hint. The outcome varies
// from one neighbour to the next, so it is kept in flags rather than branched on. The wider
// kernels test several neighbours at once with the operations of laneCircle in the same order,
// so the radii are the same to the last bit; they stop at the first group with an enclosing
// circle, as the lists of an enclosed plane are not read, so which enclosing circle becomes the
// hint may differ, which changes no area.
inline bool finishSort(
    unsigned crossingCount, unsigned notCrossingCount, bool enclosed, unsigned enclosingLane, sSliceBuffers& buffers)
{
    buffers.crossingCount = crossingCount;
    buffers.notCrossingCount = notCrossingCount;
    if (enclosed) {
        buffers.hints[0] = enclosingLane;
        buffers.hintCount = 1;
        buffers.hintLanesReady = false;
    }
    return enclosed;
}

// Candidate j of the neighbour list.
inline const sSliceSphere& candidateSphere(const sSliceBuffers& buffers, unsigned j)
{
    return buffers.neighbourSpheres[buffers.neighbourPositions ? buffers.neighbourPositions[j] : j];
}

// Appends lane n with its radius to the crossing circles when crosses is 1, and to the other
// circles when other is 1; every entry is written, and only the counts decide what is kept.
inline void appendLane(unsigned n, double radius, unsigned crosses, unsigned other, sSliceBuffers& buffers,
    unsigned& crossingCount, unsigned& notCrossingCount)
{
    buffers.crossingLane[crossingCount] = n;
    buffers.crossingRadius[crossingCount] = radius;
    buffers.crossingDistance[crossingCount] = buffers.laneDistance[n];
    buffers.crossingDirectionBins[crossingCount] = buffers.laneDirectionBins[n];
    buffers.notCrossingLane[notCrossingCount] = n;
    crossingCount += crosses;
    notCrossingCount += other;
}

#if defined(ZELKON_SSE2_SLICES)
// Copies of the last crossing circle up to the next multiple of width, so that the paired and
// four-wide coverage tests read whole groups; a copy adds no bins the circle does not add.
inline void padCrossingCircles(sSliceBuffers& buffers, unsigned count, unsigned width)
{
    for (unsigned c = count; count > 0 && c % width != 0; ++c) {
        buffers.crossingLane[c] = buffers.crossingLane[count - 1];
        buffers.crossingRadius[c] = buffers.crossingRadius[count - 1];
        buffers.crossingDistance[c] = buffers.crossingDistance[count - 1];
        buffers.crossingDirectionBins[c] = buffers.crossingDirectionBins[count - 1];
    }
}
// sortCircles two neighbours at a time.
bool sortCirclesSse2(double ownRadius, double planeZ, sSliceBuffers& buffers);
// The paired certainlyCovered: two crossing circles at a time.
bool certainlyCoveredSse2(double ownRadius, sSliceBuffers& buffers);
#endif

#if defined(ZELKON_WIDE_SLICES)
// The kernels four (AVX2) or eight (AVX-512F) lanes at a time; each is described beside the plain
// loop it stands for in surface_slicing.cpp. The sortCandidates, fillLanes and setUpSeparate ones
// return how many entries they handled, a multiple of four; the plain loops do the rest.
__attribute__((target("avx2"))) bool sortCirclesAvx2(double ownRadius, double planeZ, sSliceBuffers& buffers);
__attribute__((target("avx512f"))) bool sortCirclesAvx512(double ownRadius, double planeZ, sSliceBuffers& buffers);
__attribute__((target("avx2"))) bool certainlyCoveredAvx2(double ownRadius, sSliceBuffers& buffers);
__attribute__((target("avx2"))) void meetingBinsAvx2(sSliceBuffers& buffers);
__attribute__((target("avx2"))) bool settledByHintsAvx2(double ownRadius, double planeZ, sSliceBuffers& buffers);
__attribute__((target("avx2"))) unsigned sortCandidatesAvx2(const sSliceSphere& atom, const sSliceSphere* neighbours,
    const unsigned* positions, unsigned neighbourCount, double p, double topPlane, double bottomPlane,
    unsigned& overlappingCount, unsigned& separateCount, sSliceBuffers& buffers);
__attribute__((target("avx2"))) unsigned fillLanesAvx2(sSliceBuffers& buffers);
// The own circles' truncated radii (see ownCircleRadius in surface_slicing.cpp) of the planes at
// heights, four at a time; returns how many it computed, from the first.
__attribute__((target("avx2"))) unsigned ownCircleRadiiAvx2(
    const double* heights, unsigned count, double z, double expandedRadius, double* radii);
// Sorts a plane's segments by start, as sortByStart does, when there are at most
// sortedByRankLimit of them; false, with nothing changed, otherwise.
inline constexpr unsigned sortedByRankLimit = 64;
__attribute__((target("avx2"))) bool sortByStartAvx2(std::vector<cCircleSegment>& segments);
__attribute__((target("avx2"))) unsigned setUpSeparateAvx2(sSliceBuffers& buffers);
#endif

} // namespace slice_kernels
