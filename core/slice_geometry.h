// SPDX-License-Identifier: GPL-3.0-or-later
// The arithmetic of one slicing plane, shared by the circle classes and the per-atom area loop so
// that both give the same numbers to the last bit.
#pragma once

#include "circles.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace slice_geometry {

constexpr double fullTurn = 2 * M_PI;

// value truncated toward zero to 1/scale. The truncation goes through a 32-bit integer, as the
// stored areas always have; a value too large for one is truncated in floating point instead.
inline double truncateDecimals(double value, double scale)
{
    const double scaled = value * scale;
    if (scaled > double(INT_MIN) && scaled < double(INT_MAX))
        return static_cast<int>(scaled) / scale;
    return std::trunc(scaled) / scale;
}

// See cCircle::locationTowardsMe; d is the centre distance, radius this circle's.
inline int location(double radius, double d, double otherRadius)
{
    const bool inside = radius > d + otherRadius;
    const bool apart = d - otherRadius >= radius;
    const bool crossing = otherRadius < d + radius;
    return inside ? 1 : apart ? 0 : crossing ? 2 : 3;
}

// Cosine of the half-angle of the arc covered by a crossing circle (location 2). Rounding can
// push the cosine of nearly touching circles just outside [-1, 1].
inline double crossingCosine(double radius, double d, double otherRadius)
{
    const double cosine = (radius * radius + d * d - otherRadius * otherRadius) / (2 * radius * d);
    return std::clamp(cosine, -1.0, 1.0);
}

// The half-angle itself.
inline double crossingHalfAngle(double radius, double d, double otherRadius)
{
    return std::acos(crossingCosine(radius, d, otherRadius));
}

// arccos within 6.8e-5 (Abramowitz & Stegun 4.4.45), for tests that only need to know on which
// side of an angle a value lies with a margin wider than that.
constexpr double arcCosineCoefficients[] = { 1.5707288, -0.2121144, 0.0742610, -0.0187293 };

inline double approximateArcCosine(double cosine)
{
    const double x = std::fabs(cosine);
    const double* a = arcCosineCoefficients;
    const double p = (a[0] + a[1] * x) + x * x * (a[2] + a[3] * x);
    // arccos(-x) = pi - arccos(x), written without a branch on the sign.
    const double angle = std::sqrt(1 - x) * p;
    return M_PI_2 - std::copysign(M_PI_2 - angle, cosine);
}

// direction() within 1.7e-6 (Hastings' six-term arctangent), in [0, 2 pi], for the coverage tests.
inline double roughDirection(double dx, double dy)
{
    const double ax = std::fabs(dx);
    const double ay = std::fabs(dy);
    const double larger = std::max(ax, ay);
    if (larger == 0)
        return 0;
    const double a = std::min(ax, ay) / larger;
    const double s = a * a;
    double p = -0.01172120;
    p = p * s + 0.05265332;
    p = p * s - 0.11643287;
    p = p * s + 0.19354346;
    p = p * s - 0.33262347;
    p = p * s + 0.99997726;
    double angle = a * p;
    if (ay > ax)
        angle = M_PI_2 - angle;
    if (dx < 0)
        angle = M_PI - angle;
    if (dy < 0)
        angle = fullTurn - angle;
    return angle;
}

// Covered angles as 64 bins of a turn: bit b stands for the closed bin [b, b + 1] * 2 pi / 64.
// An arc sets the bits of the bins that lie wholly inside it after it has been shrunk by
// coverageMargin at both ends, a margin more than twice the errors of approximateArcCosine and
// roughDirection together, and far above every rounding of the exact arc ends (the cosine is
// computed as for the exact arcs).
// When all 64 bits are set, the exact arcs cover the turn with room to spare, so the sweep of
// freeAngle finds no gap and gives exactly 0.
constexpr double coverageMargin = 2e-4;

