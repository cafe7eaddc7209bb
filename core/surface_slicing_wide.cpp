// SPDX-License-Identifier: GPL-3.0-or-later
// The plane loop's kernels four neighbours at a time with AVX2 and eight with AVX-512F, chosen at
// run time when the processor has them. Each performs the operations of the plain loop it stands
// for (surface_slicing.cpp), lane by lane and in the same order, so the areas are the same to the
// last bit. Every function here is compiled for its instruction set by its target attribute (see
// surface_slicing_kernels.h).
#include "surface_slicing_kernels.h"

#if defined(ZELKON_WIDE_SLICES)

#include "lane_compression.h"
#include "slice_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>

using namespace slice_geometry;
using namespace lane_compression;

namespace slice_kernels {

__attribute__((target("avx2"))) bool sortCirclesAvx2(double ownRadius, double planeZ, sSliceBuffers& buffers)
{
    const unsigned laneCount = buffers.laneCount;
    const double* laneZ = buffers.laneZ.data();
    const double* laneExpandedSquare = buffers.laneExpandedSquare.data();
    const double* laneBelow = buffers.laneBelow.data();
    const double* laneAbove = buffers.laneAbove.data();
    const double* laneDistance = buffers.laneDistance.data();
    const double* laneDirectionBins = buffers.laneDirectionBins.data();
    double* crossingRadius = buffers.crossingRadius.data();
    double* crossingDistance = buffers.crossingDistance.data();
    double* crossingDirectionBins = buffers.crossingDirectionBins.data();
    unsigned* crossingLane = buffers.crossingLane.data();
    unsigned* notCrossingLane = buffers.notCrossingLane.data();
    unsigned crossingCount = 0;
    unsigned notCrossingCount = 0;
    const __m256d zero = _mm256_setzero_pd();
    const __m256d plane = _mm256_set1_pd(planeZ);
    const __m256d own = _mm256_set1_pd(ownRadius);
    for (unsigned n = 0; n < laneCount; n += 4) {
        const __m256d dz = _mm256_sub_pd(plane, _mm256_loadu_pd(laneZ + n));
        const __m256d radicand = _mm256_sub_pd(_mm256_loadu_pd(laneExpandedSquare + n), _mm256_mul_pd(dz, dz));
        const __m256d radius = _mm256_sqrt_pd(_mm256_max_pd(radicand, zero));
        const __m256d cuts = _mm256_and_pd(_mm256_cmp_pd(_mm256_loadu_pd(laneBelow + n), plane, _CMP_LT_OQ),
            _mm256_cmp_pd(plane, _mm256_loadu_pd(laneAbove + n), _CMP_LT_OQ));
        const __m256d real = _mm256_and_pd(cuts, _mm256_cmp_pd(radicand, zero, _CMP_GT_OQ));
        const __m256d d = _mm256_loadu_pd(laneDistance + n);
        const __m256d meets = _mm256_and_pd(real,
            _mm256_and_pd(_mm256_cmp_pd(own, _mm256_add_pd(d, radius), _CMP_NGT_UQ),
                _mm256_cmp_pd(_mm256_sub_pd(d, radius), own, _CMP_NGE_UQ)));
        const __m256d crossTest = _mm256_cmp_pd(radius, _mm256_add_pd(d, own), _CMP_LT_OQ);
        // An enclosing circle settles the plane, and the lists are not read.
        if (const unsigned encloses = static_cast<unsigned>(_mm256_movemask_pd(_mm256_andnot_pd(crossTest, meets))))
            return finishSort(0, 0, true, n + static_cast<unsigned>(__builtin_ctz(encloses)), buffers);
        const unsigned crosses = static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(meets, crossTest)));
        const unsigned others = static_cast<unsigned>(_mm256_movemask_pd(real)) & ~crosses;
        // The chosen lanes moved to the front, stored at the ends of the lists.
        const __m256i pairs = _mm256_load_si256(reinterpret_cast<const __m256i*>(laneCompression.pairs[crosses]));
        _mm256_storeu_pd(crossingRadius + crossingCount,
            _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(radius), pairs)));
        _mm256_storeu_pd(
            crossingDistance + crossingCount, _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(d), pairs)));
        _mm256_storeu_pd(crossingDirectionBins + crossingCount,
            _mm256_castps_pd(
                _mm256_permutevar8x32_ps(_mm256_castpd_ps(_mm256_loadu_pd(laneDirectionBins + n)), pairs)));
        const __m128 lanes = _mm_castsi128_ps(_mm_add_epi32(_mm_set1_epi32(int(n)), _mm_setr_epi32(0, 1, 2, 3)));
        const __m128i crossingSingles
            = _mm_load_si128(reinterpret_cast<const __m128i*>(laneCompression.singles[crosses]));
        const __m128i otherSingles = _mm_load_si128(reinterpret_cast<const __m128i*>(laneCompression.singles[others]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(crossingLane + crossingCount),
            _mm_castps_si128(_mm_permutevar_ps(lanes, crossingSingles)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(notCrossingLane + notCrossingCount),
            _mm_castps_si128(_mm_permutevar_ps(lanes, otherSingles)));
        crossingCount += laneCountOf(crosses);
        notCrossingCount += laneCountOf(others);
    }
    return finishSort(crossingCount, notCrossingCount, false, 0, buffers);
}

