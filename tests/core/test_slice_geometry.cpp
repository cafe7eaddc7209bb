// SPDX-License-Identifier: GPL-3.0-or-later
#include "slice_geometry.h"
#include "surface_slicing_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace slice_geometry;

TEST(SliceGeometry, ApproximateArcCosineStaysWellInsideTheCoverageMargin)
{
    double worst = 0;
    for (int i = 0; i <= 2000000; ++i) {
        const double cosine = -1 + i / 1e6;
        worst = std::max(worst, std::fabs(approximateArcCosine(cosine) - std::acos(cosine)));
    }
    for (const double cosine : { -1.0, -0.0, 0.0, 1.0, std::nextafter(1.0, 0.0), std::nextafter(-1.0, 0.0) })
        worst = std::max(worst, std::fabs(approximateArcCosine(cosine) - std::acos(cosine)));
    EXPECT_LT(worst, 6.8e-5);
    EXPECT_LT(worst, coverageMargin / 2);
}

TEST(SliceGeometry, RoughDirectionStaysWellInsideTheCoverageMargin)
{
    double worst = 0;
    for (int i = 0; i < 1000000; ++i) {
        const double angle = i * fullTurn / 1000000;
        for (const double length : { 1e-3, 1.0, 7.5 }) {
            const double dx = length * std::cos(angle);
            const double dy = length * std::sin(angle);
            double difference = std::fabs(roughDirection(dx, dy) - direction(dx, dy));
            // Just below angle 0 the two may sit at opposite ends of the turn.
            difference = std::min(difference, fullTurn - difference);
            worst = std::max(worst, difference);
        }
    }
    // The axes, with zeros of both signs; a circle straight above the atom (dx = dy = 0) never
    // crosses it, so its rough direction is never used.
    for (const double dx : { -1.0, -0.0, 0.0, 1.0 }) {
        for (const double dy : { -1.0, -0.0, 0.0, 1.0 }) {
            if (dx != 0 || dy != 0)
                worst = std::max(worst, std::fabs(roughDirection(dx, dy) - direction(dx, dy)));
        }
    }
    EXPECT_LT(worst, 1.7e-6);
    EXPECT_LT(worst + 6.8e-5, coverageMargin / 2);
}

// Every bin an arc claims lies inside the arc, with the margin to spare, wherever the arc sits on
// the turn; an arc claims every bin that lies inside it with twice the margin; and every bin
// that comes near the arc counts as meeting it.
TEST(SliceGeometry, CoveredBinsLieInsideTheArc)
{
    const double binWidth = fullTurn / 64;
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> directions(0, fullTurn);
    std::uniform_real_distribution<double> halves(0, M_PI);
    for (int trial = 0; trial < 200000; ++trial) {
        const double direction = trial == 0 ? 0 : directions(random);
        const double half = trial == 1 ? M_PI : trial == 2 ? 0 : halves(random);
        const std::uint64_t bins = coveredBins(direction, half);
        const double binsPerRadian = 64 / fullTurn;
        const std::uint64_t within = binsWithin(direction * binsPerRadian + 64, half * binsPerRadian);
        const std::uint64_t meeting = binsMeeting(direction * binsPerRadian + 64, half * binsPerRadian);
        for (int b = 0; b < 64; ++b) {
            // Offsets of the bin's ends from the arc's start, taken along the turn.
            const double start = direction - half;
            double from = std::fmod(b * binWidth - start, fullTurn);
            if (from < 0)
                from += fullTurn;
            const double to = from + binWidth;
            const bool claimed = ((bins | within) >> b) & 1;
            const bool inside = from >= coverageMargin / 2 && to <= 2 * half - coverageMargin / 2;
            const bool wellInside = from >= 2 * coverageMargin && to <= 2 * half - 2 * coverageMargin;
            ASSERT_TRUE(!claimed || inside) << "direction " << direction << " half " << half << " bin " << b;
            ASSERT_TRUE(!wellInside || claimed) << "direction " << direction << " half " << half << " bin " << b;
            // The bins the arc meets, with half the margin around it, are all found.
            const bool meets = from <= 2 * half + coverageMargin / 2 || to >= fullTurn - coverageMargin / 2;
            ASSERT_TRUE(!meets || ((meeting >> b) & 1))
                << "direction " << direction << " half " << half << " bin " << b;
        }
    }
}