// Angles in radians to shifted bins: direction in [0, 2 pi] and half in [0, pi] give ends in
// [-32, 96] bins, which the shift by a turn makes positive.
constexpr double binsPerRadian = 64 / fullTurn;

inline double directionInBins(double direction) { return direction * binsPerRadian + 64; }

// The bits of the whole bins first .. end - 1 of a shifted arc (see binsWithin).
inline std::uint64_t binRun(int first, int end)
{
    // The shrunk arc is shorter than a turn, so at most 63 whole bins fit into it.
    const int count = std::clamp(end - first, 0, 63);
    const std::uint64_t run = (~std::uint64_t(0) >> (63 - count)) >> 1;
    return std::rotl(run, first & 63);
}

// The bins wholly inside an arc shrunk by the margin, and the bins that meet the arc widened by
// the margin; centre (shifted by a turn) and half in bins, half from approximateArcCosine.
// Written without branches: whether an arc spans a bin varies from one circle to the next.
inline std::uint64_t binsWithin(double centre, double half)
{
    constexpr double margin = coverageMargin * binsPerRadian;
    const double from = centre - half + margin;
    int first = static_cast<int>(from);
    first += first < from;
    return binRun(first, static_cast<int>(centre + half - margin));
}

inline std::uint64_t binsMeeting(double centre, double half)
{
    constexpr double margin = coverageMargin * binsPerRadian;
    const double to = centre + half + margin;
    const int first = static_cast<int>(centre - half - margin);
    int end = static_cast<int>(to);
    end += end < to;
    const int count = end - first;
    if (count >= 64)
        return ~std::uint64_t(0);
    return std::rotl((std::uint64_t(1) << count) - 1, first & 63);
}

// binsWithin of an arc given in radians.
inline std::uint64_t coveredBins(double direction, double half)
{
    return binsWithin(directionInBins(direction), half * binsPerRadian);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZELKON_FOUR_ARC_BINS 1
// binsWithin and binsMeeting of four arcs at once with AVX2, to the last bit, for the ends of
// shifted arcs: in [32, 160] bins (see directionInBins), where truncation toward zero is the floor
// and a truncated end rounded up where it lies below the value is the ceiling.

// Each 64-bit lane rotated left by its count in [0, 63]; a shift by 64 gives 0.
__attribute__((target("avx2"))) inline __m256i rotatedLeft(__m256i bits, __m256i count)
{
    return _mm256_or_si256(
        _mm256_sllv_epi64(bits, count), _mm256_srlv_epi64(bits, _mm256_sub_epi64(_mm256_set1_epi64x(64), count)));
}

__attribute__((target("avx2"))) inline __m256i binsWithinFour(__m256d centre, __m256d half)
{
    const __m256d margin = _mm256_set1_pd(coverageMargin * binsPerRadian);
    const __m256d from = _mm256_add_pd(_mm256_sub_pd(centre, half), margin);
    const __m256d to = _mm256_sub_pd(_mm256_add_pd(centre, half), margin);
    const __m128i first = _mm256_cvttpd_epi32(_mm256_ceil_pd(from));
    const __m128i end = _mm256_cvttpd_epi32(to);
    const __m128i count
        = _mm_min_epi32(_mm_max_epi32(_mm_sub_epi32(end, first), _mm_setzero_si128()), _mm_set1_epi32(63));
    const __m256i run = _mm256_srli_epi64(
        _mm256_srlv_epi64(_mm256_set1_epi64x(-1), _mm256_cvtepi32_epi64(_mm_sub_epi32(_mm_set1_epi32(63), count))), 1);
    return rotatedLeft(run, _mm256_cvtepi32_epi64(_mm_and_si128(first, _mm_set1_epi32(63))));
}

// A run of 64 or more bins shifts the single bit out, and subtracting 1 then sets every bin.
__attribute__((target("avx2"))) inline __m256i binsMeetingFour(__m256d centre, __m256d half)
{
    const __m256d margin = _mm256_set1_pd(coverageMargin * binsPerRadian);
    const __m128i first = _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_sub_pd(centre, half), margin));
    const __m128i end = _mm256_cvttpd_epi32(_mm256_ceil_pd(_mm256_add_pd(_mm256_add_pd(centre, half), margin)));
    const __m256i count = _mm256_cvtepi32_epi64(_mm_sub_epi32(end, first));
    const __m256i run = _mm256_sub_epi64(_mm256_sllv_epi64(_mm256_set1_epi64x(1), count), _mm256_set1_epi64x(1));
    return rotatedLeft(run, _mm256_cvtepi32_epi64(_mm_and_si128(first, _mm_set1_epi32(63))));
}

