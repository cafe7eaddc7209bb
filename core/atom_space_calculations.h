// SPDX-License-Identifier: GPL-3.0-or-later
// Per-atom computations over an atom range: accessible surface area (Lee & Richards 1971),
// depth index and protrusion index.
#pragma once

#include "compute_options.h"
#include "residue_atom.h"
#include "slice_parameters.h"

#include <vector>

void calculateAtomASA(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    const sSliceParameters& slicing, const sComputeOptions& options = {});

// The chain-by-chain areas. An atom's area depends only on its neighbour candidates, so an atom
// none of whose candidates belongs to another chain has the same area alone as in the whole
// structure. The whole-structure pass marks the others (chainOfAtom gives each atom's chain) and,
// given areasAlone, computes their areas alone in the same pass (see sliceAtomSurfaceAndAlone);
// without it, the second pass computes only the marked atoms, against their own chain. Either
// way the areas alone equal those of computing every chain alone to the last bit, while
// chainAreasFollowFromComplex holds.
bool chainAreasFollowFromComplex(const cResidueAtom* atoms, unsigned count, unsigned threads = 1);
void calculateAtomASAMarkingChainContacts(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    const sSliceParameters& slicing, const std::vector<unsigned>& chainOfAtom,
    std::vector<unsigned char>& nearOtherChain, std::vector<double>* areasAlone = nullptr,
    const sComputeOptions& options = {});
void calculateMarkedAtomASAAlone(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    const sSliceParameters& slicing, const std::vector<unsigned>& chainOfAtom,
    const std::vector<unsigned char>& nearOtherChain, const sComputeOptions& options = {});

void calculateAtomDepthIndex(cResidueAtom* atoms, unsigned count, const sComputeOptions& options = {});

void calculateAtomProtrusionIndex(cResidueAtom* atoms, unsigned count, sPoint& maxPoint, sPoint& minPoint,
    double sphereRadius, double atomVolume, const sComputeOptions& options = {});
