// SPDX-License-Identifier: GPL-3.0-or-later
// Accessible surface area of one atom by the slice method of Lee & Richards (1971): planes
// perpendicular to z cut the probe-expanded sphere into circles, and the arc of each circle that
// no neighbour circle covers, scaled to the sphere, is the slice's share of the area.
//
// Most planes of a protein atom are buried, and a buried plane adds exactly 0 whatever the
// rounding of its arcs. So each plane is settled as cheaply as its circles allow:
//   1. the circles that settled the plane above are tested first (settledByHints);
//   2. otherwise every neighbour circle is sorted into crossing and other circles, several at a
//      time (sortCircles); a circle that encloses the own one buries the plane;
//   3. rough angles with a safe margin show most of the remaining planes to be covered all round
//      (certainlyCovered);
//   4. only the rest get exact arcs, and only for arcs not lying inside earlier ones, and the
//      sweep over the segments (freeArcLength).
// Every shortcut gives the plain method's area to the last bit; a test compares every atom of
// real entries with a plain implementation on the circle classes.
//
// The same pass can give the area with the atom's chain alone: a plane's slice area depends only
// on the circles in that plane, so only the planes that another chain's circles reach in a way
// that can matter are computed again, without them (see areaAlone).
#include "surface_slicing.h"

#include "lane_compression.h"
#include "slice_geometry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

// The circles of a plane are sorted two at a time with SSE2, four with AVX2 and eight with
// AVX-512F, chosen once at run time from what the processor offers (see activeSliceKernel); the
// plain loops serve everywhere else. ZELKON_SCALAR_SLICES builds the plain loops alone, as on a processor of another
// family, so that the tests can check that build too. The wider loops are compiled for their instruction set function
// by function, and the core is compiled without floating-point contraction, so that every kernel performs the same
// roundings.
#if defined(__SSE2__) && !defined(ZELKON_SCALAR_SLICES)
#define ZELKON_SSE2_SLICES 1
#include <emmintrin.h>
#endif
#if defined(ZELKON_SSE2_SLICES) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZELKON_WIDE_SLICES 1
#include <immintrin.h>
#endif

#include <atomic>

using namespace slice_geometry;
using namespace lane_compression;