// The bins of four lanes united.
__attribute__((target("avx2"))) inline std::uint64_t unitedBins(__m256i bins)
{
    __m128i half = _mm_or_si128(_mm256_castsi256_si128(bins), _mm256_extracti128_si256(bins, 1));
    half = _mm_or_si128(half, _mm_unpackhi_epi64(half, half));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(half));
}
#endif

inline double halfAngle(int where, double radius, double d, double otherRadius)
{
    if (where == 0 || where == 1)
        return 0;
    if (where == 3)
        return M_PI;
    return crossingHalfAngle(radius, d, otherRadius);
}

// angle - 2 pi floor(angle / 2 pi), with the quotient rounded. The angles of a plane lie within one
// turn of [0, 2 pi), where the floor follows from comparing the angle itself with whole turns: the
// rounded quotient a / b of positive doubles reaches 1 exactly when a >= b, as below b the exact
// quotient stays more than 2^-54 under 1, nearer to the double below 1; likewise for 2 and -1.
// In [0, 2 pi) the floor is a zero of the quotient's sign, and subtracting it turns -0 into +0,
// as adding +0 does. The quotient of a negative angle of a few subnormals rounds to -0, so tiny
// negative angles take the quotient's floor.
inline double reduceAngle(double angle)
{
    constexpr double tinyAngle = 0x1p-1000;
    if (angle >= 0 && angle < fullTurn)
        return angle + 0.0;
    if (angle >= fullTurn && angle < 2 * fullTurn)
        return angle - fullTurn;
    if (angle >= -fullTurn && angle < -tinyAngle)
        return angle + fullTurn;
    return angle - fullTurn * std::floor(angle / fullTurn);
}

// The covered interval [direction - half, direction + half], split in two where it passes
// through angle 0. Inlined into the loops over the arcs of a plane, which reserve the room.
[[gnu::always_inline]] inline void appendSegments(double direction, double half, std::vector<cCircleSegment>& segments)
{
    const double start = reduceAngle(direction - half);
    const double end = reduceAngle(direction + half);
    if (start > end) {
        segments.emplace_back(0, end);
        segments.emplace_back(start, fullTurn);
    } else {
        segments.emplace_back(start, end);
    }
}

inline double direction(double dx, double dy)
{
    double phi = std::atan2(dy, dx);
    if (phi < 0)
        phi += fullTurn;
    return phi;
}

inline void insertionSortByStart(cCircleSegment* segments, std::size_t count)
{
    for (std::size_t i = 1; i < count; ++i) {
        const cCircleSegment moving = segments[i];
        std::size_t j = i;
        while (j > 0 && moving.start < segments[j - 1].start) {
            segments[j] = segments[j - 1];
            --j;
        }
        segments[j] = moving;
    }
}

