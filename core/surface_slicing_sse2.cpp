// SPDX-License-Identifier: GPL-3.0-or-later
// The plane loop's kernels two neighbours at a time with SSE2, which every x86-64 processor has.
// Each performs the operations of the plain loop it stands for (surface_slicing.cpp), lane by
// lane and in the same order, so the areas are the same to the last bit.
#include "surface_slicing_kernels.h"

#if defined(ZELKON_SSE2_SLICES)

#include "slice_geometry.h"

#include <cstdint>

using namespace slice_geometry;

namespace slice_kernels {

bool sortCirclesSse2(double ownRadius, double planeZ, sSliceBuffers& buffers)
{
    const unsigned laneCount = buffers.laneCount;
    unsigned crossingCount = 0;
    unsigned notCrossingCount = 0;
    const __m128d zero = _mm_setzero_pd();
    const __m128d plane = _mm_set1_pd(planeZ);
    const __m128d own = _mm_set1_pd(ownRadius);
    __m128d enclosing = zero;
    unsigned enclosingLane = 0;
    for (unsigned n = 0; n < laneCount; n += 2) {
        const __m128d dz = _mm_sub_pd(plane, _mm_loadu_pd(&buffers.laneZ[n]));
        const __m128d radicand = _mm_sub_pd(_mm_loadu_pd(&buffers.laneExpandedSquare[n]), _mm_mul_pd(dz, dz));
        const __m128d radius = _mm_sqrt_pd(_mm_max_pd(radicand, zero));
        const __m128d cuts = _mm_and_pd(_mm_cmplt_pd(_mm_loadu_pd(&buffers.laneBelow[n]), plane),
            _mm_cmplt_pd(plane, _mm_loadu_pd(&buffers.laneAbove[n])));
        const __m128d real = _mm_and_pd(cuts, _mm_cmpgt_pd(radicand, zero));
        const __m128d d = _mm_loadu_pd(&buffers.laneDistance[n]);
        const __m128d meets = _mm_and_pd(
            real, _mm_and_pd(_mm_cmpngt_pd(own, _mm_add_pd(d, radius)), _mm_cmpnge_pd(_mm_sub_pd(d, radius), own)));
        const __m128d crossTest = _mm_cmplt_pd(radius, _mm_add_pd(d, own));
        const __m128d encloses = _mm_andnot_pd(crossTest, meets);
        enclosing = _mm_or_pd(enclosing, encloses);
        if (const int which = _mm_movemask_pd(encloses))
            enclosingLane = n + (which & 1 ? 0 : 1);
        const unsigned crosses = static_cast<unsigned>(_mm_movemask_pd(_mm_and_pd(meets, crossTest)));
        const unsigned others = static_cast<unsigned>(_mm_movemask_pd(real)) & ~crosses;
        alignas(16) double radii[2];
        _mm_store_pd(radii, radius);
        for (unsigned lane = 0; lane < 2; ++lane)
            appendLane(n + lane, radii[lane], (crosses >> lane) & 1, (others >> lane) & 1, buffers, crossingCount,
                notCrossingCount);
    }
    const bool enclosed = _mm_movemask_pd(enclosing) != 0;
    return finishSort(crossingCount, notCrossingCount, enclosed, enclosingLane, buffers);
}

// certainlyCovered two crossing circles at a time; an odd last circle is paired with itself. The
// cosines are those of crossingCosine to the last bit (the same operations, and the clamp to
// [-1, 1]); the half-angles are those of approximateArcCosine, counted in bins.
bool certainlyCoveredSse2(double ownRadius, sSliceBuffers& buffers)
{
    const unsigned count = buffers.crossingCount;
    std::uint64_t covered = 0;
    // The circles that add bins become the hints for the next plane.
    unsigned* hints = buffers.hints.data();
    unsigned hintCount = 0;
    padCrossingCircles(buffers, count, 2);
    const __m128d ownSquare = _mm_set1_pd(ownRadius * ownRadius);
    const __m128d ownTwice = _mm_set1_pd(2 * ownRadius);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d signBit = _mm_set1_pd(-0.0);
    // approximateArcCosine with angles counted in bins.
    const __m128d quarterTurn = _mm_set1_pd(16);
    const __m128d a0 = _mm_set1_pd(arcCosineCoefficients[0] * binsPerRadian);
    const __m128d a1 = _mm_set1_pd(arcCosineCoefficients[1] * binsPerRadian);
    const __m128d a2 = _mm_set1_pd(arcCosineCoefficients[2] * binsPerRadian);
    const __m128d a3 = _mm_set1_pd(arcCosineCoefficients[3] * binsPerRadian);
    for (unsigned c = 0; c < count; c += 2) {
        const __m128d d = _mm_loadu_pd(&buffers.crossingDistance[c]);
        const __m128d radius = _mm_loadu_pd(&buffers.crossingRadius[c]);
        __m128d cosine = _mm_div_pd(
            _mm_sub_pd(_mm_add_pd(ownSquare, _mm_mul_pd(d, d)), _mm_mul_pd(radius, radius)), _mm_mul_pd(ownTwice, d));
        cosine = _mm_min_pd(_mm_max_pd(cosine, _mm_sub_pd(_mm_setzero_pd(), one)), one);
        _mm_storeu_pd(&buffers.crossingCosine[c], cosine);
        const __m128d x = _mm_andnot_pd(signBit, cosine);
        const __m128d p = _mm_add_pd(
            _mm_add_pd(a0, _mm_mul_pd(a1, x)), _mm_mul_pd(_mm_mul_pd(x, x), _mm_add_pd(a2, _mm_mul_pd(a3, x))));
        const __m128d angle = _mm_mul_pd(_mm_sqrt_pd(_mm_sub_pd(one, x)), p);
        const __m128d signedRest
            = _mm_or_pd(_mm_andnot_pd(signBit, _mm_sub_pd(quarterTurn, angle)), _mm_and_pd(signBit, cosine));
        _mm_storeu_pd(&buffers.roughHalf[c], _mm_sub_pd(quarterTurn, signedRest));
        for (unsigned lane = 0; lane < 2; ++lane) {
            const std::uint64_t bins = binsWithin(buffers.crossingDirectionBins[c + lane], buffers.roughHalf[c + lane]);
            buffers.crossingWithin[c + lane] = bins;
            hints[hintCount] = buffers.crossingLane[c + lane];
            hintCount += (bins & ~covered) != 0;
            covered |= bins;
        }
        if (covered == ~std::uint64_t(0))
            break;
    }
    const bool full = covered == ~std::uint64_t(0);
    buffers.hintCount = full ? hintCount : 0;
    buffers.hintLanesReady = false;
    return full;
}

} // namespace slice_kernels

#endif