namespace {

// A neighbour whose expanded sphere stays this far from the atom's never meets the atom's circle
// in any plane: the circles of a plane lie inside the spheres, so they are at least as far apart.
// The margin dwarfs every rounding error of the circle tests.
constexpr double separationMarginA = 1e-6;

double directionOf(sSliceNeighbour& neighbour)
{
    if (!neighbour.hasDirection) {
        neighbour.direction = direction(neighbour.dx, neighbour.dy);
        neighbour.hasDirection = true;
    }
    return neighbour.direction;
}

// Adds the zero-length segment of a circle that does not cross the own circle, when its direction
// falls strictly inside one of the gaps of the crossing arcs; true when it did. A rough direction
// well away from every gap (and from angle 0, where the exact one may wrap) spares the exact one.
bool addIfInGap(
    sSliceNeighbour& neighbour, const std::vector<cCircleSegment>& gaps, std::vector<cCircleSegment>& segments)
{
    constexpr double slack = 1e-5;
    const double rough = neighbour.roughDirection;
    if (!neighbour.hasDirection && rough > slack && rough < fullTurn - slack) {
        bool near = false;
        for (const cCircleSegment& gap : gaps)
            near |= (gap.start - slack < rough) & (rough < gap.end + slack);
        if (!near)
            return false;
    }
    const double at = reduceAngle(directionOf(neighbour));
    for (const cCircleSegment& gap : gaps) {
        if (gap.start < at && at < gap.end) {
            appendSegments(directionOf(neighbour), 0, segments);
            return true;
        }
    }
    return false;
}

// Notes that the circle of candidate j, which has joined the gaps, belongs to another chain (see
// areaAlone).
void noteInGap(unsigned j, sSliceBuffers& buffers)
{
    if (buffers.otherChain)
        buffers.otherChainInGap |= buffers.otherChain[j] != 0;
}

// The bins of the 64 of a turn that meet a gap widened by far more than the slack of addIfInGap
// and the error of the rough directions, and bins 0 and 63, where a direction may wrap: a circle
// whose rough direction lies in any other bin cannot join the gaps.
std::uint64_t binsNearGaps(const std::vector<cCircleSegment>& gaps)
{
    constexpr double widening = 1e-3;
    std::uint64_t near = 1 | std::uint64_t(1) << 63;
    for (const cCircleSegment& gap : gaps) {
        // The gaps lie in [0, 2 pi] with start < end.
        const int first = std::max(0, static_cast<int>((gap.start - widening) * binsPerRadian));
        const int last = std::min(63, static_cast<int>((gap.end + widening) * binsPerRadian));
        near |= (~std::uint64_t(0) >> (63 - (last - first))) << first;
    }
    return near;
}

// The bin of a rough direction in [0, 2 pi], given in radians or in shifted bins.
unsigned binOfDirection(double direction)
{
    return static_cast<unsigned>(std::min(63, static_cast<int>(direction * binsPerRadian)));
}

unsigned binOfShiftedBins(double shiftedBins)
{
    return static_cast<unsigned>(std::clamp(static_cast<int>(shiftedBins) - 64, 0, 63));
}

// How the circle of overlapping neighbour n in plane k at planeZ lies towards the own circle:
// the tests of location() as flags, and the circle's radius. A plane that only grazes a
// neighbour's pole can leave a radicand of 0 or a rounding error below it: such a circle covers
// nothing and is not real.
struct sLaneCircle {
    double radius;
    bool real;
    bool crosses;
    bool encloses;
};

sLaneCircle laneCircle(unsigned n, double ownRadius, double planeZ, const sSliceBuffers& buffers)
{
    const double dz = planeZ - buffers.laneZ[n];
    const double radicand = buffers.laneExpandedSquare[n] - dz * dz;
    // Only read when real; computed always, so that no branch skips it.
    const double radius = std::sqrt(std::max(radicand, 0.0));
    const bool real = (buffers.laneBelow[n] < planeZ) & (planeZ < buffers.laneAbove[n]) & (radicand > 0);
    const double d = buffers.laneDistance[n];
    const bool meets = !(ownRadius > d + radius) & !(d - radius >= ownRadius) & real;
    const bool crosses = meets & (radius < d + ownRadius);
    const bool encloses = meets & !crosses;
    return { radius, real, crosses, encloses };
}

// The plane's real circles sorted into crossing and other circles (see laneCircle); true when
// one of them encloses the own circle, which then becomes the only hint. The outcome varies
// from one neighbour to the next, so it is kept in flags rather than branched on. The wider
// kernels test several neighbours at once with the operations of laneCircle in the same order,
// so the radii are the same to the last bit; they stop at the first group with an enclosing
// circle, as the lists of an enclosed plane are not read, so which enclosing circle becomes the
// hint may differ, which changes no area.
bool finishSort(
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

// Appends lane n with its radius to the crossing circles when crosses is 1, and to the other
// circles when other is 1; every entry is written, and only the counts decide what is kept.
void appendLane(unsigned n, double radius, unsigned crosses, unsigned other, sSliceBuffers& buffers,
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

bool sortCirclesPlain(double ownRadius, double planeZ, sSliceBuffers& buffers)
{
    const unsigned laneCount = buffers.laneCount;
    unsigned crossingCount = 0;
    unsigned notCrossingCount = 0;
    bool enclosed = false;
    unsigned enclosingLane = 0;
    for (unsigned n = 0; n < laneCount; ++n) {
        const sLaneCircle circle = laneCircle(n, ownRadius, planeZ, buffers);
        enclosed |= circle.encloses;
        enclosingLane = circle.encloses ? n : enclosingLane;
        appendLane(
            n, circle.radius, circle.crosses, circle.real & !circle.crosses, buffers, crossingCount, notCrossingCount);
    }
    return finishSort(crossingCount, notCrossingCount, enclosed, enclosingLane, buffers);
}

#if defined(ZELKON_SSE2_SLICES)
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
#endif

#if defined(ZELKON_WIDE_SLICES)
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
#endif

#if defined(ZELKON_SSE2_SLICES)
// Copies of the last crossing circle up to the next multiple of width, so that the paired and
// four-wide coverage tests read whole groups; a copy adds no bins the circle does not add.
void padCrossingCircles(sSliceBuffers& buffers, unsigned count, unsigned width)
{
    for (unsigned c = count; count > 0 && c % width != 0; ++c) {
        buffers.crossingLane[c] = buffers.crossingLane[count - 1];
        buffers.crossingRadius[c] = buffers.crossingRadius[count - 1];
        buffers.crossingDistance[c] = buffers.crossingDistance[count - 1];
        buffers.crossingDirectionBins[c] = buffers.crossingDirectionBins[count - 1];
    }
}
#endif

// Whether the crossing arcs certainly cover the whole own circle, in which case its free arc
// length is exactly 0; false when in doubt, which also clears the hints. Most planes of a buried
// or half-buried atom are settled here without an exact arc-cosine or a sort. The rough
// half-angles, the bins wholly inside the rough arcs and the cosines are kept for freeArcLength:
// the cosines are computed with the operations of crossingCosine, so that its arc-cosine gives
// the exact half-angles.
template <bool paired> bool certainlyCovered(double ownRadius, sSliceBuffers& buffers)
{
    const unsigned count = buffers.crossingCount;
    std::uint64_t covered = 0;
    // The circles that add bins become the hints for the next plane.
    unsigned* hints = buffers.hints.data();
    unsigned hintCount = 0;
#if defined(ZELKON_SSE2_SLICES)
    if constexpr (paired) {
        // Two circles at a time; an odd last circle is paired with itself.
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
            __m128d cosine = _mm_div_pd(_mm_sub_pd(_mm_add_pd(ownSquare, _mm_mul_pd(d, d)), _mm_mul_pd(radius, radius)),
                _mm_mul_pd(ownTwice, d));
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
                const std::uint64_t bins
                    = binsWithin(buffers.crossingDirectionBins[c + lane], buffers.roughHalf[c + lane]);
                buffers.crossingWithin[c + lane] = bins;
                hints[hintCount] = buffers.crossingLane[c + lane];
                hintCount += (bins & ~covered) != 0;
                covered |= bins;
            }
            if (covered == ~std::uint64_t(0))
                break;
        }
    } else
#endif
    {
        for (unsigned c = 0; c < count && covered != ~std::uint64_t(0); ++c) {
            const double cosine = crossingCosine(ownRadius, buffers.crossingDistance[c], buffers.crossingRadius[c]);
            buffers.crossingCosine[c] = cosine;
            buffers.roughHalf[c] = approximateArcCosine(cosine) * binsPerRadian;
            const std::uint64_t bins = binsWithin(buffers.crossingDirectionBins[c], buffers.roughHalf[c]);
            buffers.crossingWithin[c] = bins;
            hints[hintCount] = buffers.crossingLane[c];
            hintCount += (bins & ~covered) != 0;
            covered |= bins;
        }
    }
    const bool full = covered == ~std::uint64_t(0);
    buffers.hintCount = full ? hintCount : 0;
    buffers.hintLanesReady = false;
    return full;
}

#if defined(ZELKON_WIDE_SLICES)
// The arithmetic of the coverage tests four circles at a time. The cosines are those of
// crossingCosine to the last bit (the same operations, and the clamp to [-1, 1]); the half-angles
// are those of approximateArcCosine, counted in bins, within its error; the bins are those of
// binsWithin and binsMeeting (see binsWithinFour in slice_geometry.h).
__attribute__((target("avx2"))) inline __m256d crossingCosines(
    __m256d ownSquare, __m256d ownTwice, __m256d distance, __m256d radius)
{
    const __m256d cosine = _mm256_div_pd(
        _mm256_sub_pd(_mm256_add_pd(ownSquare, _mm256_mul_pd(distance, distance)), _mm256_mul_pd(radius, radius)),
        _mm256_mul_pd(ownTwice, distance));
    return _mm256_min_pd(_mm256_max_pd(cosine, _mm256_set1_pd(-1.0)), _mm256_set1_pd(1.0));
}

__attribute__((target("avx2"))) inline __m256d roughHalvesInBins(__m256d cosine)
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
#endif

// Whether the hints alone settle the plane: one of their circles encloses the own circle, or
// their crossing arcs certainly cover it (see certainlyCovered). Either way the free arc length
// is exactly 0, whatever the other circles do. Neighbouring planes of an atom mostly meet the
// same neighbours, so the few circles that settled one plane usually settle the next.
bool settledByHints(double ownRadius, double planeZ, const sSliceBuffers& buffers)
{
    std::uint64_t covered = 0;
    for (unsigned h = 0; h < buffers.hintCount; ++h) {
        const unsigned n = buffers.hints[h];
        const sLaneCircle circle = laneCircle(n, ownRadius, planeZ, buffers);
        if (circle.encloses)
            return true;
        if (circle.crosses) {
            const double cosine = crossingCosine(ownRadius, buffers.laneDistance[n], circle.radius);
            covered |= binsWithin(buffers.laneDirectionBins[n], approximateArcCosine(cosine) * binsPerRadian);
        }
    }
    return covered == ~std::uint64_t(0);
}

#if defined(ZELKON_WIDE_SLICES)
// The hints' lanes, padded with the lane after the last, which cuts no plane.
void gatherHintLanes(sSliceBuffers& buffers)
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
    buffers.hintLaneCount = padded;
    buffers.hintLanesReady = true;
}

