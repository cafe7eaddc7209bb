// SPDX-License-Identifier: GPL-3.0-or-later
// The whole structure (bound): atom values over all atoms at once, the attributes of every
// residue of a known kind, and the chain and structure area sums.
#include "atom_space_calculations.h"
#include "pdb_peptide.h"

namespace {

bool isTyped(const cChainResidue& residue) { return residue.residueType != RT_UNDEFINED; }

} // namespace

void cPdbPeptide::setAccessibleSurfaceArea(double probeRadius, double sliceThickness, const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    calculateAtomASA(
        atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint, probeRadius, sliceThickness, options);
    if (options.isCancelled())
        return;
    // Kept for the chain-by-chain areas, which differ from these only near other chains.
    boundAtomAreas.resize(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i)
        boundAtomAreas[i] = atoms[i].asa;
    boundAreaProbeRadius = probeRadius;
    boundAreaSliceThickness = sliceThickness;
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

void cPdbPeptide::setAccessibleSurfaceAreaUnbound(
    double probeRadius, double sliceThickness, const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    if (!setAtomAreasAloneFromBound(probeRadius, sliceThickness, options))
        return;
    asaTotal = asaSideChain = asaBackbone = asaPolar = asaNonPolar = 0;
    for (cProteinChain& chain : chains) {
        chain.setAsaFromAtoms();
        asaTotal += chain.asaTotal;
        asaSideChain += chain.asaSideChain;
        asaBackbone += chain.asaBackbone;
        asaPolar += chain.asaPolar;
        asaNonPolar += chain.asaNonPolar;
    }
}

bool cPdbPeptide::setAtomAreasAloneFromBound(double probeRadius, double sliceThickness, const sComputeOptions& options)
{
    const unsigned count = static_cast<unsigned>(atoms.size());
    if (boundAreasHold(probeRadius, sliceThickness)) {
        for (unsigned i = 0; i < count; ++i)
            atoms[i].asa = boundAtomAreas[i];
    } else {
        calculateAtomASA(atoms.data(), count, maxPoint, minPoint, probeRadius, sliceThickness, options);
        if (options.isCancelled())
            return false;
    }
    calculateAtomASAChainsAlone(atoms.data(), count, maxPoint, minPoint, chains.data(),
        static_cast<unsigned>(chains.size()), probeRadius, sliceThickness, options);
    return !options.isCancelled();
}

bool cPdbPeptide::boundAreasHold(double probeRadius, double sliceThickness) const
{
    return boundAtomAreas.size() == atoms.size() && boundAreaProbeRadius == probeRadius
        && boundAreaSliceThickness == sliceThickness;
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
