// SPDX-License-Identifier: GPL-3.0-or-later
// Residue attributes from the values of its atoms: areas by atom class, relative areas against
// a standard residue, hydrophobicity, and the statistics of the depth and protrusion indices.
#include "chain_residue.h"
#include "residue_atom.h"

#include <cmath>

namespace {

// Atom classes of the areas, decided by the name alone.
bool isPolarAtom(const std::string& name) { return !name.empty() && (name[0] == 'N' || name[0] == 'O'); }

// Compares whole names except for P, where the first letter is enough. CB therefore counts as side
// chain, and so does a sugar atom such as O5'. The residue kind plays no part, unlike in the index
// statistics, which go by atom position.
bool isBackboneAtom(const std::string& name)
{
    if (name.empty())
        return false;
    switch (name[0]) {
    case 'N':
        return name == "N" || name == "NXT";
    case 'O':
        return name == "O" || name == "OXT" || name == "O1P" || name == "O2P";
    case 'C':
        return name == "CA" || name == "C";
    case 'P':
        return true;
    default:
        return false;
    }
}

// Atom positions counted as backbone by the index statistics.
unsigned backbonePositions(const cChainResidue& residue) { return residue.residueType == RT_NUCLEIC_ACID ? 3 : 4; }

// Relies on the atom order: the first four atoms, or three of a nucleic acid, are taken as
// backbone whatever their names.
bool isIndexSideChainAtom(const cChainResidue& residue, unsigned position)
{
    return position >= backbonePositions(residue) && residue.atoms[position].atomName != "OXT";
}

// Side-chain atom count of the averages; a terminal OXT is left out, and the count can be zero
// or negative for short residues.
int indexSideChainCount(const cChainResidue& residue)
{
    // The test for no atoms comes first because atomCount - 1 would wrap around on an unsigned
    // zero.
    const bool endsWithOxt = residue.atomCount > 0 && residue.atoms[residue.atomCount - 1].atomName == "OXT";
    // Converted to int before subtracting, so that a short residue goes below zero instead of
    // wrapping to a huge count. An amino acid of 9 atoms ending in OXT gives 9 - 4 - 1 = 4; one of
    // 3 atoms without OXT gives -1.
    return static_cast<int>(residue.atomCount) - static_cast<int>(backbonePositions(residue)) - (endsWithOxt ? 1 : 0);
}

// Pointers to the members that receive one index's results, so that the same two functions serve
// both depth and protrusion.
struct sIndexFields {
    double cChainResidue::*max;
    double cChainResidue::*min;
    double cChainResidue::*average;
    double cChainResidue::*averageDeviation;
    double cChainResidue::*sideChainAverage;
    double cChainResidue::*sideChainAverageDeviation;
};

// The initializers are matched by position and all have the same type, so a swapped pair would
// compile and silently store results in the wrong fields.
constexpr sIndexFields depthFields { &cChainResidue::depthIndexMax, &cChainResidue::depthIndexMin,
    &cChainResidue::depthIndexAverage, &cChainResidue::depthIndexAverageDeviation,
    &cChainResidue::depthIndexSideChainAverage, &cChainResidue::depthIndexSideChainAverageDeviation };

constexpr sIndexFields protrusionFields { &cChainResidue::protrusionIndexMax, &cChainResidue::protrusionIndexMin,
    &cChainResidue::protrusionIndexAverage, &cChainResidue::protrusionIndexAverageDeviation,
    &cChainResidue::protrusionIndexSideChainAverage, &cChainResidue::protrusionIndexSideChainAverageDeviation };

// Reads the averages back from the residue, so setIndexStatistics must have run on the same atom
// values before. For the values 1 and 3 with average 2, the squares sum to 2 and the deviation is
// sqrt(2 / 2) = 1.
void setIndexDeviation(cChainResidue& residue, double cResidueAtom::*value, const sIndexFields& fields)
{
    const unsigned n = residue.atomCount;
    if (n == 0)
        return;
    const double average = residue.*fields.average;
    const double sideChainAverage = residue.*fields.sideChainAverage;
    double squares = 0;
    double sideChainSquares = 0;
    for (unsigned i = 0; i < n; ++i) {
        const double v = residue.atoms[i].*value;
        squares += (v - average) * (v - average);
        if (isIndexSideChainAtom(residue, i))
            sideChainSquares += (v - sideChainAverage) * (v - sideChainAverage);
    }
    // Population standard deviations.
    residue.*fields.averageDeviation = std::sqrt(squares / n);
    // Without side-chain atoms the division is skipped and the field keeps what it held, which is
    // 0 after setIndexStatistics.
    const int m = indexSideChainCount(residue);
    if (m > 0)
        residue.*fields.sideChainAverageDeviation = std::sqrt(sideChainSquares / m);
}

// Finds the extremes and both averages in one pass over the atoms. A residue without atoms is left
// untouched, so its fields stay at -1 if never computed.
void setIndexStatistics(cChainResidue& residue, double cResidueAtom::*value, const sIndexFields& fields)
{
    const unsigned n = residue.atomCount;
    if (n == 0)
        return;
    // Cleared first because the side-chain fields are written later only when there are side-chain
    // atoms; a residue with none then shows 0, not -1 or a value from an earlier run.
    residue.*fields.max = 0;
    residue.*fields.min = 0;
    residue.*fields.average = 0;
    residue.*fields.averageDeviation = 0;
    residue.*fields.sideChainAverage = 0;
    residue.*fields.sideChainAverageDeviation = 0;

    const double first = residue.atoms[0].*value;
    double maximum = first;
    double minimum = first;
    double sum = first;
    double sideChainSum = 0;
    // Atom 0 has already seeded the extremes and the sum. It needs no side-chain test, since at
    // least the first three positions are backbone.
    for (unsigned i = 1; i < n; ++i) {
        const double v = residue.atoms[i].*value;
        sum += v;
        if (v > maximum)
            maximum = v;
        if (v < minimum)
            minimum = v;
        if (isIndexSideChainAtom(residue, i))
            sideChainSum += v;
    }
    residue.*fields.max = maximum;
    residue.*fields.min = minimum;
    residue.*fields.average = sum / n;
    const int m = indexSideChainCount(residue);
    if (m > 0)
        residue.*fields.sideChainAverage = sideChainSum / m;
}

} // namespace

