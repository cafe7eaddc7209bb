// SPDX-License-Identifier: GPL-3.0-or-later
// Inter-chain residue contacts of a structure: the three criteria decided from atom positions,
// and the change of accessible surface area on binding.
#include "atom_grid.h"
#include "pdb_peptide.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Residue pairs whose representative atoms (one per residue) lie within the criterion's own
// distance plus this margin are always compared atom by atom: roughly the reach of two long
// side chains. Pairs of larger residues (nucleotides) are compared out to their own reach.
constexpr double representativeMarginA = 15.0;

// The second atom of a residue; the alpha carbon in the usual N, CA, C, O order.
constexpr unsigned representativeAtomIndex = 1;

bool hasRepresentativeAtom(const cChainResidue& residue) { return residue.atomCount > representativeAtomIndex; }

bool isKnownKind(const cChainResidue& residue) { return residue.hasStandardKind(); }

// How far a residue extends from its representative atom: to the farthest atom centre, and to
// the farthest sphere surface (centre distance plus radius). Two residues can only touch when
// their representatives lie within the criterion's distance plus both reaches.
struct sResidueReach {
    double centres = 0;
    double spheres = 0;
};

sResidueReach residueReach(const cChainResidue& residue)
{
    const cResidueAtom& representative = residue.atoms[representativeAtomIndex];
    sResidueReach reach;
    reach.spheres = representative.radius;
    for (unsigned i = 0; i < residue.atomCount; ++i) {
        const double distance = centreDistance(representative, residue.atoms[i]);
        reach.centres = std::max(reach.centres, distance);
        reach.spheres = std::max(reach.spheres, distance + residue.atoms[i].radius);
    }
    return reach;
}

// The largest centre distance of two residues' representatives at which the criterion can still
// find a contact: some atom pair within centreRange of each other, or within the sum of their
// radii plus sphereRange (a negative range for a test the criterion does not make).
struct sContactReach {
    double centreRange = -1;
    double sphereRange = -1;

    double between(const sResidueReach& a, const sResidueReach& b) const
    {
        double range = -1;
        if (centreRange >= 0)
            range = centreRange + a.centres + b.centres;
        if (sphereRange >= 0)
            range = std::max(range, sphereRange + a.spheres + b.spheres);
        return range;
    }
};

double largestTableDistance(const tContactMap& table)
{
    double largest = 0;
    for (const auto& [key, entries] : table) {
        for (const sResidueAtomContact& entry : entries)
            largest = std::max(largest, entry.distance);
    }
    return largest;
}

