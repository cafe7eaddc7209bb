// SPDX-License-Identifier: GPL-3.0-or-later
// A chain taken alone (unbound): atom values over its own atoms, as if the other chains of the
// structure were absent, and its residue attributes and area sums.
#include "area_sums.h"
#include "atom_space_calculations.h"
#include "chain_residue.h"
#include "protein_chain.h"

// Fills in a chain's area, depth and protrusion values from its own atoms. These calculations
// share one path: atom values come first, cancellation is checked, and only then do the residues
// derive theirs from the atoms. Areas are also added up in the chain, whose sums are cleared
// before each new total.
void cProteinChain::setAccessibleSurfaceArea(const sSliceParameters& slicing, const sComputeOptions& options)
{
    if (atomCount == 0)
        return;
    clearAreaSums(*this);
    calculateAtomASA(atoms, atomCount, maxPoint, minPoint, slicing, options);
    // A cancelled run ends with the sums cleared, and atoms of an unfinished run never reach the
    // residues.
    if (options.isCancelled())
        return;
    setAsaFromAtoms();
}

void cProteinChain::setAsaFromAtoms()
{
    clearAreaSums(*this);
    for (unsigned r = 0; r < residueCount; ++r) {
        cChainResidue& residue = residues[r];
        residue.setAsa();
        addAreaSums(*this, residue);
    }
}

// Takes the residue areas as they stand, without calling setAsa, so only the chain's sums change.
void cProteinChain::setASASummingResidueAsa()
{
    clearAreaSums(*this);
    for (unsigned r = 0; r < residueCount; ++r)
        addAreaSums(*this, residues[r]);
}

void cProteinChain::setRelativeAccessibleSurfaceArea(const tStandardAsaTable& standardAsa)
{
    for (unsigned r = 0; r < residueCount; ++r)
        residues[r].setRelativeAsa(standardAsa);
}

void cProteinChain::setDepthIndex(const sComputeOptions& options)
{
    if (atomCount == 0)
        return;
    calculateAtomDepthIndex(atoms, atomCount, options);
    if (options.isCancelled())
        return;
    for (unsigned r = 0; r < residueCount; ++r)
        residues[r].setDepthIndex();
}

void cProteinChain::setProtrusionIndex(double sphereRadius, double atomVolume, const sComputeOptions& options)
{
    if (atomCount == 0)
        return;
    calculateAtomProtrusionIndex(atoms, atomCount, maxPoint, minPoint, sphereRadius, atomVolume, options);
    // On cancellation the residues keep the protrusion values they had before.
    if (options.isCancelled())
        return;
    for (unsigned r = 0; r < residueCount; ++r)
        residues[r].setProtrusionIndex();
}