// settledByHints four hints at a time, with the tests of laneCircle and the rough arcs of
// certainlyCoveredAvx2.
__attribute__((target("avx2"))) bool settledByHintsAvx2(double ownRadius, double planeZ, sSliceBuffers& buffers)
{
    if (!buffers.hintLanesReady)
        gatherHintLanes(buffers);
    const __m256d zero = _mm256_setzero_pd();
    const __m256d plane = _mm256_set1_pd(planeZ);
    const __m256d own = _mm256_set1_pd(ownRadius);
    const __m256d ownSquare = _mm256_set1_pd(ownRadius * ownRadius);
    const __m256d ownTwice = _mm256_set1_pd(2 * ownRadius);
    const double* hintZ = buffers.hintZ.data();
    const double* hintExpandedSquare = buffers.hintExpandedSquare.data();
    const double* hintBelow = buffers.hintBelow.data();
    const double* hintAbove = buffers.hintAbove.data();
    const double* hintDistance = buffers.hintDistance.data();
    const double* hintDirectionBins = buffers.hintDirectionBins.data();
    __m256i covered = _mm256_setzero_si256();
    for (unsigned h = 0; h < buffers.hintLaneCount; h += 4) {
        const __m256d dz = _mm256_sub_pd(plane, _mm256_loadu_pd(hintZ + h));
        const __m256d radicand = _mm256_sub_pd(_mm256_loadu_pd(hintExpandedSquare + h), _mm256_mul_pd(dz, dz));
        const __m256d radius = _mm256_sqrt_pd(_mm256_max_pd(radicand, zero));
        const __m256d cuts = _mm256_and_pd(_mm256_cmp_pd(_mm256_loadu_pd(hintBelow + h), plane, _CMP_LT_OQ),
            _mm256_cmp_pd(plane, _mm256_loadu_pd(hintAbove + h), _CMP_LT_OQ));
        const __m256d real = _mm256_and_pd(cuts, _mm256_cmp_pd(radicand, zero, _CMP_GT_OQ));
        const __m256d d = _mm256_loadu_pd(hintDistance + h);
        const __m256d meets = _mm256_and_pd(real,
            _mm256_and_pd(_mm256_cmp_pd(own, _mm256_add_pd(d, radius), _CMP_NGT_UQ),
                _mm256_cmp_pd(_mm256_sub_pd(d, radius), own, _CMP_NGE_UQ)));
        const __m256d crossTest = _mm256_cmp_pd(radius, _mm256_add_pd(d, own), _CMP_LT_OQ);
        if (_mm256_movemask_pd(_mm256_andnot_pd(crossTest, meets)))
            return true;
        const __m256d crosses = _mm256_and_pd(meets, crossTest);
        const __m256d half = roughHalvesInBins(crossingCosines(ownSquare, ownTwice, d, radius));
        const __m256i bins = binsWithinFour(_mm256_loadu_pd(hintDirectionBins + h), half);
        covered = _mm256_or_si256(covered, _mm256_and_si256(bins, _mm256_castpd_si256(crosses)));
        // The first hints, which added the most bins, often suffice.
        if (unitedBins(covered) == ~std::uint64_t(0))
            return true;
    }
    return false;
}
#endif

bool settledByHintsOf(eSliceKernel kernel, double ownRadius, double planeZ, sSliceBuffers& buffers)
{
#if defined(ZELKON_WIDE_SLICES)
    if (kernel == eSliceKernel::avx2 || kernel == eSliceKernel::avx512)
        return settledByHintsAvx2(ownRadius, planeZ, buffers);
#endif
    (void)kernel;
    return settledByHints(ownRadius, planeZ, buffers);
}

// Sets up the separate neighbours (see below).
void setUpSeparate(sSliceBuffers& buffers);

// The separate neighbours' zero-length segments of freeArcLength: only those whose rough
// directions lie in the bins near the gaps can join them, and the neighbours are listed by bin
// (see setUpSeparate), so each run of such bins is one stretch of the list. The segments join in
// another order than the neighbours', which changes no area (see freeAngle).
void addSeparateInGaps(double planeZ, std::uint64_t nearGaps, const std::vector<cCircleSegment>& gaps,
    std::vector<cCircleSegment>& segments, sSliceBuffers& buffers)
{
    const unsigned* binStart = buffers.separateBinStart.data();
    const unsigned* byBin = buffers.separateByBin.data();
    const double* separateZ = buffers.separateZ.data();
    const double* separateBelow = buffers.separateBelow.data();
    const double* separateAbove = buffers.separateAbove.data();
    const double* separateExpandedSquare = buffers.separateExpandedSquare.data();
    sSliceNeighbour* separateSeen = buffers.separateSeen.data();
    std::uint64_t near = nearGaps;
    while (near) {
        const int first = std::countr_zero(near);
        const int end = first + std::countr_one(near >> first);
        near = end >= 64 ? 0 : near & (~std::uint64_t(0) << end);
        for (unsigned i = binStart[first]; i < binStart[end]; ++i) {
            const unsigned s = byBin[i];
            // As for the overlapping neighbours, a plane that only grazes the pole adds no circle.
            const double dz = planeZ - separateZ[s];
            const bool cuts = (separateBelow[s] < planeZ) & (planeZ < separateAbove[s]);
            if (cuts & (separateExpandedSquare[s] - dz * dz > 0) && addIfInGap(separateSeen[s], gaps, segments))
                noteInGap(buffers.separateIndex[s], buffers);
        }
    }
}

