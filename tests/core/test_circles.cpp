// SPDX-License-Identifier: GPL-3.0-or-later
#include "circles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(Circles, LocationTowardsMe)
{
    struct sCase {
        const char* name;
        cCircle other;
        int location;
    };
    const cCircle me(0, 0, 2);
    const sCase cases[] = {
        { "small circle inside without touching", { 0.5, 0, 1 }, 1 },
        { "apart", { 5, 0, 1 }, 0 },
        { "touching from outside", { 3, 0, 1 }, 0 },
        { "crossing", { 2, 0, 1 }, 2 },
        { "touching from inside is not inside", { 1, 0, 1 }, 2 },
        { "equal circles enclose each other", { 0, 0, 2 }, 3 },
        { "me inside a larger circle", { 0.5, 0, 5 }, 3 },
    };
    for (const sCase& c : cases)
        EXPECT_EQ(me.locationTowardsMe(c.other), c.location) << c.name;
}

TEST(Circles, CrossSectionAngle)
{
    const cCircle me(0, 0, 1);
    EXPECT_EQ(me.crossSectionAngle(cCircle(5, 0, 1)), 0.0);
    EXPECT_EQ(me.crossSectionAngle(cCircle(0.1, 0, 0.2)), 0.0);
    EXPECT_EQ(me.crossSectionAngle(cCircle(0, 0, 3)), M_PI);
    // Two unit circles sqrt(2) apart cover a quarter turn of each other: half-angle pi/4.
    EXPECT_NEAR(me.crossSectionAngle(cCircle(std::sqrt(2.0), 0, 1)), M_PI / 4, 1e-15);
    // Circles touching from inside: rounding must not leave the arc cosine's domain.
    const double angle = cCircle(0, 0, 0.3).crossSectionAngle(cCircle(0.1 + 1e-17, 0, 0.2));
    EXPECT_FALSE(std::isnan(angle));
}

TEST(Circles, ArcThroughAngleZeroIsSplitAndClosed)
{
    cCircle me(0, 0, 1);
    const cCircle along(std::sqrt(2.0), 0, 1);
    me.createArcs(&along, 1);
    ASSERT_EQ(me.arcs.size(), 3u);
    EXPECT_FALSE(me.buried);
    const double alpha = me.crossSectionAngle(along);
    EXPECT_EQ(me.arcs[0].start, 0.0);
    EXPECT_EQ(me.arcs[0].end, alpha);
    EXPECT_DOUBLE_EQ(me.arcs[1].start, 2 * M_PI - alpha);
    EXPECT_EQ(me.arcs[1].end, 2 * M_PI);
    EXPECT_EQ(me.arcs[2].start, 2 * M_PI);
    EXPECT_EQ(me.arcs[2].end, 2 * M_PI);
}

TEST(Circles, FreeArcLength)
{
    cCircle me(0, 0, 2);
    EXPECT_DOUBLE_EQ(me.getFreeArcLength(nullptr, 0), 6.283 * 2);

    // A circle straight along +y covering a quarter turn leaves three quarters, truncated to three
    // decimals of the angle.
    const cCircle above(0, 2 * std::sqrt(2.0), 2);
    EXPECT_DOUBLE_EQ(me.getFreeArcLength(&above, 1), std::floor(1.5 * M_PI * 1000) / 1000 * 2);

    // Far and enclosed-in-me circles cover nothing.
    const std::vector<cCircle> harmless = { { 10, 0, 1 }, { 0.2, 0.2, 0.5 } };
    EXPECT_DOUBLE_EQ(me.getFreeArcLength(harmless.data(), 2), 6.283 * 2);

    // One enclosing circle buries the whole circle, whatever else is there.
    const std::vector<cCircle> withEnclosing = { { 10, 0, 1 }, { 0, 0, 3 } };
    EXPECT_EQ(me.getFreeArcLength(withEnclosing.data(), 2), 0.0);
    EXPECT_TRUE(me.buried);

    // Overlapping covers count once: two circles along -x and -y cover their union.
    const std::vector<cCircle> two = { { -2 * std::sqrt(2.0), 0, 2 }, { 0, -2 * std::sqrt(2.0), 2 } };
    EXPECT_DOUBLE_EQ(me.getFreeArcLength(two.data(), 2), std::floor(1.0 * M_PI * 1000) / 1000 * 2);
}

TEST(Circles, SegmentsCompareByStartOnly)
{
    const cCircleSegment a(1, 5);
    const cCircleSegment b(1, 2);
    const cCircleSegment c(2, 2);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(b < c);
    EXPECT_TRUE(c > a);
}