__attribute__((target("avx512f"))) bool sortCirclesAvx512(double ownRadius, double planeZ, sSliceBuffers& buffers)
{
    const unsigned laneCount = buffers.laneCount;
    unsigned crossingCount = 0;
    unsigned notCrossingCount = 0;
    const __m512d zero = _mm512_setzero_pd();
    const __m512d plane = _mm512_set1_pd(planeZ);
    const __m512d own = _mm512_set1_pd(ownRadius);
    const __mmask8 allLanes = 0xff;
    for (unsigned n = 0; n < laneCount; n += 8) {
        const __m512d dz = _mm512_sub_pd(plane, _mm512_loadu_pd(&buffers.laneZ[n]));
        const __m512d radicand = _mm512_sub_pd(_mm512_loadu_pd(&buffers.laneExpandedSquare[n]), _mm512_mul_pd(dz, dz));
        // The masked forms name every lane's source; the plain ones start from an undefined register,
        // which GCC 12 warns about.
        const __m512d radius = _mm512_mask_sqrt_pd(zero, allLanes, _mm512_mask_max_pd(zero, allLanes, radicand, zero));
        const __mmask8 cuts = _mm512_cmp_pd_mask(_mm512_loadu_pd(&buffers.laneBelow[n]), plane, _CMP_LT_OQ)
            & _mm512_cmp_pd_mask(plane, _mm512_loadu_pd(&buffers.laneAbove[n]), _CMP_LT_OQ);
        const __mmask8 real = cuts & _mm512_cmp_pd_mask(radicand, zero, _CMP_GT_OQ);
        const __m512d d = _mm512_loadu_pd(&buffers.laneDistance[n]);
        const __mmask8 meets = real & _mm512_cmp_pd_mask(own, _mm512_add_pd(d, radius), _CMP_NGT_UQ)
            & _mm512_cmp_pd_mask(_mm512_sub_pd(d, radius), own, _CMP_NGE_UQ);
        const __mmask8 crossTest = _mm512_cmp_pd_mask(radius, _mm512_add_pd(d, own), _CMP_LT_OQ);
        if (const unsigned encloses = static_cast<unsigned>(meets & ~crossTest) & 0xffu)
            return finishSort(0, 0, true, n + static_cast<unsigned>(__builtin_ctz(encloses)), buffers);
        const __mmask8 crosses = meets & crossTest;
        const __mmask8 others = real & ~crosses;
        // The chosen lanes moved to the front, stored at the ends of the lists.
        _mm512_storeu_pd(&buffers.crossingRadius[crossingCount], _mm512_maskz_compress_pd(crosses, radius));
        _mm512_storeu_pd(&buffers.crossingDistance[crossingCount], _mm512_maskz_compress_pd(crosses, d));
        _mm512_storeu_pd(&buffers.crossingDirectionBins[crossingCount],
            _mm512_maskz_compress_pd(crosses, _mm512_loadu_pd(&buffers.laneDirectionBins[n])));
        const __m512i lanes = _mm512_add_epi32(
            _mm512_set1_epi32(int(n)), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        // Eight of the sixteen 32-bit lanes are stored.
        _mm512_mask_storeu_epi32(
            &buffers.crossingLane[crossingCount], 0xff, _mm512_maskz_compress_epi32(crosses, lanes));
        _mm512_mask_storeu_epi32(
            &buffers.notCrossingLane[notCrossingCount], 0xff, _mm512_maskz_compress_epi32(others, lanes));
        crossingCount += laneCountOf(crosses & 0xfu) + laneCountOf(crosses >> 4);
        notCrossingCount += laneCountOf(others & 0xfu) + laneCountOf(others >> 4);
    }
    return finishSort(crossingCount, notCrossingCount, false, 0, buffers);
}

// The arithmetic of the coverage tests four circles at a time. The cosines are those of
// crossingCosine to the last bit (the same operations, and the clamp to [-1, 1]); the half-angles
// are those of approximateArcCosine, counted in bins, within its error; the bins are those of
// binsWithin and binsMeeting (see binsWithinFour in slice_geometry.h).
__attribute__((target("avx2"))) static inline __m256d crossingCosines(
    __m256d ownSquare, __m256d ownTwice, __m256d distance, __m256d radius)
{
    const __m256d cosine = _mm256_div_pd(
        _mm256_sub_pd(_mm256_add_pd(ownSquare, _mm256_mul_pd(distance, distance)), _mm256_mul_pd(radius, radius)),
        _mm256_mul_pd(ownTwice, distance));
    return _mm256_min_pd(_mm256_max_pd(cosine, _mm256_set1_pd(-1.0)), _mm256_set1_pd(1.0));
}

__attribute__((target("avx2"))) static inline __m256d roughHalvesInBins(__m256d cosine)
{
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d quarterTurn = _mm256_set1_pd(16);
    const __m256d a0 = _mm256_set1_pd(arcCosineCoefficients[0] * binsPerRadian);
    const __m256d a1 = _mm256_set1_pd(arcCosineCoefficients[1] * binsPerRadian);
    const __m256d a2 = _mm256_set1_pd(arcCosineCoefficients[2] * binsPerRadian);
    const __m256d a3 = _mm256_set1_pd(arcCosineCoefficients[3] * binsPerRadian);
    const __m256d x = _mm256_andnot_pd(signBit, cosine);
    const __m256d p = _mm256_add_pd(_mm256_add_pd(a0, _mm256_mul_pd(a1, x)),
        _mm256_mul_pd(_mm256_mul_pd(x, x), _mm256_add_pd(a2, _mm256_mul_pd(a3, x))));
    const __m256d angle = _mm256_mul_pd(_mm256_sqrt_pd(_mm256_sub_pd(one, x)), p);
    const __m256d signedRest
        = _mm256_or_pd(_mm256_andnot_pd(signBit, _mm256_sub_pd(quarterTurn, angle)), _mm256_and_pd(signBit, cosine));
    return _mm256_sub_pd(quarterTurn, signedRest);
}

// The paired certainlyCovered four circles at a time; the last circle fills the last group. The
// circles of a group that add bins to those of the earlier groups become the hints: their bins
// still make up all the covered bins.
__attribute__((target("avx2"))) bool certainlyCoveredAvx2(double ownRadius, sSliceBuffers& buffers)
{
    const unsigned count = buffers.crossingCount;
    padCrossingCircles(buffers, count, 4);
    const double* distances = buffers.crossingDistance.data();
    const double* radii = buffers.crossingRadius.data();
    const double* directionBins = buffers.crossingDirectionBins.data();
    const unsigned* lanes = buffers.crossingLane.data();
    double* cosines = buffers.crossingCosine.data();
    double* roughHalves = buffers.roughHalf.data();
    std::uint64_t* within = buffers.crossingWithin.data();
    unsigned* hints = buffers.hints.data();
    const __m256d ownSquare = _mm256_set1_pd(ownRadius * ownRadius);
    const __m256d ownTwice = _mm256_set1_pd(2 * ownRadius);
    std::uint64_t covered = 0;
    unsigned hintCount = 0;
    for (unsigned c = 0; c < count; c += 4) {
        const __m256d cosine
            = crossingCosines(ownSquare, ownTwice, _mm256_loadu_pd(distances + c), _mm256_loadu_pd(radii + c));
        const __m256d half = roughHalvesInBins(cosine);
        _mm256_storeu_pd(cosines + c, cosine);
        _mm256_storeu_pd(roughHalves + c, half);
        const __m256i bins = binsWithinFour(_mm256_loadu_pd(directionBins + c), half);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(within + c), bins);
        const __m256i added = _mm256_andnot_si256(_mm256_set1_epi64x(static_cast<long long>(covered)), bins);
        const unsigned real = count - c >= 4 ? 0xfu : (1u << (count - c)) - 1;
        const unsigned adding = ~static_cast<unsigned>(_mm256_movemask_pd(
                                    _mm256_castsi256_pd(_mm256_cmpeq_epi64(added, _mm256_setzero_si256()))))
            & real;
        const __m128i singles = _mm_load_si128(reinterpret_cast<const __m128i*>(laneCompression.singles[adding]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(hints + hintCount),
            _mm_castps_si128(_mm_permutevar_ps(_mm_loadu_ps(reinterpret_cast<const float*>(lanes + c)), singles)));
        hintCount += laneCountOf(adding);
        covered |= unitedBins(bins);
        if (covered == ~std::uint64_t(0))
            break;
    }
    const bool full = covered == ~std::uint64_t(0);
    buffers.hintCount = full ? hintCount : 0;
    buffers.hintLanesReady = false;
    return full;
}

// The bins that meet the rough arcs of the crossing circles (see binsMeeting), after
// certainlyCoveredAvx2 has gone through all of them.
__attribute__((target("avx2"))) void meetingBinsAvx2(sSliceBuffers& buffers)
{
    const double* directionBins = buffers.crossingDirectionBins.data();
    const double* roughHalves = buffers.roughHalf.data();
    std::uint64_t* meeting = buffers.crossingMeeting.data();
    for (unsigned c = 0; c < buffers.crossingCount; c += 4)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(meeting + c),
            binsMeetingFour(_mm256_loadu_pd(directionBins + c), _mm256_loadu_pd(roughHalves + c)));
}