// Free arc length of the own circle in plane k, none of whose circles encloses it.
//
// A circle that does not cross the own circle covers the zero-length segment at its direction.
// Such a segment changes the free sum only where it falls strictly inside a gap of the crossing
// arcs, where it splits one addition into two; anywhere else it adds nothing at all. So the
// crossing arcs are swept first, and only the other circles inside the gaps found join them: the
// sum is that of all segments to the last bit.
template <bool paired> double freeArcLength(double ownRadius, double planeZ, sSliceBuffers& buffers)
{
#if defined(ZELKON_WIDE_SLICES)
    const bool covered = buffers.laneWidth >= 4 ? certainlyCoveredAvx2(ownRadius, buffers)
                                                : certainlyCovered<paired>(ownRadius, buffers);
#else
    const bool covered = certainlyCovered<paired>(ownRadius, buffers);
#endif
    if (covered)
        return 0;

    // An arc all of whose bins (with the margin around it) lie inside earlier arcs, kept or not,
    // lies inside the kept arcs: the first arc is kept, and by induction every later one is
    // covered. Leaving it out changes neither the gaps nor the sweep, not even by a rounding.
    std::uint64_t* meeting = buffers.crossingMeeting.data();
#if defined(ZELKON_WIDE_SLICES)
    if (buffers.laneWidth >= 4)
        meetingBinsAvx2(buffers);
    else
#endif
        for (unsigned c = 0; c < buffers.crossingCount; ++c)
            meeting[c] = binsMeeting(buffers.crossingDirectionBins[c], buffers.roughHalf[c]);
    std::vector<cCircleSegment>& segments = buffers.segments;
    segments.clear();
    // Two pieces for each crossing arc, the closing segment, and one for each other circle.
    segments.reserve(2 * buffers.crossingCount + 1 + buffers.notCrossingCount + buffers.separateCount);
    const std::uint64_t* within = buffers.crossingWithin.data();
    const unsigned* crossingLane = buffers.crossingLane.data();
    const double* cosines = buffers.crossingCosine.data();
    sSliceNeighbour* overlapping = buffers.overlapping.data();
    const unsigned crossingCircles = buffers.crossingCount;
    std::uint64_t earlier = 0;
    for (unsigned c = 0; c < crossingCircles; ++c) {
        const bool inside = (meeting[c] & ~earlier) == 0;
        earlier |= within[c];
        if (inside)
            continue;
        // The half-angle of crossingHalfAngle, from the cosine certainlyCovered kept.
        appendSegments(directionOf(overlapping[crossingLane[c]]), std::acos(cosines[c]), segments);
    }
    segments.emplace_back(fullTurn, fullTurn);
    sortByStart(segments);

    std::vector<cCircleSegment>& gaps = buffers.gaps;
    gaps.clear();
    double coveredUpTo = 0;
    for (const cCircleSegment& segment : segments) {
        if (segment.start > coveredUpTo)
            gaps.emplace_back(coveredUpTo, segment.start);
        if (segment.end > coveredUpTo)
            coveredUpTo = segment.end;
    }
    if (gaps.empty())
        return freeAngle(segments) * ownRadius;

    // Only the few circles whose rough directions lie near a gap are looked at closely; the test
    // is decided without branching.
    const std::size_t crossingCount = segments.size();
    const std::uint64_t nearGaps = binsNearGaps(gaps);
    for (unsigned c = 0; c < buffers.notCrossingCount; ++c) {
        const unsigned n = buffers.notCrossingLane[c];
        if ((nearGaps >> binOfShiftedBins(buffers.laneDirectionBins[n])) & 1
            && addIfInGap(buffers.overlapping[n], gaps, segments))
            noteInGap(buffers.overlappingIndex[n], buffers);
    }
    if (!buffers.separateReady)
        setUpSeparate(buffers);
    addSeparateInGaps(planeZ, nearGaps, gaps, segments, buffers);
    if (segments.size() != crossingCount)
        insertionSortByStart(segments.data(), segments.size());
    return freeAngle(segments) * ownRadius;
}

unsigned laneWidth(eSliceKernel kernel)
{
    switch (kernel) {
    case eSliceKernel::sse2:
        return 2;
    case eSliceKernel::avx2:
        return 4;
    case eSliceKernel::avx512:
        return 8;
    case eSliceKernel::plain:
        break;
    }
    return 1;
}

// The candidates that may cut a plane of the atom, by position in the neighbour list, sorted into
// those whose expanded spheres overlap the atom's and the separate ones. The planes that cut a
// neighbour's expanded sphere are those with zBottom - p < z < zTop + p.
#if defined(ZELKON_WIDE_SLICES)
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

__attribute__((target("avx2"))) inline sFourSpheres fourSpheres(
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
// sorted, a multiple of four.
__attribute__((target("avx2"))) unsigned sortCandidatesAvx2(const sSliceSphere& atom, const sSliceSphere* neighbours,
    unsigned neighbourCount, double p, double topPlane, double bottomPlane, unsigned& overlappingCount,
    unsigned& separateCount, sSliceBuffers& buffers)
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
    unsigned j = 0;
    for (; j + 4 <= neighbourCount; j += 4) {
        const sFourSpheres group = fourSpheres(neighbours[j], neighbours[j + 1], neighbours[j + 2], neighbours[j + 3]);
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
        const __m128 lanes = _mm_castsi128_ps(_mm_add_epi32(_mm_set1_epi32(int(j)), _mm_setr_epi32(0, 1, 2, 3)));
        const __m128i overlapSingles
            = _mm_load_si128(reinterpret_cast<const __m128i*>(laneCompression.singles[overlaps]));
        const __m128i separateSingles
            = _mm_load_si128(reinterpret_cast<const __m128i*>(laneCompression.singles[separates]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&overlappingIndex[overlappingCount]),
            _mm_castps_si128(_mm_permutevar_ps(lanes, overlapSingles)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&separateIndex[separateCount]),
            _mm_castps_si128(_mm_permutevar_ps(lanes, separateSingles)));
        overlappingCount += laneCountOf(overlaps);
        separateCount += laneCountOf(separates);
    }
    return j;
}
#endif

