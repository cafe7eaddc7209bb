// SPDX-License-Identifier: GPL-3.0-or-later
// The whole structure (bound): atom values over all atoms at once, the attributes of every
// residue, and the chain and structure area sums over every atom read.
#include "area_sums.h"
#include "atom_parallel.h"
#include "atom_space_calculations.h"
#include "pdb_peptide.h"

#include <memory>

void cPdbPeptide::setAccessibleSurfaceArea(const sSliceParameters& slicing, const sComputeOptions& options)
{
    setAccessibleSurfaceArea(slicing, areasAloneKept, options);
}

void cPdbPeptide::setAccessibleSurfaceArea(
    const sSliceParameters& slicing, bool withAreasAlone, const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    const unsigned count = static_cast<unsigned>(atoms.size());
    boundAreas.reset();
    std::vector<unsigned> chainOfAtom;
    auto kept = std::make_unique<sBoundAreas>();
    const bool chainsTile = !chains.empty() && chainWindowsTileAtoms(chainOfAtom)
        && chainAreasFollowFromComplex(atoms.data(), count, effectiveThreadCount(options));
    if (chainsTile && chains.size() > 1) {
        calculateAtomASAMarkingChainContacts(atoms.data(), count, maxPoint, minPoint, slicing, chainOfAtom,
            kept->nearOtherChain, withAreasAlone ? &kept->areasAlone : nullptr, options);
        kept->chainOfAtom = std::move(chainOfAtom);
    } else {
        calculateAtomASA(atoms.data(), count, maxPoint, minPoint, slicing, options);
    }
    if (options.isCancelled())
        return;
    // Kept for the chain-by-chain areas, which differ from these only near other chains.
    kept->slicing = slicing;
    kept->areas.resize(count);
    // A large structure's residues on the threads, each on its own; the totals below add them up
    // in order on this thread.
    constexpr unsigned fewestAtomsPerPart = 1 << 15;
    const unsigned parts = std::min(effectiveThreadCount(options), std::max(1u, count / fewestAtomsPerPart));
    forEachPart(count, parts, [&](unsigned, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            kept->areas[i] = atoms[i].asa;
    });
    // One chain that holds every atom is the whole structure: its areas alone are these.
    if (chainsTile && chains.size() == 1)
        kept->areasAlone = kept->areas;
    boundAreas = std::move(kept);

    // Every residue, of whatever kind, has its areas and adds them to the totals, so that the
    // totals are those of every atom read, as in the unbound mode.
    forEachPart(residues.size(), parts, [&](unsigned, std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r)
            residues[r].setAsa();
    });
    clearAreaSums(*this);
    for (const cChainResidue& residue : residues)
        addAreaSums(*this, residue);
    for (cProteinChain& chain : chains)
        chain.setASASummingResidueAsa();
}

void cPdbPeptide::setAccessibleSurfaceAreaUnbound(const sSliceParameters& slicing, const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    if (!setAtomAreasAloneFromBound(slicing, options))
        return;
    // Cleared only now, because the step above may have run the bound pass, which fills these same
    // totals.
    clearAreaSums(*this);
    for (cProteinChain& chain : chains) {
        chain.setAsaFromAtoms();
        addAreaSums(*this, chain);
    }
}

bool cPdbPeptide::keptAtomAreas(
    const sSliceParameters& slicing, const std::vector<double>*& whole, const std::vector<double>*& alone) const
{
    if (!boundAreas || !(boundAreas->slicing == slicing) || boundAreas->areas.size() != atoms.size()
        || boundAreas->areasAlone.size() != atoms.size())
        return false;
    whole = &boundAreas->areas;
    alone = &boundAreas->areasAlone;
    return true;
}

bool cPdbPeptide::setAtomAreasAloneFromBound(const sSliceParameters& slicing, const sComputeOptions& options)
{
    if (atoms.empty())
        return true;
    const unsigned count = static_cast<unsigned>(atoms.size());
    // A snapshot made with another slicing, or for another number of atoms, does not count.
    const bool kept = boundAreas && boundAreas->slicing == slicing && boundAreas->areas.size() == count;
    if (!kept) {
        // Asks for the areas alone whatever keepAreasAlone was set to, since they are needed right
        // away; this also refreshes the bound residue and chain values.
        setAccessibleSurfaceArea(slicing, true, options);
        if (options.isCancelled())
            return false;
    }
    if (!boundAreas->areasAlone.empty()) {
        for (unsigned i = 0; i < count; ++i)
            atoms[i].asa = boundAreas->areasAlone[i];
        return true;
    }
    // No chain map was kept, so the shortcut does not apply and each chain is calculated within
    // its own bounding box.
    if (boundAreas->chainOfAtom.empty()) {
        // Every chain alone, as the plain definition says.
        for (cProteinChain& chain : chains) {
            calculateAtomASA(chain.atoms, chain.atomCount, chain.maxPoint, chain.minPoint, slicing, options);
            if (options.isCancelled())
                return false;
        }
        return true;
    }
    // The atoms may still hold areas from an earlier chain-by-chain pass, so the bound ones are
    // put back first: atoms not near another chain keep them as their areas alone.
    for (unsigned i = 0; i < count; ++i)
        atoms[i].asa = boundAreas->areas[i];
    calculateMarkedAtomASAAlone(
        atoms.data(), count, maxPoint, minPoint, slicing, boundAreas->chainOfAtom, boundAreas->nearOtherChain, options);
    return !options.isCancelled();
}

// Builds the map while checking it: its length so far is the offset where the next chain must
// start. Chains of 3, 0 and 2 atoms give 0, 0, 0, 2, 2, and the third must start at atom 3.
bool cPdbPeptide::chainWindowsTileAtoms(std::vector<unsigned>& chainOfAtom) const
{
    chainOfAtom.clear();
    chainOfAtom.reserve(atoms.size());
    for (unsigned c = 0; c < chains.size(); ++c) {
        if (chains[c].atomCount != 0 && chains[c].atoms != atoms.data() + chainOfAtom.size())
            return false;
        chainOfAtom.insert(chainOfAtom.end(), chains[c].atomCount, c);
    }
    // Atoms left over after the last chain also rule out the shortcut.
    return chainOfAtom.size() == atoms.size();
}

void cPdbPeptide::setRelativeAccessibleSurfaceArea(const tStandardAsaTable& standardAsa)
{
    for (cChainResidue& residue : residues)
        residue.setRelativeAsa(standardAsa);
}

void cPdbPeptide::setHydrophobicity(tHydrophobicityTable hydrophobicities)
{
    for (cChainResidue& residue : residues)
        residue.setHydrophobicity(hydrophobicities);
}

void cPdbPeptide::setDepthIndex(const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    calculateAtomDepthIndex(atoms.data(), static_cast<unsigned>(atoms.size()), options);
    if (options.isCancelled())
        return;
    for (cChainResidue& residue : residues)
        residue.setDepthIndex();
}

void cPdbPeptide::setProtrusionIndex(double sphereRadius, double atomVolume, const sComputeOptions& options)
{
    if (atoms.empty())
        return;
    calculateAtomProtrusionIndex(
        atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint, sphereRadius, atomVolume, options);
    if (options.isCancelled())
        return;
    for (cChainResidue& residue : residues)
        residue.setProtrusionIndex();
}
