// SPDX-License-Identifier: GPL-3.0-or-later
// The reading rules that decide which records of a structure file become atoms.
#pragma once

// What of a file becomes part of the structure.
struct sReadingOptions {
    // Every alternate location, not only the first one met in each residue.
    bool allAlternateLocations = false;
    // Hydrogen and deuterium atoms too; they get the default radius unless the radii table has
    // their key.
    bool keepHydrogens = false;
    // HETATM records other than water read as ATOM records.
    bool heteroAsAtoms = false;
};