void sortCandidates(const sSliceSphere& atom, const sSliceSphere* neighbours, unsigned neighbourCount, double p,
    const std::vector<double>& heights, std::size_t width, sSliceBuffers& buffers)
{
    // The four-lane sort stores whole groups at the ends of the lists.
    if (buffers.overlappingIndex.size() < neighbourCount + 4) {
        buffers.overlappingIndex.resize(neighbourCount + 4);
        buffers.separateIndex.resize(neighbourCount + 4);
    }
    const double topPlane = heights.front();
    const double bottomPlane = heights.back();
    const double expandedRadius = atom.radius + p;
    unsigned* overlappingIndex = buffers.overlappingIndex.data();
    unsigned* separateIndex = buffers.separateIndex.data();
    unsigned overlappingCount = 0;
    unsigned separateCount = 0;
    unsigned j = 0;
#if defined(ZELKON_WIDE_SLICES)
    if (width >= 4)
        j = sortCandidatesAvx2(
            atom, neighbours, neighbourCount, p, topPlane, bottomPlane, overlappingCount, separateCount, buffers);
#else
    (void)width;
#endif
    // Decided without branching: the outcome varies from one candidate to the next. A candidate
    // between two planes may pass the first test; no plane's own test takes it.
    for (; j < neighbourCount; ++j) {
        const sSliceSphere& neighbour = neighbours[j];
        const bool cuts = (neighbour.zBottom - p < topPlane) & (bottomPlane < neighbour.zTop + p);
        const double dx = neighbour.x - atom.x;
        const double dy = neighbour.y - atom.y;
        const double dz = neighbour.z - atom.z;
        const double reach = expandedRadius + (neighbour.radius + p) + separationMarginA;
        const bool apart = dx * dx + dy * dy + dz * dz > reach * reach;
        overlappingIndex[overlappingCount] = j;
        separateIndex[separateCount] = j;
        overlappingCount += cuts & !apart;
        separateCount += cuts & apart;
    }
    buffers.overlappingCount = overlappingCount;
    buffers.separateCount = separateCount;
    buffers.neighbourSpheres = neighbours;
    buffers.atomX = atom.x;
    buffers.atomY = atom.y;
    buffers.probeRadius = p;
}

// The lanes of the overlapping neighbours sorted out by sortCandidates, padded to the kernel's
// width with neighbours that cut no plane; the circle lists get room for the padding and for a
// copy of their last entry. The separate neighbours wait for the first plane with gaps.
#if defined(ZELKON_WIDE_SLICES)
// Four neighbours' offsets and rough directions, their exact directions not yet computed.
__attribute__((target("avx2"))) inline void storeNeighbours(
    __m256d dx, __m256d dy, __m256d rough, sSliceNeighbour* neighbours)
{
    alignas(32) double lanesX[4];
    alignas(32) double lanesY[4];
    alignas(32) double lanesRough[4];
    _mm256_store_pd(lanesX, dx);
    _mm256_store_pd(lanesY, dy);
    _mm256_store_pd(lanesRough, rough);
    for (unsigned lane = 0; lane < 4; ++lane)
        neighbours[lane] = { lanesX[lane], lanesY[lane], lanesRough[lane], 0, false };
}

// roughDirection of four offsets, with the same operations; the branches become blends.
__attribute__((target("avx2"))) inline __m256d roughDirections(__m256d dx, __m256d dy)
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
    const sSliceSphere* spheres = buffers.neighbourSpheres;
    const unsigned* index = buffers.overlappingIndex.data();
    const __m256d probe = _mm256_set1_pd(buffers.probeRadius);
    const __m256d x = _mm256_set1_pd(buffers.atomX);
    const __m256d y = _mm256_set1_pd(buffers.atomY);
    const __m256d binScale = _mm256_set1_pd(binsPerRadian);
    const __m256d turnInBins = _mm256_set1_pd(64);
    unsigned n = 0;
    for (; n + 4 <= overlappingCount; n += 4) {
        const sFourSpheres group
            = fourSpheres(spheres[index[n]], spheres[index[n + 1]], spheres[index[n + 2]], spheres[index[n + 3]]);
        const __m256d dx = _mm256_sub_pd(group.x, x);
        const __m256d dy = _mm256_sub_pd(group.y, y);
        const __m256d expanded = _mm256_add_pd(group.radius, probe);
        const __m256d rough = roughDirections(dx, dy);
        _mm256_storeu_pd(&buffers.laneZ[n], group.z);
        _mm256_storeu_pd(&buffers.laneExpandedSquare[n], _mm256_mul_pd(expanded, expanded));
        _mm256_storeu_pd(&buffers.laneBelow[n], _mm256_sub_pd(group.zBottom, probe));
        _mm256_storeu_pd(&buffers.laneAbove[n], _mm256_add_pd(group.zTop, probe));
        _mm256_storeu_pd(
            &buffers.laneDistance[n], _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy))));
        _mm256_storeu_pd(&buffers.laneDirectionBins[n], _mm256_add_pd(_mm256_mul_pd(rough, binScale), turnInBins));
        storeNeighbours(dx, dy, rough, &buffers.overlapping[n]);
    }
    return n;
}
#endif

void fillLanes(std::size_t width, sSliceBuffers& buffers)
{
    const unsigned overlappingCount = buffers.overlappingCount;
    const unsigned* overlappingIndex = buffers.overlappingIndex.data();
    const sSliceSphere* neighbours = buffers.neighbourSpheres;
    const double p = buffers.probeRadius;
    const unsigned laneCount = static_cast<unsigned>((overlappingCount + width - 1) / width * width);
    // One more lane than the kernel reads, which cuts no plane, pads the gathered hints.
    if (buffers.laneZ.size() < laneCount + 1) {
        for (std::vector<double>* lane : { &buffers.laneZ, &buffers.laneExpandedSquare, &buffers.laneBelow,
                 &buffers.laneAbove, &buffers.laneDistance, &buffers.laneDirectionBins })
            lane->resize(laneCount + 1);
        buffers.overlapping.resize(laneCount);
        // The wider kernels store a whole group of lanes at the end of a list.
        for (std::vector<double>* list :
            { &buffers.crossingRadius, &buffers.crossingDistance, &buffers.crossingDirectionBins })
            list->resize(laneCount + 8);
        buffers.crossingLane.resize(laneCount + 8);
        buffers.notCrossingLane.resize(laneCount + 8);
        buffers.hints.resize(laneCount + 8);
        buffers.roughHalf.resize(laneCount + 8);
        buffers.crossingCosine.resize(laneCount + 8);
        buffers.crossingWithin.resize(laneCount + 8);
        buffers.crossingMeeting.resize(laneCount + 8);
    }
    unsigned n = 0;
#if defined(ZELKON_WIDE_SLICES)
    if (width >= 4)
        n = fillLanesAvx2(buffers);
#endif
    for (; n < overlappingCount; ++n) {
        const sSliceSphere& neighbour = neighbours[overlappingIndex[n]];
        const double dx = neighbour.x - buffers.atomX;
        const double dy = neighbour.y - buffers.atomY;
        const double expanded = neighbour.radius + p;
        const double rough = roughDirection(dx, dy);
        buffers.laneZ[n] = neighbour.z;
        buffers.laneExpandedSquare[n] = expanded * expanded;
        buffers.laneBelow[n] = neighbour.zBottom - p;
        buffers.laneAbove[n] = neighbour.zTop + p;
        buffers.laneDistance[n] = std::sqrt(dx * dx + dy * dy);
        buffers.laneDirectionBins[n] = directionInBins(rough);
        buffers.overlapping[n] = { dx, dy, rough, 0, false };
    }
    for (unsigned n = overlappingCount; n <= laneCount; ++n) {
        buffers.laneZ[n] = 0;
        buffers.laneExpandedSquare[n] = 0;
        buffers.laneBelow[n] = HUGE_VAL;
        buffers.laneAbove[n] = -HUGE_VAL;
        buffers.laneDistance[n] = 0;
        buffers.laneDirectionBins[n] = 0;
    }
    buffers.laneCount = laneCount;
    buffers.laneWidth = static_cast<unsigned>(width);
    buffers.separateReady = false;
    buffers.hintCount = 0;
    buffers.hintLanesReady = false;
    if (buffers.hintZ.size() < laneCount + 4) {
        for (std::vector<double>* lane : { &buffers.hintZ, &buffers.hintExpandedSquare, &buffers.hintBelow,
                 &buffers.hintAbove, &buffers.hintDistance, &buffers.hintDirectionBins })
            lane->resize(laneCount + 4);
    }
}