#if defined(ZELKON_FOUR_ARC_BINS)
namespace {

__attribute__((target("avx2"))) void fourArcBins(
    const double* centre, const double* half, std::uint64_t* within, std::uint64_t* meeting)
{
    const __m256d centres = _mm256_load_pd(centre);
    const __m256d halves = _mm256_load_pd(half);
    _mm256_store_si256(reinterpret_cast<__m256i*>(within), binsWithinFour(centres, halves));
    _mm256_store_si256(reinterpret_cast<__m256i*>(meeting), binsMeetingFour(centres, halves));
}

} // namespace

// The four-arc bins of the wider kernels against binsWithin and binsMeeting, bit for bit, over
// the whole range of shifted arcs, ends falling on bin edges included.
TEST(SliceGeometry, FourArcBinsEqualTheSingleArcBins)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> centres(64, 128);
    std::uniform_real_distribution<double> halves(0, 32);
    constexpr double margin = coverageMargin * binsPerRadian;
    for (int trial = 0; trial < 100000; ++trial) {
        alignas(32) double centre[4];
        alignas(32) double half[4];
        for (int lane = 0; lane < 4; ++lane) {
            centre[lane] = centres(random);
            half[lane] = halves(random);
        }
        // Ends on whole bins, arcs of no length and of half a turn.
        if (trial % 4 == 1) {
            centre[0] = std::floor(centre[0]);
            half[0] = std::floor(half[0]) + margin;
            half[1] = 0;
            half[2] = 32;
            centre[3] = 64 + trial % 64 + half[3] - margin;
        }
        alignas(32) std::uint64_t within[4];
        alignas(32) std::uint64_t meeting[4];
        fourArcBins(centre, half, within, meeting);
        for (int lane = 0; lane < 4; ++lane) {
            ASSERT_EQ(within[lane], binsWithin(centre[lane], half[lane])) << centre[lane] << " " << half[lane];
            ASSERT_EQ(meeting[lane], binsMeeting(centre[lane], half[lane])) << centre[lane] << " " << half[lane];
        }
    }
}
#endif

// reduceAngle decides the whole turns by comparison; the quotient written out gives the same
// angles, the signs of zeros included, on both sides of every boundary of the turns.
TEST(SliceGeometry, ReducedAnglesEqualTheQuotientForm)
{
    auto byQuotient = [](double angle) {
        const double turns = angle / fullTurn;
        double whole = std::floor(turns);
        if (turns >= 0 && turns < 1)
            whole = turns * 0.0;
        return angle - fullTurn * whole;
    };
    for (const double boundary :
        { 0.0, -0.0, fullTurn, -fullTurn, 2 * fullTurn, M_PI, -M_PI, 3 * M_PI, -0x1p-1000, -0x1p-1022 }) {
        double below = boundary;
        double above = boundary;
        for (int step = 0; step < 64; ++step) {
            for (const double angle : { below, above }) {
                const double expected = byQuotient(angle);
                const double reduced = reduceAngle(angle);
                ASSERT_EQ(reduced, expected) << angle;
                ASSERT_EQ(std::signbit(reduced), std::signbit(expected)) << angle;
            }
            below = std::nextafter(below, -HUGE_VAL);
            above = std::nextafter(above, HUGE_VAL);
        }
    }
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> angles(-2 * fullTurn, 3 * fullTurn);
    for (int trial = 0; trial < 100000; ++trial) {
        const double angle = angles(random);
        ASSERT_EQ(reduceAngle(angle), byQuotient(angle)) << angle;
    }
}

