// SPDX-License-Identifier: GPL-3.0-or-later
// Per-atom computations over an atom range: accessible surface area (Lee & Richards 1971),
// depth index and protrusion index.
#pragma once

#include "compute_options.h"
#include "residue_atom.h"
#include "slice_parameters.h"

void calculateAtomASA(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    const sSliceParameters& slicing, const sComputeOptions& options = {});

void calculateAtomDepthIndex(cResidueAtom* atoms, unsigned count, const sComputeOptions& options = {});

void calculateAtomProtrusionIndex(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    double sphereRadius, double atomVolume, const sComputeOptions& options = {});