// The hints' lanes, padded with the lane after the last, which cuts no plane; with the inverse
// distances of the test below.
__attribute__((target("avx2"))) static void gatherHintLanes(sSliceBuffers& buffers)
{
    const unsigned count = buffers.hintCount;
    const unsigned padded = (count + 3) / 4 * 4;
    unsigned* hints = buffers.hints.data();
    for (unsigned h = count; h < padded; ++h)
        hints[h] = buffers.laneCount;
    for (unsigned h = 0; h < padded; ++h) {
        const unsigned n = hints[h];
        buffers.hintZ[h] = buffers.laneZ[n];
        buffers.hintExpandedSquare[h] = buffers.laneExpandedSquare[n];
        buffers.hintBelow[h] = buffers.laneBelow[n];
        buffers.hintAbove[h] = buffers.laneAbove[n];
        buffers.hintDistance[h] = buffers.laneDistance[n];
        buffers.hintDirectionBins[h] = buffers.laneDirectionBins[n];
    }
    for (unsigned h = 0; h < padded; h += 4)
        _mm256_storeu_pd(&buffers.hintInverseDistance[h],
            _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_loadu_pd(&buffers.hintDistance[h])));
    buffers.hintLaneCount = padded;
    buffers.hintLanesReady = true;
}

// Whether the hints alone settle the plane (see settledByHints), four hints at a time and without
// the circles' radii: the test only has to be sound, as a plane it leaves open is sorted in full.
// A hint settles the plane when its radicand exceeds the square of d + own by more than the
// roundings of the square: then the rounded root is at least d + own, and the circle encloses the
// own one as laneCircle finds it. The rough arcs take the cosine of crossingCosine with the
// radicand in place of the rounded root's square and the inverse distance in place of the
// division: where (own + d)^2 / (own d) stays at most 1e4, this cosine lies within 1e-11 of the
// exact arc's, a few micro-radians of half-angle at most, well inside the coverage margin (see
// coverageMargin); lanes beyond that bound add no bins. Neither an enclosing nor a separate
// circle can pass for a crossing one by more than that: their cosines reach -1 and 1.
__attribute__((target("avx2"))) bool settledByHintsAvx2(double ownRadius, double planeZ, sSliceBuffers& buffers)
{
    if (!buffers.hintLanesReady)
        gatherHintLanes(buffers);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d plane = _mm256_set1_pd(planeZ);
    const __m256d own = _mm256_set1_pd(ownRadius);
    const __m256d ownSquare = _mm256_set1_pd(ownRadius * ownRadius);
    const __m256d inverseOwnTwice = _mm256_set1_pd(0.5 / ownRadius);
    const __m256d squareAbove = _mm256_set1_pd(1 + 0x1p-49);
    const __m256d boundedRatio = _mm256_set1_pd(1e4);
    const double* hintZ = buffers.hintZ.data();
    const double* hintExpandedSquare = buffers.hintExpandedSquare.data();
    const double* hintBelow = buffers.hintBelow.data();
    const double* hintAbove = buffers.hintAbove.data();
    const double* hintDistance = buffers.hintDistance.data();
    const double* hintInverseDistance = buffers.hintInverseDistance.data();
    const double* hintDirectionBins = buffers.hintDirectionBins.data();
    __m256i covered = _mm256_setzero_si256();
    for (unsigned h = 0; h < buffers.hintLaneCount; h += 4) {
        const __m256d dz = _mm256_sub_pd(plane, _mm256_loadu_pd(hintZ + h));
        const __m256d radicand = _mm256_sub_pd(_mm256_loadu_pd(hintExpandedSquare + h), _mm256_mul_pd(dz, dz));
        const __m256d cuts = _mm256_and_pd(_mm256_cmp_pd(_mm256_loadu_pd(hintBelow + h), plane, _CMP_LT_OQ),
            _mm256_cmp_pd(plane, _mm256_loadu_pd(hintAbove + h), _CMP_LT_OQ));
        const __m256d real = _mm256_and_pd(cuts, _mm256_cmp_pd(radicand, zero, _CMP_GT_OQ));
        const __m256d d = _mm256_loadu_pd(hintDistance + h);
        const __m256d reach = _mm256_add_pd(d, own);
        const __m256d reachSquare = _mm256_mul_pd(reach, reach);
        const __m256d encloses
            = _mm256_and_pd(real, _mm256_cmp_pd(radicand, _mm256_mul_pd(reachSquare, squareAbove), _CMP_GT_OQ));
        if (_mm256_movemask_pd(encloses))
            return true;
        const __m256d bounded = _mm256_and_pd(
            real, _mm256_cmp_pd(reachSquare, _mm256_mul_pd(_mm256_mul_pd(own, d), boundedRatio), _CMP_LE_OQ));
        const __m256d numerator = _mm256_sub_pd(_mm256_add_pd(ownSquare, _mm256_mul_pd(d, d)), radicand);
        const __m256d cosine
            = _mm256_mul_pd(numerator, _mm256_mul_pd(_mm256_loadu_pd(hintInverseDistance + h), inverseOwnTwice));
        const __m256d clamped = _mm256_min_pd(_mm256_max_pd(cosine, _mm256_set1_pd(-1.0)), _mm256_set1_pd(1.0));
        const __m256i bins = binsWithinFour(_mm256_loadu_pd(hintDirectionBins + h), roughHalvesInBins(clamped));
        covered = _mm256_or_si256(covered, _mm256_and_si256(bins, _mm256_castpd_si256(bounded)));
        // The first hints, which added the most bins, often suffice.
        if (unitedBins(covered) == ~std::uint64_t(0))
            return true;
    }
    return false;
}

