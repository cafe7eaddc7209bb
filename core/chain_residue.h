// SPDX-License-Identifier: GPL-3.0-or-later
// One residue: a window of its structure's atom array, with the attributes computed from it.
#pragma once

#include "addition.h"

#include <string>

class cResidueAtom;

// The kind of a residue, from its name or its standard parent. RT_UNDEFINED is a residue of a
// polymer record (ATOM) that no table knows, such as the ACE and NH2 caps; RT_LIGAND one of a
// HETATM record, read with the hetero records, that is no amino acid or nucleotide.
enum eResidueType : int {
    RT_UNDEFINED = 0,
    RT_NUCLEIC_ACID = 1,
    RT_AMINO_ACID = 2,
    RT_LIGAND = 3,
};

// The kind as the outputs name it: "amino acid", "nucleic acid", "ligand" or "other".
const char* residueKindText(eResidueType type);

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

    // Amino acids and nucleotides, their variants and modified forms included: the residues
    // that the standard areas, the hydrophobicity scale and the contact table describe. The
    // others get only the values of their atoms (areas and both indices).
    bool hasStandardKind() const { return residueType == RT_AMINO_ACID || residueType == RT_NUCLEIC_ACID; }
    // The name the parameter tables are searched under when the name as read has no entry:
    // the standard residue of a variant (HIS for HIE) or the parent of a modified residue (MET
    // for MSE); the name itself otherwise.
    const std::string& tableName() const { return standardName.empty() ? residueName : standardName; }

    eResidueType residueType = RT_UNDEFINED;
    cResidueAtom* atoms = nullptr;
    std::string residueName;
    // Empty when the residue is its own standard residue.
    std::string standardName;
    std::string residueId;
    // The mmCIF label ids of the file read (label_asym_id, label_seq_id, label_entity_id);
    // empty where it has none.
    std::string labelAsymId;
    std::string labelSeqId;
    std::string labelEntityId;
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
    // -1 with hasHydrophobicity false where the scale has no value for the residue or the
    // residue is of no standard kind; a scale may hold -1 itself, so the flag tells the two
    // apart.
    double hydrophobicity = -1;
    bool hasHydrophobicity = false;
    bool bindingStatus = false;
};