// The sweep needs the segments in order of start; the sort takes a different path for short,
// middling and long lists, with repeated starts and the ends of the turn among them, and the
// wider kernels sort lists of up to sortedByRankLimit by rank.
TEST(SliceGeometry, SortByStartOrdersListsOfEveryLength)
{
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> starts(0, fullTurn);
    for (const std::size_t count : { 0, 1, 2, 5, 12, 20, 21, 63, 64, 65, 256, 257, 600 }) {
        std::vector<cCircleSegment> segments;
        for (std::size_t i = 0; i < count; ++i) {
            const double start = i % 7 == 3 ? 0.0 : i % 11 == 5 ? fullTurn : i % 5 == 1 ? 1.5 : starts(random);
            segments.emplace_back(start, start + 0.1 * double(i));
        }
        std::vector<double> expected;
        for (const cCircleSegment& segment : segments)
            expected.push_back(segment.start);
        std::sort(expected.begin(), expected.end());
        std::multiset<std::pair<double, double>> before;
        for (const cCircleSegment& segment : segments)
            before.emplace(segment.start, segment.end);
        auto expectSorted = [&](const std::vector<cCircleSegment>& sorted, const char* sort) {
            std::multiset<std::pair<double, double>> after;
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                ASSERT_EQ(sorted[i].start, expected[i]) << sort << ", " << count << " segments, at " << i;
                after.emplace(sorted[i].start, sorted[i].end);
            }
            EXPECT_EQ(after, before) << sort << ", " << count << " segments";
        };
        std::vector<cCircleSegment> sorted = segments;
        sortByStart(sorted);
        expectSorted(sorted, "sortByStart");
#if defined(ZELKON_WIDE_SLICES)
        if (__builtin_cpu_supports("avx2")) {
            std::vector<cCircleSegment> ranked = segments;
            const bool ranks = slice_kernels::sortByStartAvx2(ranked);
            EXPECT_EQ(ranks, count <= slice_kernels::sortedByRankLimit) << count << " segments";
            if (ranks)
                expectSorted(ranked, "by rank");
            else
                EXPECT_EQ(ranked, segments) << "a list too long to rank is left as it was";
        }
#endif
    }
#if defined(ZELKON_WIDE_SLICES)
    // A start that is not a number has no rank.
    if (__builtin_cpu_supports("avx2")) {
        std::vector<cCircleSegment> withNaN { { 1.0, 2.0 }, { std::nan(""), 1.0 }, { 0.5, 0.7 } };
        const std::vector<cCircleSegment> given = withNaN;
        EXPECT_FALSE(slice_kernels::sortByStartAvx2(withNaN));
        EXPECT_EQ(withNaN.size(), given.size());
    }
#endif
}

// The gaps of random crossing arcs split at points inside them, some at the same angle, sum as
// the sweep over all segments sorted together does, to the last bit before the truncation.
TEST(SliceGeometry, FreeAngleOfGapsEqualsTheSweepOverAllSegments)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (unsigned round = 0; round < 2000; ++round) {
        std::vector<cCircleSegment> segments;
        const unsigned arcs = 1 + round % 7;
        for (unsigned a = 0; a < arcs; ++a)
            appendSegments(fullTurn * unit(random), 0.05 + 0.6 * unit(random), segments);
        segments.emplace_back(fullTurn, fullTurn);
        sortByStart(segments);
        std::vector<cCircleSegment> gaps;
        double coveredUpTo = 0;
        for (const cCircleSegment& segment : segments) {
            if (segment.start > coveredUpTo)
                gaps.emplace_back(coveredUpTo, segment.start);
            coveredUpTo = std::max(coveredUpTo, segment.end);
        }
        std::vector<double> points;
        for (const cCircleSegment& gap : gaps) {
            for (unsigned p = 0; p < round % 4; ++p)
                points.push_back(gap.start + (gap.end - gap.start) * (0.01 + 0.98 * unit(random)));
            if (!points.empty() && round % 3 == 0)
                points.push_back(points.back());
        }
        std::shuffle(points.begin(), points.end(), random);
        std::vector<cCircleSegment> all = segments;
        for (const double point : points)
            appendSegments(point, 0, all);
        sortByStart(all);
        ASSERT_EQ(sweptFreeAngleOfGaps(gaps, points, coveredUpTo), sweptFreeAngle(all)) << "round " << round;
    }
}
