// SPDX-License-Identifier: GPL-3.0-or-later
#include "slice_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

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