// Each atom's area is added three times: to the total, to one of polar and non-polar, and to one
// of backbone and side chain. Either pair thus sums to the total, apart from rounding. Starting
// from 0 makes a repeated call safe to overwrite, and a residue without atoms gets 0, not -1.
void cChainResidue::setAsa()
{
    asaTotal = 0;
    asaSideChain = 0;
    asaBackbone = 0;
    asaPolar = 0;
    asaNonPolar = 0;
    for (unsigned i = 0; i < atomCount; ++i) {
        const cResidueAtom& atom = atoms[i];
        asaTotal += atom.asa;
        if (isPolarAtom(atom.atomName))
            asaPolar += atom.asa;
        else
            asaNonPolar += atom.asa;
        if (isBackboneAtom(atom.atomName))
            asaBackbone += atom.asa;
        else
            asaSideChain += atom.asa;
    }
}

namespace {

// A residue's entry in a table by residue name; a variant such as HID or a modified residue such
// as MSE without an entry of its own takes that of its standard residue.
template <typename Table>
typename Table::const_iterator findResidueEntry(const Table& table, const cChainResidue& residue)
{
    // The name as read goes first, so a table that lists a variant itself overrides the entry of
    // the standard residue.
    auto found = table.find(residue.residueName);
    if (found == table.end() && !residue.standardName.empty())
        found = table.find(residue.standardName);
    return found;
}

} // namespace

// Needs the areas from setAsa, since it divides them by the standard ones to get percentages: 50
// against a standard total of 200 gives 25. With no standard kind or no table entry, the relative
// fields keep their earlier values.
void cChainResidue::setRelativeAsa(const tStandardAsaTable& standardAsa)
{
    if (!hasStandardKind())
        return;
    const auto found = findResidueEntry(standardAsa, *this);
    if (found == standardAsa.end())
        return;
    const sAsa& standard = found->second;
    relativeAsaTotal = asaTotal / standard.total * 100;
    relativeAsaBackbone = asaBackbone / standard.backbone * 100;
    // Glycine has no side chain to compare with.
    relativeAsaSideChain = standard.sideChain == 0 ? 0 : asaSideChain / standard.sideChain * 100;
    relativeAsaPolar = asaPolar / standard.polar * 100;
    relativeAsaNonPolar = asaNonPolar / standard.nonPolar * 100;
}

void cChainResidue::setHydrophobicity(const tHydrophobicityTable& hydrophobicities)
{
    // Reset before the early return, so that a second call with another scale cannot leave the old
    // value behind.
    hydrophobicity = -1;
    hasHydrophobicity = false;
    if (!hasStandardKind())
        return;
    const auto found = findResidueEntry(hydrophobicities, *this);
    if (found != hydrophobicities.end()) {
        hydrophobicity = found->second;
        hasHydrophobicity = true;
    }
}

void cChainResidue::setDepthIndex()
{
    if (atomCount == 0)
        return;
    // The order matters: the deviation is measured from the averages stored by this call.
    setIndexStatistics(*this, &cResidueAtom::depthIndex, depthFields);
    setDepthIndexDeviation();
}

void cChainResidue::setDepthIndexDeviation() { setIndexDeviation(*this, &cResidueAtom::depthIndex, depthFields); }

void cChainResidue::setProtrusionIndex()
{
    if (atomCount == 0)
        return;
    setIndexStatistics(*this, &cResidueAtom::protrusionIndex, protrusionFields);
    setProtrusionIndexDeviation();
}

// Works from the stored protrusion averages, so calling it alone after the atoms change would
// measure from outdated means.
void cChainResidue::setProtrusionIndexDeviation()
{
    setIndexDeviation(*this, &cResidueAtom::protrusionIndex, protrusionFields);
}