// Distance from a point to the chain's bounding box of atom centres (0 inside it). A chain
// whose box lies beyond the query range has no representative atom within it either.
double distanceToBox(const cResidueAtom& centre, const cProteinChain& chain)
{
    auto axisGap = [](double value, double low, double high) {
        if (value < low)
            return low - value;
        if (value > high)
            return value - high;
        return 0.0;
    };
    const double dx = axisGap(centre.x, chain.minPoint.x, chain.maxPoint.x);
    const double dy = axisGap(centre.y, chain.minPoint.y, chain.maxPoint.y);
    const double dz = axisGap(centre.z, chain.minPoint.z, chain.maxPoint.z);
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

void cPdbPeptide::resolveContacts(eInteractionCriterion criterion, double threshold, double vdwThreshold,
    const tContactMap* contactMap, const sComputeOptions& options)
{
    // Any other criterion finds nothing; no grid is worth building for it.
    if (criterion != IC_MAXIMUM_DISTANCE && criterion != IC_PRISM && criterion != IC_MERIX)
        return;
    const tContactMap noEntries;
    const tContactMap& table = contactMap ? *contactMap : noEntries;

    sContactReach contactReach;
    switch (criterion) {
    case IC_MAXIMUM_DISTANCE:
        contactReach.centreRange = threshold;
        break;
    case IC_PRISM:
        contactReach.sphereRange = threshold;
        break;
    default:
        contactReach.centreRange = largestTableDistance(table);
        contactReach.sphereRange = vdwThreshold;
        break;
    }
    const double marginRange = threshold + representativeMarginA;

    // One grid per chain over the representative atoms, each spanning the whole structure's box
    // with the cell size of the whole structure; the reach of every residue with a
    // representative, and the largest of each chain.
    const unsigned structureAtomCount = static_cast<unsigned>(atoms.size());
    std::vector<std::vector<cResidueAtom>> representatives(chains.size());
    std::vector<sResidueReach> reaches(residues.size());
    std::vector<sResidueReach> chainReaches(chains.size());
    std::vector<std::unique_ptr<cAtomGrid>> grids;
    grids.reserve(chains.size());
    for (std::size_t c = 0; c < chains.size(); ++c) {
        const cProteinChain& chain = chains[c];
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            if (!hasRepresentativeAtom(residue))
                continue;
            representatives[c].push_back(residue.atoms[representativeAtomIndex]);
            const sResidueReach reach = residueReach(residue);
            reaches[&residue - residues.data()] = reach;
            chainReaches[c].centres = std::max(chainReaches[c].centres, reach.centres);
            chainReaches[c].spheres = std::max(chainReaches[c].spheres, reach.spheres);
        }
        grids.push_back(std::make_unique<cAtomGrid>(representatives[c].data(), structureAtomCount, maxPoint, minPoint,
            static_cast<int>(representatives[c].size())));
    }

    std::vector<cResidueAtom> neighbours;
    std::set<eContactType> contactTypes;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        const cProteinChain& chain = chains[i];
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            if (options.isCancelled())
                return;
            cChainResidue& residue = chain.residues[k];
            if (!hasRepresentativeAtom(residue) || !isKnownKind(residue))
                continue;
            const cResidueAtom& centre = residue.atoms[representativeAtomIndex];
            const sResidueReach& reach = reaches[&residue - residues.data()];
            for (std::size_t j = i + 1; j < chains.size(); ++j) {
                const double searchRange = std::max(marginRange, contactReach.between(reach, chainReaches[j]));
                if (representatives[j].empty() || distanceToBox(centre, chains[j]) > searchRange)
                    continue;
                const cProteinChain& other = chains[j];
                grids[j]->getNeighboursInRangeByCenter(centre, searchRange, neighbours);
                for (const cResidueAtom& neighbour : neighbours) {
                    cChainResidue& partner = *neighbour.residue;
                    if (!isKnownKind(partner))
                        continue;
                    const double pairRange
                        = std::max(marginRange, contactReach.between(reach, reaches[&partner - residues.data()]));
                    if (centreDistance(centre, neighbour) > pairRange)
                        continue;
                    bool inContact = false;
                    switch (criterion) {
                    case IC_MAXIMUM_DISTANCE:
                        inContact = residue.isWithinRange(partner, threshold);
                        break;
                    case IC_PRISM:
                        inContact = residue.isWithinRangeFromRadius(partner, threshold);
                        break;
                    case IC_MERIX:
                        // The table decides the kinds; any near approach adds van der Waals.
                        doTheyFormContact(residue, partner, table, contactTypes);
                        if (residue.isWithinRangeFromRadius(partner, vdwThreshold))
                            contactTypes.insert(CT_VAN_DER_WAALS);
                        inContact = !contactTypes.empty();
                        break;
                    default:
                        break;
                    }
                    if (!inContact)
                        continue;
                    residueContacts.emplace_back(chain.chainId, residue.residueId, residue.residueName, other.chainId,
                        partner.residueId, partner.residueName, contactTypes, criterion);
                    residueContacts.emplace_back(other.chainId, partner.residueId, partner.residueName, chain.chainId,
                        residue.residueId, residue.residueName, contactTypes, criterion);
                    residue.bindingStatus = true;
                    partner.bindingStatus = true;
                    contactTypes.clear();
                }
            }
        }
    }
    grids.clear();
    if (!residueContacts.empty())
        std::sort(residueContacts.begin(), residueContacts.end());
}

void cPdbPeptide::resolveThresholdContacts(double threshold, const sComputeOptions& options)
{
    resolveContacts(IC_MAXIMUM_DISTANCE, threshold, 0, nullptr, options);
}

void cPdbPeptide::resolvePRISMContacts(double threshold, const sComputeOptions& options)
{
    resolveContacts(IC_PRISM, threshold, 0, nullptr, options);
}

void cPdbPeptide::resolveOskelNYMContacts(
    double vdwThreshold, double searchThreshold, const tContactMap& contactMap, const sComputeOptions& options)
{
    resolveContacts(IC_MERIX, searchThreshold, vdwThreshold, &contactMap, options);
}

void cPdbPeptide::resolveHalvikContacts(
    double deltaAsa, const sSliceParameters& slicing, const sComputeOptions& options)
{
    // The copy has its own arrays: each chain's areas computed alone there leave this
    // structure's complex-state areas untouched.
    cPdbPeptide unbound(*this);
    unbound.boundAreas = boundAreas;
    if (!unbound.setAtomAreasAloneFromBound(slicing, options))
        return;
    for (std::size_t c = 0; c < chains.size() && c < unbound.chains.size(); ++c) {
        unbound.chains[c].setAsaFromAtoms();
        const cProteinChain& chain = chains[c];
        const cProteinChain& alone = unbound.chains[c];
        for (unsigned k = 0; k < chain.residueCount && k < alone.residueCount; ++k) {
            cChainResidue& residue = chain.residues[k];
            const double change = std::fabs(alone.residues[k].asaTotal - residue.asaTotal);
            if (change > deltaAsa && isKnownKind(residue))
                residue.bindingStatus = true;
        }
    }
}