#if defined(ZELKON_WIDE_SLICES)
// The fields of setUpSeparate four neighbours at a time, with the same operations; returns how
// many it set up, a multiple of four.
__attribute__((target("avx2"))) unsigned setUpSeparateAvx2(sSliceBuffers& buffers)
{
    const unsigned count = buffers.separateCount;
    if (count < 4)
        return 0;
    const sSliceSphere* spheres = buffers.neighbourSpheres;
    const __m256d probe = _mm256_set1_pd(buffers.probeRadius);
    const __m256d x = _mm256_set1_pd(buffers.atomX);
    const __m256d y = _mm256_set1_pd(buffers.atomY);
    const __m256d binScale = _mm256_set1_pd(binsPerRadian);
    const unsigned* separateIndex = buffers.separateIndex.data();
    unsigned s = 0;
    for (; s + 4 <= count; s += 4) {
        const sFourSpheres group = fourSpheres(spheres[separateIndex[s]], spheres[separateIndex[s + 1]],
            spheres[separateIndex[s + 2]], spheres[separateIndex[s + 3]]);
        const __m256d dx = _mm256_sub_pd(group.x, x);
        const __m256d dy = _mm256_sub_pd(group.y, y);
        const __m256d expanded = _mm256_add_pd(group.radius, probe);
        const __m256d rough = roughDirections(dx, dy);
        _mm256_storeu_pd(&buffers.separateBelow[s], _mm256_sub_pd(group.zBottom, probe));
        _mm256_storeu_pd(&buffers.separateAbove[s], _mm256_add_pd(group.zTop, probe));
        _mm256_storeu_pd(&buffers.separateZ[s], group.z);
        _mm256_storeu_pd(&buffers.separateExpandedSquare[s], _mm256_mul_pd(expanded, expanded));
        // binOfDirection: the directions lie in [0, 2 pi], so the truncation is at most 64.
        const __m128i bins = _mm_min_epi32(_mm256_cvttpd_epi32(_mm256_mul_pd(rough, binScale)), _mm_set1_epi32(63));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&buffers.separateBin[s]), _mm256_cvtepi32_epi64(bins));
        storeNeighbours(dx, dy, rough, &buffers.separateSeen[s]);
    }
    return s;
}
#endif

// The separate neighbours of the atom, from their positions in the neighbour list, padded to a
// multiple of four with entries that cut no plane.
void setUpSeparate(sSliceBuffers& buffers)
{
    const unsigned count = buffers.separateCount;
    const unsigned padded = (count + 3) / 4 * 4;
    if (buffers.separateBelow.size() < padded) {
        for (std::vector<double>* lane :
            { &buffers.separateBelow, &buffers.separateAbove, &buffers.separateZ, &buffers.separateExpandedSquare })
            lane->resize(padded);
        buffers.separateBin.resize(padded);
        buffers.separateSeen.resize(padded);
        buffers.separateByBin.resize(padded);
    }
    const double p = buffers.probeRadius;
    unsigned s = 0;
#if defined(ZELKON_WIDE_SLICES)
    if (buffers.laneWidth >= 4)
        s = setUpSeparateAvx2(buffers);
#endif
    for (; s < count; ++s) {
        const sSliceSphere& neighbour = buffers.neighbourSpheres[buffers.separateIndex[s]];
        const double dx = neighbour.x - buffers.atomX;
        const double dy = neighbour.y - buffers.atomY;
        const double expanded = neighbour.radius + p;
        const double rough = roughDirection(dx, dy);
        buffers.separateBelow[s] = neighbour.zBottom - p;
        buffers.separateAbove[s] = neighbour.zTop + p;
        buffers.separateZ[s] = neighbour.z;
        buffers.separateExpandedSquare[s] = expanded * expanded;
        buffers.separateBin[s] = binOfDirection(rough);
        buffers.separateSeen[s] = { dx, dy, rough, 0, false };
    }
    for (; s < padded; ++s) {
        buffers.separateBelow[s] = HUGE_VAL;
        buffers.separateAbove[s] = -HUGE_VAL;
        buffers.separateZ[s] = 0;
        buffers.separateExpandedSquare[s] = 0;
        buffers.separateBin[s] = 0;
    }
    // Listed by bin, in the neighbour order within each bin.
    std::array<unsigned, 65>& binStart = buffers.separateBinStart;
    binStart.fill(0);
    for (s = 0; s < count; ++s)
        ++binStart[buffers.separateBin[s] + 1];
    for (unsigned b = 0; b < 64; ++b)
        binStart[b + 1] += binStart[b];
    std::array<unsigned, 65> place = binStart;
    for (s = 0; s < count; ++s)
        buffers.separateByBin[place[buffers.separateBin[s]]++] = s;
    buffers.separateReady = true;
}

