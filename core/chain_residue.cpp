// SPDX-License-Identifier: GPL-3.0-or-later
#include "chain_residue.h"

#include "residue_atom.h"

// Wraps atoms held elsewhere as a residue and tests two residues for closeness atom by atom. The
// constructor keeps the pointer without copying, so the array must outlive the residue and hold at
// least atomCount atoms. Both range tests return at the first matching pair; a distant pair
// therefore costs the full product of the two atom counts, and a residue without atoms is near
// nothing.
cChainResidue::cChainResidue(const std::string& residueName, const std::string& residueId, cResidueAtom* atoms,
    unsigned atomCount, eResidueType residueType)
    : residueType(residueType)
    , atoms(atoms)
    , residueName(residueName)
    , residueId(residueId)
    , atomCount(atomCount)
{
}

const char* residueKindText(eResidueType type)
{
    switch (type) {
    case RT_AMINO_ACID:
        return "amino acid";
    case RT_NUCLEIC_ACID:
        return "nucleic acid";
    case RT_LIGAND:
        return "ligand";
    case RT_UNDEFINED:
        // Leaves the switch for the shared return, so a value outside the enumerators gets "other"
        // too.
        break;
    }
    return "other";
}

bool cChainResidue::isWithinRange(const cChainResidue& other, double distance) const
{
    for (unsigned i = 0; i < atomCount; ++i) {
        for (unsigned j = 0; j < other.atomCount; ++j) {
            if (atoms[i].isInRangeByCenter(other.atoms[j], distance))
                return true;
        }
    }
    return false;
}

bool cChainResidue::isWithinRangeFromRadius(const cChainResidue& other, double threshold) const
{
    // doesIntersect adds twice its probe to the two radii, so half the threshold goes in.
    const double halfThreshold = threshold * 0.5;
    for (unsigned i = 0; i < atomCount; ++i) {
        for (unsigned j = 0; j < other.atomCount; ++j) {
            if (atoms[i].doesIntersect(other.atoms[j], halfThreshold))
                return true;
        }
    }
    return false;
}
