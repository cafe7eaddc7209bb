// SPDX-License-Identifier: GPL-3.0-or-later
// An atom as the slice method reads it: the compact copy that the neighbour grid hands to the
// plane loop (see surface_slicing.h).
#pragma once

// What the slicing reads of an atom.
struct sSliceSphere {
    double x;
    double y;
    double z;
    double radius;
    double zBottom;
    double zTop;
};