// AVX-512F is left out: on the Xeons measured, eight lanes at a time made the whole loop slower
// than four (the wide units run at a lower clock, and a plane holds few circles). It stays
// available for processors where that is not so.
eSliceKernel fastestAvailableKernel()
{
    for (eSliceKernel kernel : { eSliceKernel::avx2, eSliceKernel::sse2 }) {
        if (sliceKernelAvailable(kernel))
            return kernel;
    }
    return eSliceKernel::plain;
}

std::atomic<eSliceKernel>& chosenKernel()
{
    static std::atomic<eSliceKernel> kernel { fastestAvailableKernel() };
    return kernel;
}

// The truncated radius of the own circle in the plane at planeZ, or 0 when the plane adds
// nothing: it touches the pole, or its circle is too small to count.
double ownCircleRadius(const sSliceSphere& atom, double expandedRadius, double planeZ)
{
    const double dz = std::fabs(planeZ - atom.z);
    if (dz == expandedRadius)
        return 0;
    const double sectionRadius = std::sqrt(expandedRadius * expandedRadius - dz * dz);
    if (!(sectionRadius >= 0.001))
        return 0;
    return truncateDecimals(sectionRadius, 1000);
}

// How a plane's area with the atom's chain alone follows from the whole structure's pass: it is
// the same; it is 0 because circles of the own chain alone settled the plane there; or it is
// computed again.
enum ePlaneAlone : unsigned char { planeAloneAsRecorded, planeAloneSettledByOwnChain, planeAloneComputedAgain };

// Each plane's slice area in the whole structure, and what the plane loop saw of other chains; the
// planes that another chain's circle crosses or encloses are marked in areaAlone.
void startRecording(unsigned planeCount, sSliceBuffers& buffers)
{
    buffers.planeAreas.assign(planeCount, 0.0);
    buffers.planeAlone.assign(planeCount, planeAloneAsRecorded);
    buffers.otherChainInGap = false;
}

// After a plane, hints are left only when they settled it: their circles enclose the own circle
// or certainly cover it, whatever the other circles do. When all of them belong to the own chain,
// they settle the plane alone too.
bool hintsOfOwnChain(const sSliceBuffers& buffers)
{
    if (buffers.hintCount == 0)
        return false;
    for (unsigned h = 0; h < buffers.hintCount; ++h) {
        if (buffers.otherChain[buffers.overlappingIndex[buffers.hints[h]]])
            return false;
    }
    return true;
}

void recordPlane(unsigned k, double area, sSliceBuffers& buffers)
{
    buffers.planeAreas[k] = area;
    if (buffers.otherChainInGap)
        buffers.planeAlone[k] = planeAloneComputedAgain;
    else if (hintsOfOwnChain(buffers))
        buffers.planeAlone[k] = planeAloneSettledByOwnChain;
    buffers.otherChainInGap = false;
}

// Which planes the plane loop computes: all, all while recording their areas, or only those
// marked in planeAlone, taking the recorded areas of the others.
enum class ePlanes { all, recording, marked };

// The plane loop: the sum of the truncated slice areas of the planes, from the top down. One loop
// serves every use, so that the steps of a plane are compiled into it once.
double sumPlanes(ePlanes planes, eSliceKernel kernel, const sSliceSphere& atom, double expandedRadius, double halfSlab,
    sSliceBuffers& buffers)
{
    const std::vector<double>& heights = buffers.planeHeights;
    const unsigned planeCount = static_cast<unsigned>(heights.size());
    double asa = 0;
    for (unsigned k = 0; k < planeCount; ++k) {
        if (planes == ePlanes::marked && buffers.planeAlone[k] != planeAloneComputedAgain) {
            asa += buffers.planeAreas[k];
            continue;
        }
        const double planeZ = heights[k];
        const double ownRadius = ownCircleRadius(atom, expandedRadius, planeZ);
        if (ownRadius == 0)
            continue;
        if (settledByHintsOf(kernel, ownRadius, planeZ, buffers)) {
            if (planes == ePlanes::recording)
                recordPlane(k, 0, buffers);
            continue;
        }
        bool enclosed = false;
        switch (kernel) {
#if defined(ZELKON_WIDE_SLICES)
        case eSliceKernel::avx512:
            enclosed = sortCirclesAvx512(ownRadius, planeZ, buffers);
            break;
        case eSliceKernel::avx2:
            enclosed = sortCirclesAvx2(ownRadius, planeZ, buffers);
            break;
#endif
#if defined(ZELKON_SSE2_SLICES)
        case eSliceKernel::sse2:
            enclosed = sortCirclesSse2(ownRadius, planeZ, buffers);
            break;
#endif
        default:
            enclosed = sortCirclesPlain(ownRadius, planeZ, buffers);
            break;
        }

        // A plane closer than t/2 to a pole stands for the half slab on the centre side plus
        // the distance to the pole.
        const double dz = std::fabs(planeZ - atom.z);
        const double effectiveThickness = halfSlab + std::min(halfSlab, std::fabs(expandedRadius - dz));
        const bool paired = kernel != eSliceKernel::plain;
        const double freeLength = enclosed ? 0
            : paired                       ? freeArcLength<true>(ownRadius, planeZ, buffers)
                                           : freeArcLength<false>(ownRadius, planeZ, buffers);
        const double sliceArea = freeLength * expandedRadius * effectiveThickness / ownRadius;
        const double planeArea = truncateDecimals(sliceArea, 10000);
        asa += planeArea;
        if (planes == ePlanes::recording)
            recordPlane(k, planeArea, buffers);
    }
    return asa;
}

// Marks to be computed again the planes where the circle of another chain's overlapping neighbour
// crosses or encloses the own circle, by the same tests as the plane loop, unless the own chain's
// circles settled them; true when any plane is marked, the ones marked while recording included.
bool markPlanesMetByOtherChain(const sSliceSphere& atom, double expandedRadius, sSliceBuffers& buffers)
{
    const std::vector<double>& heights = buffers.planeHeights;
    std::vector<unsigned char>& alone = buffers.planeAlone;
    for (unsigned n = 0; n < buffers.overlappingCount; ++n) {
        if (!buffers.otherChain[buffers.overlappingIndex[n]])
            continue;
        for (unsigned k = 0; k < heights.size(); ++k) {
            const double planeZ = heights[k];
            if (alone[k] != planeAloneAsRecorded || !(buffers.laneBelow[n] < planeZ && planeZ < buffers.laneAbove[n]))
                continue;
            const double ownRadius = ownCircleRadius(atom, expandedRadius, planeZ);
            if (ownRadius == 0)
                continue;
            const sLaneCircle circle = laneCircle(n, ownRadius, planeZ, buffers);
            if (circle.crosses | circle.encloses)
                alone[k] = planeAloneComputedAgain;
        }
    }
    return std::find(alone.begin(), alone.end(), planeAloneComputedAgain) != alone.end();
}