// The fields of four spheres, each sphere's six doubles read as four and two and turned into one
// register per field: cheaper than six gathers.
struct sFourSpheres {
    __m256d x;
    __m256d y;
    __m256d z;
    __m256d radius;
    __m256d zBottom;
    __m256d zTop;
};

__attribute__((target("avx2"))) static inline sFourSpheres fourSpheres(
    const sSliceSphere& s0, const sSliceSphere& s1, const sSliceSphere& s2, const sSliceSphere& s3)
{
    static_assert(offsetof(sSliceSphere, y) == 1 * sizeof(double) && offsetof(sSliceSphere, z) == 2 * sizeof(double)
        && offsetof(sSliceSphere, radius) == 3 * sizeof(double) && offsetof(sSliceSphere, zTop) == 5 * sizeof(double));
    const __m256d a0 = _mm256_loadu_pd(&s0.x);
    const __m256d a1 = _mm256_loadu_pd(&s1.x);
    const __m256d a2 = _mm256_loadu_pd(&s2.x);
    const __m256d a3 = _mm256_loadu_pd(&s3.x);
    // x0 x1 z0 z1, y0 y1 r0 r1, and the same of spheres 2 and 3.
    const __m256d xz01 = _mm256_unpacklo_pd(a0, a1);
    const __m256d yr01 = _mm256_unpackhi_pd(a0, a1);
    const __m256d xz23 = _mm256_unpacklo_pd(a2, a3);
    const __m256d yr23 = _mm256_unpackhi_pd(a2, a3);
    // zBottom and zTop of spheres 0 and 2, and of 1 and 3.
    const __m256d ends02
        = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&s0.zBottom)), _mm_loadu_pd(&s2.zBottom), 1);
    const __m256d ends13
        = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&s1.zBottom)), _mm_loadu_pd(&s3.zBottom), 1);
    return { _mm256_permute2f128_pd(xz01, xz23, 0x20), _mm256_permute2f128_pd(yr01, yr23, 0x20),
        _mm256_permute2f128_pd(xz01, xz23, 0x31), _mm256_permute2f128_pd(yr01, yr23, 0x31),
        _mm256_unpacklo_pd(ends02, ends13), _mm256_unpackhi_pd(ends02, ends13) };
}

