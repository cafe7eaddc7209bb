// SPDX-License-Identifier: GPL-3.0-or-later
// One residue: a window of its structure's atom array, with the attributes computed from it.
#pragma once

#include "addition.h"

#include <string>

class cResidueAtom;

enum eResidueType : int {
    RT_UNDEFINED = 0,
    RT_NUCLEIC_ACID = 1,
    RT_AMINO_ACID = 2,
};

class cChainResidue {
public:
    cChainResidue() = default;
    cChainResidue(const std::string& residueName, const std::string& residueId, cResidueAtom* atoms, unsigned atomCount,
        eResidueType residueType);

    // Some atom pair at centre distance 0 < d <= distance.
    bool isWithinRange(const cChainResidue& other, double distance) const;
    // Some atom pair at centre distance 0 < d <= sum of radii + threshold.
    bool isWithinRangeFromRadius(const cChainResidue& other, double threshold) const;

    void setAsa();
    void setRelativeAsa(const tStandardAsaTable& standardAsa);
    void setHydrophobicity(const tHydrophobicityTable& hydrophobicities);
    void setDepthIndex();
    void setDepthIndexDeviation();
    void setProtrusionIndex();
    void setProtrusionIndexDeviation();

    eResidueType residueType = RT_UNDEFINED;
    cResidueAtom* atoms = nullptr;
    std::string residueName;
    std::string residueId;
    unsigned atomCount = 0;
    // -1 marks a value that was not computed; the writers print it unchanged.
    double asaTotal = -1;
    double asaSideChain = -1;
    double asaBackbone = -1;
    double asaPolar = -1;
    double asaNonPolar = -1;
    double relativeAsaTotal = -1;
    double relativeAsaSideChain = -1;
    double relativeAsaBackbone = -1;
    double relativeAsaPolar = -1;
    double relativeAsaNonPolar = -1;
    double protrusionIndexMax = -1;
    double protrusionIndexMin = -1;
    double protrusionIndexAverage = -1;
    double protrusionIndexAverageDeviation = -1;
    double protrusionIndexSideChainAverage = -1;
    double protrusionIndexSideChainAverageDeviation = -1;
    double depthIndexMax = -1;
    double depthIndexMin = -1;
    double depthIndexAverage = -1;
    double depthIndexAverageDeviation = -1;
    double depthIndexSideChainAverage = -1;
    double depthIndexSideChainAverageDeviation = -1;
    double hydrophobicity = 0;
    bool bindingStatus = false;
};
