// SPDX-License-Identifier: GPL-3.0-or-later
// Tables for keeping the chosen lanes of a four- or eight-lane comparison: the wider loops move
// the chosen values to the front of a register and store the whole register at the end of a
// list, which then grows by the number of chosen lanes.
#pragma once

namespace lane_compression {

// Number of set bits of a 4-bit mask.
constexpr unsigned laneCountOf(unsigned mask) { return unsigned(0x4332322132212110ull >> (4 * mask)) & 0xf; }

// For each 4-bit mask of lanes, the permutations that move the chosen lanes to the front in order:
// of four doubles as pairs of 32-bit halves, and of four 32-bit values.
struct sLaneCompression {
    int pairs[16][8];
    int singles[16][4];
};

constexpr sLaneCompression makeLaneCompression()
{
    sLaneCompression tables {};
    for (unsigned mask = 0; mask < 16; ++mask) {
        unsigned out = 0;
        for (int lane = 0; lane < 4; ++lane) {
            if (!((mask >> lane) & 1))
                continue;
            tables.pairs[mask][2 * out] = 2 * lane;
            tables.pairs[mask][2 * out + 1] = 2 * lane + 1;
            tables.singles[mask][out] = lane;
            ++out;
        }
    }
    return tables;
}

alignas(32) inline constexpr sLaneCompression laneCompression = makeLaneCompression();

// For each 8-bit mask of lanes, the permutation that moves the chosen of eight 32-bit values to
// the front in order.
struct sEightLaneCompression {
    int lanes[256][8];
};

constexpr sEightLaneCompression makeEightLaneCompression()
{
    sEightLaneCompression tables {};
    for (unsigned mask = 0; mask < 256; ++mask) {
        int out = 0;
        for (int lane = 0; lane < 8; ++lane) {
            if ((mask >> lane) & 1)
                tables.lanes[mask][out++] = lane;
        }
    }
    return tables;
}

alignas(32) inline constexpr sEightLaneCompression eightLaneCompression = makeEightLaneCompression();

} // namespace lane_compression
