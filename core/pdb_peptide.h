// SPDX-License-Identifier: GPL-3.0-or-later
// One structure read from a PDB file: it owns every atom, residue, chain and contact.
#pragma once

#include "addition.h"
#include "chain_residue.h"
#include "compute_options.h"
#include "contact_table.h"
#include "protein_chain.h"
#include "reading_options.h"
#include "residue_atom.h"
#include "residue_contact.h"
#include "slice_parameters.h"

#include <istream>
#include <memory>
#include <set>
#include <string>
#include <vector>

class cPdbPeptide {
public:
    cPdbPeptide() = default;
    // A self-contained copy: atoms with their values, residues and chains rebuilt over the
    // copy's arrays with fresh computed values, no contacts.
    cPdbPeptide(const cPdbPeptide& other);
    cPdbPeptide& operator=(const cPdbPeptide&) = delete;

    // Reads one model of a PDB file, the first by default (model n, from 0, is the one after the
    // (n+1)-th MODEL record); 0 when the input was read to its end, otherwise the number of the
    // line that stopped reading.
    // expectedBytes, the size of the text when the caller knows it and the stream cannot tell
    // expectedBytes, the size of the text when the caller knows it and the stream cannot tell
    // (0: unknown), only sets aside room. `reason`, when given, receives why a line stopped
    // reading where the line alone does not say it ("x coordinate `abc.de` is not a number").
    // A large text is read ahead on a thread of its own and parsed on compute's threads, with the
    // same structure for every thread count; a cancel request of compute stops reading between
    // blocks of lines and leaves the structure without atoms.
    unsigned loadFromStream(std::istream& input, const tRadiiTable& radii, std::set<std::string>& radiiNotFound,
        const sReadingOptions& options = {}, std::size_t modelIndex = 0, std::size_t expectedBytes = 0,
        std::string* reason = nullptr, const sComputeOptions& compute = {});

    // Whole structure (bound) and chain by chain (unbound).
    void setAccessibleSurfaceArea(const sSliceParameters& slicing, const sComputeOptions& options = {});
    // Whether setAccessibleSurfaceArea also finds each atom's area with its chain alone, for the
    // chain-by-chain areas or the area-change contacts that follow: a little more work in that
    // pass, which spares those their own.
    void keepAreasAlone(bool keep) { areasAloneKept = keep; }
    void setAccessibleSurfaceAreaUnbound(const sSliceParameters& slicing, const sComputeOptions& options = {});
    // Every atom's area from the last whole-structure pass with these slices, in the whole
    // structure and with its chain alone (kept with keepAreasAlone); false when that pass kept
    // no areas alone.
    bool keptAtomAreas(
        const sSliceParameters& slicing, const std::vector<double>*& whole, const std::vector<double>*& alone) const;
    void setRelativeAccessibleSurfaceArea(const tStandardAsaTable& standardAsa);
    void setHydrophobicity(tHydrophobicityTable hydrophobicities);
    void setDepthIndex(const sComputeOptions& options = {});
    void setProtrusionIndex(double sphereRadius, double atomVolume, const sComputeOptions& options = {});

    // Inter-chain contacts.
    void resolveContacts(eInteractionCriterion criterion, double threshold, double vdwThreshold,
        const tContactMap* contactMap, const sComputeOptions& options = {});
    void resolveThresholdContacts(double threshold, const sComputeOptions& options = {});
    void resolvePRISMContacts(double threshold, const sComputeOptions& options = {});
    void resolveOskelNYMContacts(double vdwThreshold, double searchThreshold, const tContactMap& contactMap,
        const sComputeOptions& options = {});
    // The areas of the complex must have been computed with the same slicing.
    void resolveHalvikContacts(double deltaAsa, const sSliceParameters& slicing, const sComputeOptions& options = {});

    std::string pdbId;
    // The model's number, counted from 1, when a run analyses every model of an ensemble; 0
    // otherwise, and the documents then name no model.
    unsigned modelNumber = 0;
    sPoint maxPoint;
    sPoint minPoint;
    // Never resized once residues and chains point into them.
    std::vector<cResidueAtom> atoms;
    std::vector<cChainResidue> residues;
    std::vector<cProteinChain> chains;
    std::vector<cResidueContact> residueContacts;
    double asaTotal = 0;
    double asaSideChain = 0;
    double asaBackbone = 0;
    double asaPolar = 0;
    double asaNonPolar = 0;

private:
    // The atom areas with each chain alone: from the whole structure's areas of the same probe
    // and slices (computed first when none are kept), recomputing only atoms near another chain.
    // False when cancelled.
    bool setAtomAreasAloneFromBound(const sSliceParameters& slicing, const sComputeOptions& options);
    void setAccessibleSurfaceArea(const sSliceParameters& slicing, bool withAreasAlone, const sComputeOptions& options);
    // Each atom's chain, when the chain windows follow one another over the whole atom array.
    bool chainWindowsTileAtoms(std::vector<unsigned>& chainOfAtom) const;

    // What the last complete setAccessibleSurfaceArea leaves for the chain-by-chain areas: every
    // atom's area in the whole structure and, when the shortcut applies, the atoms near another
    // chain (chainOfAtom empty otherwise) and, when they were wanted, every atom's area alone.
    struct sBoundAreas {
        sSliceParameters slicing;
        std::vector<double> areas;
        std::vector<unsigned> chainOfAtom;
        std::vector<unsigned char> nearOtherChain;
        std::vector<double> areasAlone;
    };
    std::shared_ptr<const sBoundAreas> boundAreas;
    bool areasAloneKept = false;
};