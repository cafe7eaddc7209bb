// SPDX-License-Identifier: GPL-3.0-or-later
#include "protein_chain.h"

// Keeps pointers to residue and atom arrays it does not copy, so both must outlive the chain, and
// takes the bounding corners from the atom centres once, here.
cProteinChain::cProteinChain(const std::string& pdbId, const std::string& chainId, cChainResidue* residues,
    unsigned residueCount, cResidueAtom* atoms, unsigned atomCount)
    : pdbId(pdbId)
    , chainId(chainId)
    , atomCount(atomCount)
    , residueCount(residueCount)
    , residues(residues)
    , atoms(atoms)
{
    // With no atoms both corners stay at the origin.
    setMinMaxPoints(atoms, atomCount, &maxPoint, &minPoint);
}
