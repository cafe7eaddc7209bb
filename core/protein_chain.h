// SPDX-License-Identifier: GPL-3.0-or-later
// One chain: a window of residues and of atoms of its structure, with its ASA sums.
#pragma once

#include "addition.h"
#include "compute_options.h"
#include "residue_atom.h"
#include "slice_parameters.h"

#include <string>

class cChainResidue;

class cProteinChain {
public:
    cProteinChain() = default;
    // Computes the corners over the atom window.
    cProteinChain(const std::string& pdbId, const std::string& chainId, cChainResidue* residues, unsigned residueCount,
        cResidueAtom* atoms, unsigned atomCount);

    // The chain taken alone (unbound): atom areas, residue areas and the chain's sums.
    void setAccessibleSurfaceArea(const sSliceParameters& slicing, const sComputeOptions& options = {});
    // Residue areas and the chain's sums from the areas its atoms hold.
    void setAsaFromAtoms();
    void setASASummingResidueAsa();
    void setRelativeAccessibleSurfaceArea(const tStandardAsaTable& standardAsa);
    void setDepthIndex(const sComputeOptions& options = {});
    void setProtrusionIndex(double sphereRadius, double atomVolume, const sComputeOptions& options = {});

    std::string pdbId;
    std::string chainId;
    unsigned atomCount = 0;
    unsigned residueCount = 0;
    cChainResidue* residues = nullptr;
    cResidueAtom* atoms = nullptr;
    sPoint maxPoint;
    sPoint minPoint;
    double asaTotal = 0;
    double asaSideChain = 0;
    double asaBackbone = 0;
    double asaPolar = 0;
    double asaNonPolar = 0;
};