// sortCandidates four candidates at a time, with the same tests; returns how many candidates it
// sorted, a multiple of four. The spheres are read in place, through their positions when given.
__attribute__((target("avx2"))) unsigned sortCandidatesAvx2(const sSliceSphere& atom, const sSliceSphere* neighbours,
    const unsigned* positions, unsigned neighbourCount, double p, double topPlane, double bottomPlane,
    unsigned& overlappingCount, unsigned& separateCount, sSliceBuffers& buffers)
{
    const __m256d probe = _mm256_set1_pd(p);
    const __m256d top = _mm256_set1_pd(topPlane);
    const __m256d bottom = _mm256_set1_pd(bottomPlane);
    const __m256d x = _mm256_set1_pd(atom.x);
    const __m256d y = _mm256_set1_pd(atom.y);
    const __m256d z = _mm256_set1_pd(atom.z);
    const __m256d expandedRadius = _mm256_set1_pd(atom.radius + p);
    const __m256d margin = _mm256_set1_pd(separationMarginA);
    unsigned* overlappingIndex = buffers.overlappingIndex.data();
    unsigned* separateIndex = buffers.separateIndex.data();
    // The counts stay in registers: stored through the callers' references, each group's stores
    // would wait on the last group's counts in memory, as the lists might alias them.
    unsigned overlapping = overlappingCount;
    unsigned separate = separateCount;
    unsigned j = 0;
    for (; j + 4 <= neighbourCount; j += 4) {
        const __m128i lanes = _mm_add_epi32(_mm_set1_epi32(int(j)), _mm_setr_epi32(0, 1, 2, 3));
        const sFourSpheres group = positions
            ? fourSpheres(neighbours[positions[j]], neighbours[positions[j + 1]], neighbours[positions[j + 2]],
                neighbours[positions[j + 3]])
            : fourSpheres(neighbours[j], neighbours[j + 1], neighbours[j + 2], neighbours[j + 3]);
        const __m256d nx = group.x;
        const __m256d ny = group.y;
        const __m256d nz = group.z;
        const __m256d radius = group.radius;
        const __m256d below = _mm256_sub_pd(group.zBottom, probe);
        const __m256d above = _mm256_add_pd(group.zTop, probe);
        const __m256d cuts
            = _mm256_and_pd(_mm256_cmp_pd(below, top, _CMP_LT_OQ), _mm256_cmp_pd(bottom, above, _CMP_LT_OQ));
        const __m256d dx = _mm256_sub_pd(nx, x);
        const __m256d dy = _mm256_sub_pd(ny, y);
        const __m256d dz = _mm256_sub_pd(nz, z);
        const __m256d reach = _mm256_add_pd(_mm256_add_pd(expandedRadius, _mm256_add_pd(radius, probe)), margin);
        const __m256d distanceSquare
            = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
        const __m256d apart = _mm256_cmp_pd(distanceSquare, _mm256_mul_pd(reach, reach), _CMP_GT_OQ);
        const unsigned overlaps = static_cast<unsigned>(_mm256_movemask_pd(_mm256_andnot_pd(apart, cuts)));
        const unsigned separates = static_cast<unsigned>(_mm256_movemask_pd(_mm256_and_pd(apart, cuts)));
        const __m128i overlapSingles
            = _mm_load_si128(reinterpret_cast<const __m128i*>(laneCompression.singles[overlaps]));
        const __m128i separateSingles
            = _mm_load_si128(reinterpret_cast<const __m128i*>(laneCompression.singles[separates]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&overlappingIndex[overlapping]),
            _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(lanes), overlapSingles)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&separateIndex[separate]),
            _mm_castps_si128(_mm_permutevar_ps(_mm_castsi128_ps(lanes), separateSingles)));
        overlapping += laneCountOf(overlaps);
        separate += laneCountOf(separates);
    }
    overlappingCount = overlapping;
    separateCount = separate;
    return j;
}

