// SPDX-License-Identifier: GPL-3.0-or-later
// The whole structure (bound): atom values over all atoms at once, the attributes of every
// residue of a known kind, and the chain and structure area sums.
#include "atom_space_calculations.h"
#include "pdb_peptide.h"

namespace {

bool isTyped(const cChainResidue& residue) { return residue.residueType != RT_UNDEFINED; }

} // namespace

void cPdbPeptide::setAccessibleSurfaceArea(const sSliceParameters& slicing, const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    calculateAtomASA(atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint, slicing, options);
    if (options.isCancelled())
        return;
    asaTotal = asaSideChain = asaBackbone = asaPolar = asaNonPolar = 0;
    for (cChainResidue& residue : residues) {
        if (!isTyped(residue))
            continue;
        residue.setAsa();
        asaTotal += residue.asaTotal;
        asaSideChain += residue.asaSideChain;
        asaBackbone += residue.asaBackbone;
        asaPolar += residue.asaPolar;
        asaNonPolar += residue.asaNonPolar;
    }
    for (cProteinChain& chain : chains)
        chain.setASASummingResidueAsa();
}

void cPdbPeptide::setAccessibleSurfaceAreaUnbound(const sSliceParameters& slicing, const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    asaTotal = asaSideChain = asaBackbone = asaPolar = asaNonPolar = 0;
    for (cProteinChain& chain : chains) {
        chain.setAccessibleSurfaceArea(slicing, options);
        if (options.isCancelled())
            return;
        asaTotal += chain.asaTotal;
        asaSideChain += chain.asaSideChain;
        asaBackbone += chain.asaBackbone;
        asaPolar += chain.asaPolar;
        asaNonPolar += chain.asaNonPolar;
    }
}

void cPdbPeptide::setRelativeAccessibleSurfaceArea(const tStandardAsaTable& standardAsa)
{
    for (cChainResidue& residue : residues) {
        if (isTyped(residue))
            residue.setRelativeAsa(standardAsa);
    }
}

void cPdbPeptide::setHydrophobicity(tHydrophobicityTable hydrophobicities)
{
    for (cChainResidue& residue : residues) {
        if (isTyped(residue))
            residue.setHydrophobicity(hydrophobicities);
    }
}

void cPdbPeptide::setDepthIndex(const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    calculateAtomDepthIndex(atoms.data(), static_cast<unsigned>(atoms.size()), options);
    if (options.isCancelled())
        return;
    for (cChainResidue& residue : residues) {
        if (isTyped(residue))
            residue.setDepthIndex();
    }
}

void cPdbPeptide::setProtrusionIndex(double sphereRadius, double atomVolume, const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    calculateAtomProtrusionIndex(
        atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint, sphereRadius, atomVolume, options);
    if (options.isCancelled())
        return;
    for (cChainResidue& residue : residues) {
        if (isTyped(residue))
            residue.setProtrusionIndex();
    }
}