// Leaves the candidates of other chains out of the sorted candidates, keeping the order of the
// others.
void keepOwnChain(sSliceBuffers& buffers)
{
    const unsigned char* otherChain = buffers.otherChain;
    auto keep = [otherChain](std::vector<unsigned>& indices, unsigned& count) {
        const auto end = std::remove_if(
            indices.begin(), indices.begin() + count, [otherChain](unsigned j) { return otherChain[j] != 0; });
        count = static_cast<unsigned>(end - indices.begin());
    };
    keep(buffers.overlappingIndex, buffers.overlappingCount);
    keep(buffers.separateIndex, buffers.separateCount);
}

// The area with the neighbours of other chains left out, after the plane loop has recorded the
// planes. In a plane that no circle of another chain crosses or encloses, the crossing arcs, and
// so the gaps, are those of the own chain alone; there the other chain's circles change the sweep
// only where one of them falls strictly inside a gap (see freeArcLength). Every other plane keeps
// its slice area, and the planes are summed in the same order as computing the chain alone does,
// so the sum is the same to the last bit.
double areaAlone(const sSliceSphere& atom, const sSliceParameters& slicing, double asa, sSliceBuffers& buffers)
{
    const double expandedRadius = atom.radius + slicing.probeRadius;
    if (!markPlanesMetByOtherChain(atom, expandedRadius, buffers))
        return asa;
    const eSliceKernel kernel = activeSliceKernel();
    keepOwnChain(buffers);
    fillLanes(laneWidth(kernel), buffers);
    return sumPlanes(ePlanes::marked, kernel, atom, expandedRadius, slicing.sliceThickness / 2, buffers);
}

// The slice method on the neighbours given; with otherChain, also records each plane's area and
// whether another chain's circle joined its gaps, for areaAlone.
void sliceAtom(const sSliceSphere& atom, const sSliceSphere* neighbours, const unsigned char* otherChain,
    unsigned neighbourCount, const sSliceParameters& slicing, sSliceBuffers& buffers, int& sliceCount, double& asa)
{
    const eSliceKernel kernel = activeSliceKernel();
    const double t = slicing.sliceThickness;
    const double p = slicing.probeRadius;
    const double expandedRadius = atom.radius + p;
    if (expandedRadius == 0)
        return;
    sliceCount = slicePlaneCount(atom.z, atom.zTop, slicing);
    asa = 0;
    if (sliceCount <= 0)
        return;

    // Plane heights from the top plane z + (k - 1)t down, by repeated subtraction.
    const unsigned planeCount = static_cast<unsigned>(sliceCount);
    std::vector<double>& heights = buffers.planeHeights;
    heights.resize(planeCount);
    double planeZ = (sliceCount - 1) / 2 * t + atom.z;
    for (unsigned k = 0; k < planeCount; ++k, planeZ -= t)
        heights[k] = planeZ;
    sortCandidates(atom, neighbours, neighbourCount, p, heights, laneWidth(kernel), buffers);
    fillLanes(laneWidth(kernel), buffers);
    buffers.otherChain = otherChain;
    if (otherChain)
        startRecording(planeCount, buffers);
    asa = sumPlanes(otherChain ? ePlanes::recording : ePlanes::all, kernel, atom, expandedRadius, t / 2, buffers);
    sliceCount = 0;
}

} // namespace

bool sliceKernelAvailable(eSliceKernel kernel)
{
    switch (kernel) {
    case eSliceKernel::plain:
        return true;
    case eSliceKernel::sse2:
#if defined(ZELKON_SSE2_SLICES)
        return true;
#else
        return false;
#endif
    case eSliceKernel::avx2:
#if defined(ZELKON_WIDE_SLICES)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    case eSliceKernel::avx512:
#if defined(ZELKON_WIDE_SLICES)
        return __builtin_cpu_supports("avx512f");
#else
        return false;
#endif
    }
    return false;
}

eSliceKernel activeSliceKernel() { return chosenKernel().load(std::memory_order_relaxed); }

bool selectSliceKernel(eSliceKernel kernel)
{
    if (!sliceKernelAvailable(kernel))
        return false;
    chosenKernel().store(kernel, std::memory_order_relaxed);
    return true;
}

const char* sliceKernelName(eSliceKernel kernel)
{
    switch (kernel) {
    case eSliceKernel::sse2:
        return "SSE2";
    case eSliceKernel::avx2:
        return "AVX2";
    case eSliceKernel::avx512:
        return "AVX-512F";
    case eSliceKernel::plain:
        break;
    }
    return "plain";
}

int slicePlaneCount(double z, double zTop, const sSliceParameters& slicing)
{
    const double sliceThickness = slicing.sliceThickness;
    // A thickness that cannot advance the running height would never reach the top.
    if (!(sliceThickness > 0))
        return -1;
    const double top = zTop + slicing.probeRadius;
    double height = z;
    long long steps = 0;
    while (height < top) {
        const double next = height + sliceThickness;
        if (next == height || steps >= (1LL << 29))
            return -1;
        height = next;
        ++steps;
    }
    return static_cast<int>(2 * steps - 1);
}

void sliceAtomSurface(const sSliceSphere& atom, const sSliceSphere* neighbours, unsigned neighbourCount,
    const sSliceParameters& slicing, sSliceBuffers& buffers, int& sliceCount, double& asa)
{
    sliceAtom(atom, neighbours, nullptr, neighbourCount, slicing, buffers, sliceCount, asa);
}

void sliceAtomSurfaceAndAlone(const sSliceSphere& atom, const sSliceSphere* neighbours, const unsigned char* otherChain,
    unsigned neighbourCount, const sSliceParameters& slicing, sSliceBuffers& buffers, int& sliceCount, double& asa,
    double& asaAlone)
{
    buffers.planeAreas.clear();
    sliceAtom(atom, neighbours, otherChain, neighbourCount, slicing, buffers, sliceCount, asa);
    // Without planes the areas are equal: both 0, or both left as they were.
    asaAlone = buffers.planeAreas.empty() ? asa : areaAlone(atom, slicing, asa, buffers);
}