// Four neighbours' offsets and rough directions, their exact directions not yet computed: the
// three registers turned into one (dx, dy, rough, 0) per neighbour, each stored whole.
__attribute__((target("avx2"))) static inline void storeNeighbours(
    __m256d dx, __m256d dy, __m256d rough, sSliceNeighbour* neighbours)
{
    static_assert(offsetof(sSliceNeighbour, dy) == 1 * sizeof(double)
        && offsetof(sSliceNeighbour, roughDirection) == 2 * sizeof(double)
        && offsetof(sSliceNeighbour, direction) == 3 * sizeof(double));
    const __m256d zero = _mm256_setzero_pd();
    // dx0 dy0 dx2 dy2, dx1 dy1 dx3 dy3, rough0 0 rough2 0, rough1 0 rough3 0.
    const __m256d offsets02 = _mm256_unpacklo_pd(dx, dy);
    const __m256d offsets13 = _mm256_unpackhi_pd(dx, dy);
    const __m256d rough02 = _mm256_unpacklo_pd(rough, zero);
    const __m256d rough13 = _mm256_unpackhi_pd(rough, zero);
    _mm256_storeu_pd(&neighbours[0].dx, _mm256_permute2f128_pd(offsets02, rough02, 0x20));
    _mm256_storeu_pd(&neighbours[1].dx, _mm256_permute2f128_pd(offsets13, rough13, 0x20));
    _mm256_storeu_pd(&neighbours[2].dx, _mm256_permute2f128_pd(offsets02, rough02, 0x31));
    _mm256_storeu_pd(&neighbours[3].dx, _mm256_permute2f128_pd(offsets13, rough13, 0x31));
    for (unsigned lane = 0; lane < 4; ++lane)
        neighbours[lane].hasDirection = false;
}

// roughDirection of four offsets, with the same operations; the branches become blends.
__attribute__((target("avx2"))) static inline __m256d roughDirections(__m256d dx, __m256d dy)
{
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d ax = _mm256_andnot_pd(signBit, dx);
    const __m256d ay = _mm256_andnot_pd(signBit, dy);
    const __m256d larger = _mm256_max_pd(ax, ay);
    const __m256d a = _mm256_div_pd(_mm256_min_pd(ax, ay), larger);
    const __m256d s = _mm256_mul_pd(a, a);
    __m256d p = _mm256_set1_pd(-0.01172120);
    p = _mm256_add_pd(_mm256_mul_pd(p, s), _mm256_set1_pd(0.05265332));
    p = _mm256_sub_pd(_mm256_mul_pd(p, s), _mm256_set1_pd(0.11643287));
    p = _mm256_add_pd(_mm256_mul_pd(p, s), _mm256_set1_pd(0.19354346));
    p = _mm256_sub_pd(_mm256_mul_pd(p, s), _mm256_set1_pd(0.33262347));
    p = _mm256_add_pd(_mm256_mul_pd(p, s), _mm256_set1_pd(0.99997726));
    __m256d angle = _mm256_mul_pd(a, p);
    angle = _mm256_blendv_pd(angle, _mm256_sub_pd(_mm256_set1_pd(M_PI_2), angle), _mm256_cmp_pd(ay, ax, _CMP_GT_OQ));
    angle = _mm256_blendv_pd(angle, _mm256_sub_pd(_mm256_set1_pd(M_PI), angle), _mm256_cmp_pd(dx, zero, _CMP_LT_OQ));
    angle
        = _mm256_blendv_pd(angle, _mm256_sub_pd(_mm256_set1_pd(fullTurn), angle), _mm256_cmp_pd(dy, zero, _CMP_LT_OQ));
    return _mm256_blendv_pd(angle, zero, _mm256_cmp_pd(larger, zero, _CMP_EQ_OQ));
}