// Sorts by start angle. The starts lie in [0, 2 pi]; a plane holds few arcs: up to about twenty
// an insertion sort does the least work, and more are first distributed over equal angular
// buckets (an order the final insertion pass only refines), so that no comparison sort is needed.
inline void sortByStart(std::vector<cCircleSegment>& segments)
{
    constexpr std::size_t bucketCount = 32;
    constexpr std::size_t insertionLimit = 20;
    constexpr std::size_t bucketedLimit = 256;
    const std::size_t count = segments.size();
    if (count <= insertionLimit) {
        insertionSortByStart(segments.data(), count);
        return;
    }
    if (count > bucketedLimit) {
        std::sort(segments.begin(), segments.end(),
            [](const cCircleSegment& a, const cCircleSegment& b) { return a.start < b.start; });
        return;
    }
    constexpr double bucketsPerRadian = bucketCount / fullTurn;
    auto bucketOf = [](double start) {
        const double scaled = start * bucketsPerRadian;
        if (!(scaled > 0))
            return std::size_t(0);
        return std::min(static_cast<std::size_t>(scaled), bucketCount - 1);
    };
    std::size_t bucketStart[bucketCount + 1] = {};
    for (const cCircleSegment& segment : segments)
        ++bucketStart[bucketOf(segment.start) + 1];
    for (std::size_t b = 0; b < bucketCount; ++b)
        bucketStart[b + 1] += bucketStart[b];
    alignas(16) unsigned char storage[bucketedLimit * sizeof(cCircleSegment)];
    cCircleSegment* bucketed = reinterpret_cast<cCircleSegment*>(storage);
    for (const cCircleSegment& segment : segments)
        new (&bucketed[bucketStart[bucketOf(segment.start)]++]) cCircleSegment(segment);
    insertionSortByStart(bucketed, count);
    std::copy(bucketed, bucketed + count, segments.begin());
}

// A free angle truncated to three decimals and at least 0.
inline double truncatedFreeAngle(double free)
{
    const double truncated = truncateDecimals(free, 1000);
    return truncated < 0 ? 0 : truncated;
}

// Sum of the gaps between the sorted covered segments, the closing (2 pi, 2 pi) included, before
// the truncation of freeAngle. The sum does not depend on the order of segments with equal starts.
inline double sweptFreeAngle(const std::vector<cCircleSegment>& sortedSegments)
{
    double coveredUpTo = 0;
    double free = 0;
    for (const cCircleSegment& segment : sortedSegments) {
        if (segment.start >= coveredUpTo)
            free += segment.start - coveredUpTo;
        if (segment.end > coveredUpTo)
            coveredUpTo = segment.end;
    }
    return free + (fullTurn - coveredUpTo);
}

// That sum truncated to three decimals and at least 0.
inline double freeAngle(const std::vector<cCircleSegment>& sortedSegments)
{
    return truncatedFreeAngle(sweptFreeAngle(sortedSegments));
}

// sweptFreeAngle of the sorted crossing segments and the zero-length segments at points, without
// sorting them together. gaps are the gaps of the sweep over the crossing segments (each from
// the end reached so far to the start of the next segment, in order) and coveredUpTo the end
// that sweep reached; every point lies strictly inside a gap. In the sweep over all segments
// only the segments that start a gap or lie in one add more than +0, so the sum is that of the
// gaps split at their points, in the order of the sweep, to the last bit. Sorts the points.
inline double sweptFreeAngleOfGaps(
    const std::vector<cCircleSegment>& gaps, std::vector<double>& points, double coveredUpTo)
{
    const std::size_t count = points.size();
    for (std::size_t i = 1; i < count; ++i) {
        const double moving = points[i];
        std::size_t j = i;
        while (j > 0 && moving < points[j - 1]) {
            points[j] = points[j - 1];
            --j;
        }
        points[j] = moving;
    }
    double free = 0;
    std::size_t p = 0;
    for (const cCircleSegment& gap : gaps) {
        double from = gap.start;
        for (; p < count && points[p] < gap.end; ++p) {
            free += points[p] - from;
            from = points[p];
        }
        free += gap.end - from;
    }
    return free + (fullTurn - coveredUpTo);
}

inline double freeAngleOfGaps(const std::vector<cCircleSegment>& gaps, std::vector<double>& points, double coveredUpTo)
{
    return truncatedFreeAngle(sweptFreeAngleOfGaps(gaps, points, coveredUpTo));
}

} // namespace slice_geometry
