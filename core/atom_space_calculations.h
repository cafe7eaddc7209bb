// SPDX-License-Identifier: GPL-3.0-or-later
// Per-atom computations over an atom range: accessible surface area (Lee & Richards 1971),
// depth index and protrusion index.
#pragma once

#include "compute_options.h"
#include "residue_atom.h"

void calculateAtomASA(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint, double probeRadius,
    double sliceThickness, const sComputeOptions& options = {});

class cProteinChain;

// The atom areas with every chain taken alone, as calculateAtomASA over each chain's atoms would
// give them to the last bit. On entry the atoms hold their areas in the whole structure for the
// same probe radius and slices; only atoms near another chain are computed again.
void calculateAtomASAChainsAlone(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    cProteinChain* chains, unsigned chainCount, double probeRadius, double sliceThickness,
    const sComputeOptions& options = {});

void calculateAtomDepthIndex(cResidueAtom* atoms, unsigned count, const sComputeOptions& options = {});

void calculateAtomProtrusionIndex(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    double sphereRadius, double atomVolume, const sComputeOptions& options = {});