// The lanes of fillLanes four neighbours at a time; returns how many it filled, a multiple of four.
__attribute__((target("avx2"))) unsigned fillLanesAvx2(sSliceBuffers& buffers)
{
    const unsigned overlappingCount = buffers.overlappingCount;
    if (overlappingCount < 4)
        return 0;
    const unsigned* index = buffers.overlappingIndex.data();
    const __m256d probe = _mm256_set1_pd(buffers.probeRadius);
    const __m256d x = _mm256_set1_pd(buffers.atomX);
    const __m256d y = _mm256_set1_pd(buffers.atomY);
    const __m256d binScale = _mm256_set1_pd(binsPerRadian);
    const __m256d turnInBins = _mm256_set1_pd(64);
    // The lists by pointer, read once: the stores below might otherwise alias the buffers' fields.
    double* laneZ = buffers.laneZ.data();
    double* laneExpandedSquare = buffers.laneExpandedSquare.data();
    double* laneBelow = buffers.laneBelow.data();
    double* laneAbove = buffers.laneAbove.data();
    double* laneDistance = buffers.laneDistance.data();
    double* laneDirectionBins = buffers.laneDirectionBins.data();
    sSliceNeighbour* overlapping = buffers.overlapping.data();
    unsigned n = 0;
    for (; n + 4 <= overlappingCount; n += 4) {
        const sFourSpheres group
            = fourSpheres(candidateSphere(buffers, index[n]), candidateSphere(buffers, index[n + 1]),
                candidateSphere(buffers, index[n + 2]), candidateSphere(buffers, index[n + 3]));
        const __m256d dx = _mm256_sub_pd(group.x, x);
        const __m256d dy = _mm256_sub_pd(group.y, y);
        const __m256d expanded = _mm256_add_pd(group.radius, probe);
        const __m256d rough = roughDirections(dx, dy);
        _mm256_storeu_pd(laneZ + n, group.z);
        _mm256_storeu_pd(laneExpandedSquare + n, _mm256_mul_pd(expanded, expanded));
        _mm256_storeu_pd(laneBelow + n, _mm256_sub_pd(group.zBottom, probe));
        _mm256_storeu_pd(laneAbove + n, _mm256_add_pd(group.zTop, probe));
        _mm256_storeu_pd(laneDistance + n, _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy))));
        _mm256_storeu_pd(laneDirectionBins + n, _mm256_add_pd(_mm256_mul_pd(rough, binScale), turnInBins));
        storeNeighbours(dx, dy, rough, overlapping + n);
    }
    return n;
}

