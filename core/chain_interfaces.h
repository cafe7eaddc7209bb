// SPDX-License-Identifier: GPL-3.0-or-later
// The interfaces of a complex: for every pair of chains that bury surface in each other, the area
// each buries in the other (directional and exact, by the slice method), the residues whose area
// drops, the atom pairs of the contact table across the pair and the residue contacts between the
// two. With chosen partners, each side is taken as one body and there is one pair.
#pragma once

#include "compute_options.h"
#include "contact_table.h"
#include "slice_parameters.h"

#include <string>
#include <vector>

class cPdbPeptide;

struct sInterfaceSettings {
    // The probe and slices of the run's areas.
    sSliceParameters slicing;
    // A residue is at the interface when its area drops by more than this, in A^2.
    double minimumDelta = 1.0;
    // Chain ids of the two sides; both empty: every pair of chains.
    std::vector<std::string> side1;
    std::vector<std::string> side2;
};

// One residue of a side whose area drops at all when the other side is present.
struct sInterfaceResidue {
    // Index into the structure's residues and chains.
    unsigned residue = 0;
    unsigned chain = 0;
    double asaAlone = 0;
    double asaWithPartner = 0;
    // The drop exceeds the settings' minimumDelta.
    bool interface = false;

    double deltaAsa() const { return asaAlone - asaWithPartner; }
};

// One pair of bodies: side 1 is the chain met first in the file, or the first side of the
// partners.
struct sChainInterface {
    // Indices into the structure's chains, in file order, and their ids joined with commas.
    std::vector<unsigned> chains1;
    std::vector<unsigned> chains2;
    std::string side1;
    std::string side2;
    // Area of side 1 alone minus its area with only side 2 present, and the reverse, in A^2.
    double bsa1 = 0;
    double bsa2 = 0;
    unsigned interfaceResidues1 = 0;
    unsigned interfaceResidues2 = 0;
    // Residue pairs of the structure's contact list with one residue on each side.
    unsigned residueContacts = 0;
    // Atom pairs across the sides that some entry of the contact table of that kind matches.
    unsigned ionicPairs = 0;
    unsigned polarPairs = 0;
    unsigned hydrophobicPairs = 0;
    // In residue order.
    std::vector<sInterfaceResidue> residues1;
    std::vector<sInterfaceResidue> residues2;

    double bsaTotal() const { return bsa1 + bsa2; }
};

struct sInterfaceSummary {
    std::vector<sChainInterface> pairs;
    // Why there are no pairs for bad partners (a chain the structure lacks, a chain on both
    // sides); empty otherwise.
    std::string error;
    bool cancelled = false;
};

// Reads "H,L:A" into the two sides; false with a reason for text that does not name two
// non-empty sides of distinct chains.
bool parseInterfacePartners(
    const std::string& text, std::vector<std::string>& side1, std::vector<std::string>& side2, std::string& error);

// The sides joined back into the text parseInterfacePartners reads; empty without partners.
std::string interfacePartnersText(const std::vector<std::string>& side1, const std::vector<std::string>& side2);

// The interfaces of the structure's chains. The structure is read only: its atoms keep their
// areas. The contact counts read the structure's contact list as the run's criterion left it;
// the atom pairs come from contactTable.
sInterfaceSummary findChainInterfaces(const cPdbPeptide& structure, const sInterfaceSettings& settings,
    const tContactMap& contactTable, const sComputeOptions& options = {});
