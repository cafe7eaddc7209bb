// SPDX-License-Identifier: GPL-3.0-or-later
// The two lengths of the Lee & Richards (1971) slice method, kept together so that no call can
// give one in place of the other.
#pragma once

struct sSliceParameters {
    // Radius of the solvent probe in angstrom that expands every atom's sphere; 1.4 A is water.
    double probeRadius = 1.4;
    // Distance in angstrom between neighbouring z planes; smaller is more exact and slower.
    double sliceThickness = 0.25;

    bool operator==(const sSliceParameters&) const = default;
};