// The fields of setUpSeparate four neighbours at a time, with the same operations; returns how
// many it set up, a multiple of four.
__attribute__((target("avx2"))) unsigned setUpSeparateAvx2(sSliceBuffers& buffers)
{
    const unsigned count = buffers.separateCount;
    if (count < 4)
        return 0;
    const __m256d probe = _mm256_set1_pd(buffers.probeRadius);
    const __m256d x = _mm256_set1_pd(buffers.atomX);
    const __m256d y = _mm256_set1_pd(buffers.atomY);
    const __m256d binScale = _mm256_set1_pd(binsPerRadian);
    const unsigned* separateIndex = buffers.separateIndex.data();
    double* separateBelow = buffers.separateBelow.data();
    double* separateAbove = buffers.separateAbove.data();
    double* separateZ = buffers.separateZ.data();
    double* separateExpandedSquare = buffers.separateExpandedSquare.data();
    std::uint64_t* separateBin = buffers.separateBin.data();
    sSliceNeighbour* separateSeen = buffers.separateSeen.data();
    unsigned s = 0;
    for (; s + 4 <= count; s += 4) {
        const sFourSpheres group
            = fourSpheres(candidateSphere(buffers, separateIndex[s]), candidateSphere(buffers, separateIndex[s + 1]),
                candidateSphere(buffers, separateIndex[s + 2]), candidateSphere(buffers, separateIndex[s + 3]));
        const __m256d dx = _mm256_sub_pd(group.x, x);
        const __m256d dy = _mm256_sub_pd(group.y, y);
        const __m256d expanded = _mm256_add_pd(group.radius, probe);
        const __m256d rough = roughDirections(dx, dy);
        _mm256_storeu_pd(separateBelow + s, _mm256_sub_pd(group.zBottom, probe));
        _mm256_storeu_pd(separateAbove + s, _mm256_add_pd(group.zTop, probe));
        _mm256_storeu_pd(separateZ + s, group.z);
        _mm256_storeu_pd(separateExpandedSquare + s, _mm256_mul_pd(expanded, expanded));
        // binOfDirection: the directions lie in [0, 2 pi], so the truncation is at most 64.
        const __m128i bins = _mm_min_epi32(_mm256_cvttpd_epi32(_mm256_mul_pd(rough, binScale)), _mm_set1_epi32(63));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(separateBin + s), _mm256_cvtepi32_epi64(bins));
        storeNeighbours(dx, dy, rough, separateSeen + s);
    }
    return s;
}
// The operations of ownCircleRadius lane by lane: the root, then the truncation to 1/1000 through a
// 32-bit integer. It stops before a group with a scaled radius beyond the integers' range.
__attribute__((target("avx2"))) unsigned ownCircleRadiiAvx2(
    const double* heights, unsigned count, double z, double expandedRadius, double* radii)
{
    const __m256d centre = _mm256_set1_pd(z);
    const __m256d expanded = _mm256_set1_pd(expandedRadius);
    const __m256d expandedSquare = _mm256_set1_pd(expandedRadius * expandedRadius);
    const __m256d signBit = _mm256_set1_pd(-0.0);
    const __m256d scale = _mm256_set1_pd(1000);
    const __m256d smallest = _mm256_set1_pd(0.001);
    const __m256d lowest = _mm256_set1_pd(double(INT_MIN));
    const __m256d highest = _mm256_set1_pd(double(INT_MAX));
    unsigned k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256d dz = _mm256_andnot_pd(signBit, _mm256_sub_pd(_mm256_loadu_pd(heights + k), centre));
        const __m256d section = _mm256_sqrt_pd(_mm256_sub_pd(expandedSquare, _mm256_mul_pd(dz, dz)));
        // At the pole, or too small to count (a root of a negative number included).
        const __m256d nothing
            = _mm256_or_pd(_mm256_cmp_pd(dz, expanded, _CMP_EQ_OQ), _mm256_cmp_pd(section, smallest, _CMP_NGE_UQ));
        const __m256d scaled = _mm256_mul_pd(section, scale);
        const __m256d inRange
            = _mm256_and_pd(_mm256_cmp_pd(scaled, lowest, _CMP_GT_OQ), _mm256_cmp_pd(scaled, highest, _CMP_LT_OQ));
        if (_mm256_movemask_pd(_mm256_or_pd(inRange, nothing)) != 0xf)
            break;
        const __m256d truncated = _mm256_div_pd(_mm256_cvtepi32_pd(_mm256_cvttpd_epi32(scaled)), scale);
        _mm256_storeu_pd(radii + k, _mm256_andnot_pd(nothing, truncated));
    }
    return k;
}

// Every segment goes straight to its place in the sorted order: its rank, the number of segments
// with a smaller start, or with the same start and an earlier place, counted four at a time
// without a branch. A plane holds a few dozen segments at most, where counting all pairs costs
// less than the mispredicted branches of an insertion sort. Any order by start gives the same
// sweep (see freeAngle). A start that is not a number has no rank: those lists keep sortByStart.
__attribute__((target("avx2"))) bool sortByStartAvx2(std::vector<cCircleSegment>& segments)
{
    const unsigned count = static_cast<unsigned>(segments.size());
    if (count > sortedByRankLimit)
        return false;
    alignas(32) double starts[sortedByRankLimit + 4];
    bool numbers = true;
    for (unsigned i = 0; i < count; ++i) {
        starts[i] = segments[i].start;
        numbers &= starts[i] == starts[i];
    }
    if (!numbers)
        return false;
    // The padding sorts after every start.
    const unsigned padded = (count + 3) / 4 * 4;
    for (unsigned i = count; i < padded; ++i)
        starts[i] = HUGE_VAL;
    alignas(16) unsigned char storage[sortedByRankLimit * sizeof(cCircleSegment)];
    cCircleSegment* sorted = reinterpret_cast<cCircleSegment*>(storage);
    for (unsigned i = 0; i < count; ++i) {
        const __m256d start = _mm256_set1_pd(starts[i]);
        const __m256i place = _mm256_set1_epi64x(i);
        __m256i others = _mm256_setr_epi64x(0, 1, 2, 3);
        __m256i rank = _mm256_setzero_si256();
        for (unsigned j = 0; j < padded; j += 4) {
            const __m256d other = _mm256_load_pd(starts + j);
            const __m256d earlier = _mm256_castsi256_pd(_mm256_cmpgt_epi64(place, others));
            const __m256d before = _mm256_blendv_pd(
                _mm256_cmp_pd(other, start, _CMP_LT_OQ), _mm256_cmp_pd(other, start, _CMP_LE_OQ), earlier);
            rank = _mm256_sub_epi64(rank, _mm256_castpd_si256(before));
            others = _mm256_add_epi64(others, _mm256_set1_epi64x(4));
        }
        const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(rank), _mm256_extracti128_si256(rank, 1));
        const auto r = static_cast<unsigned>(_mm_cvtsi128_si64(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))));
        new (&sorted[r]) cCircleSegment(segments[i]);
    }
    std::copy(sorted, sorted + count, segments.begin());
    return true;
}

} // namespace slice_kernels

#endif
