// SPDX-License-Identifier: GPL-3.0-or-later
// Buried area between bodies of a complex (a chain, or a side of chosen partners). The area of
// side 1 buried by side 2 is the area of side 1 alone minus its area with only side 2 present,
// each computed by the slice method as on a file holding only those atoms. An atom's slice area
// depends only on its neighbour candidates, so an atom without a candidate of another body has
// the same area in every pair (the chain-alone shortcut of the chain-by-chain areas, applied to
// pairs). Exposed area never grows as neighbours are added, so an atom that loses nothing among
// all bodies loses nothing to any one of them; and a body none of whose expanded spheres meets
// the atom's buries none of it. So each atom near another body is computed once among all bodies
// and alone, and with a partner present only when two or more bodies meet it and it loses area;
// the other atoms of the residues that lose area are computed once, alone.
#include "chain_interfaces.h"

#include "atom_grid.h"
#include "atom_parallel.h"
#include "atom_space_calculations.h"
#include "pdb_peptide.h"
#include "surface_slicing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// The neighbour query of the area computations: every atom within radius_i + radius_j + 4p is a
// candidate, found exactly while every radius stays within this allowance.
constexpr double maximumAtomRadiusA = 2.0;
// Added to the box tests, which only choose which atoms are queried at all.
constexpr double boxMarginA = 0.01;
constexpr unsigned noBody = std::numeric_limits<unsigned>::max();

struct sBox {
    sPoint low { std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
        std::numeric_limits<double>::max() };
    sPoint high { std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::lowest() };
    double largestRadius = 0;
    bool empty = true;

    void add(const cResidueAtom& atom)
    {
        low = { std::min(low.x, atom.x), std::min(low.y, atom.y), std::min(low.z, atom.z) };
        high = { std::max(high.x, atom.x), std::max(high.y, atom.y), std::max(high.z, atom.z) };
        largestRadius = std::max(largestRadius, atom.radius);
        empty = false;
    }

    double distanceTo(double x, double y, double z) const
    {
        auto gap = [](double value, double from, double to) {
            return value < from ? from - value : (value > to ? value - to : 0.0);
        };
        const double dx = gap(x, low.x, high.x);
        const double dy = gap(y, low.y, high.y);
        const double dz = gap(z, low.z, high.z);
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    double distanceTo(const sBox& other) const
    {
        auto gap = [](double from, double to, double otherFrom, double otherTo) {
            return std::max({ 0.0, otherFrom - to, from - otherTo });
        };
        const double dx = gap(low.x, high.x, other.low.x, other.high.x);
        const double dy = gap(low.y, high.y, other.low.y, other.high.y);
        const double dz = gap(low.z, high.z, other.low.z, other.high.z);
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

// An atom's area with one other body present.
struct sPartnerArea {
    unsigned body;
    double asa;
};

// The atoms of the bodies, in structure order, and what is computed for them.
struct sBodyAtoms {
    // Structure index of each body atom; the grid's insertion positions follow this order.
    std::vector<unsigned> structureIndex;
    std::vector<unsigned> body;
    // Position in this list of each structure atom, or noBody.
    std::vector<unsigned> position;
    // The atoms themselves, when the bodies do not hold every structure atom in order.
    std::vector<cResidueAtom> compactCopy;
    // Areas an earlier pass with the same slices left, by structure atom, when every body is one
    // chain: in the whole structure, and with the atom's chain alone. Null otherwise.
    const std::vector<double>* keptWhole = nullptr;
    const std::vector<double>* keptAlone = nullptr;
    const cResidueAtom* atoms = nullptr;
    unsigned count = 0;
    // The area with the atom's own body alone (not a number while not needed), and with each
    // other body whose atoms are among its neighbour candidates.
    std::vector<double> alone;
    std::vector<std::vector<sPartnerArea>> withPartner;
};

sSliceSphere sliceSphereOf(const cResidueAtom& atom)
{
    return { atom.x, atom.y, atom.z, atom.radius, atom.zBottom, atom.zTop };
}

std::string joinedIds(const cPdbPeptide& structure, const std::vector<unsigned>& chains)
{
    std::string text;
    for (const unsigned chain : chains) {
        if (!text.empty())
            text += ',';
        text += structure.chains[chain].chainId;
    }
    return text;
}

// Added to the sum of two expanded radii in the overlap test of the partners; far wider than the
// margin by which the plane loop tells overlapping neighbours from separate ones.
constexpr double overlapMarginA = 1e-3;

// Another body among an atom's neighbour candidates, and whether the expanded sphere of any of
// its atoms overlaps the atom's.
struct sCandidateBody {
    unsigned body;
    bool overlaps;
};

struct sAreaState {
    std::vector<unsigned> candidateIndices;
    std::vector<sSliceSphere> candidates;
    std::vector<sSliceSphere> chosen;
    std::vector<unsigned char> ofOtherBody;
    std::vector<sCandidateBody> others;
    std::vector<unsigned> partners;
    sSliceBuffers buffers;
};

// The atoms that can lose area to another body: with kept areas, those that lose some in the
// whole structure; otherwise those within reach of another body's box.
std::vector<unsigned> atomsToVisit(const sBodyAtoms& bodyAtoms, const std::vector<sBox>& boxes, double probeRadius)
{
    std::vector<unsigned> visited;
    if (bodyAtoms.keptWhole) {
        // Exposed area never grows as neighbours are added: an atom with the same area in the
        // whole structure as alone has that area with any one other chain too.
        for (unsigned m = 0; m < bodyAtoms.count; ++m) {
            const unsigned i = bodyAtoms.structureIndex[m];
            if ((*bodyAtoms.keptWhole)[i] != (*bodyAtoms.keptAlone)[i])
                visited.push_back(m);
        }
        return visited;
    }
    // Bodies whose boxes lie within reach of each other, and the atoms within reach of such a
    // body's box: only they can have candidates of another body.
    const unsigned bodyCount = static_cast<unsigned>(boxes.size());
    const double pairReach = 2 * maximumAtomRadiusA + 4 * probeRadius + boxMarginA;
    std::vector<std::vector<unsigned>> nearbyBodies(bodyCount);
    for (unsigned a = 0; a < bodyCount; ++a) {
        for (unsigned b = 0; b < bodyCount; ++b) {
            if (a != b && !boxes[a].empty && !boxes[b].empty && boxes[a].distanceTo(boxes[b]) <= pairReach)
                nearbyBodies[a].push_back(b);
        }
    }
    for (unsigned m = 0; m < bodyAtoms.count; ++m) {
        const cResidueAtom& atom = bodyAtoms.atoms[m];
        const double reach = atom.radius + maximumAtomRadiusA + 4 * probeRadius + boxMarginA;
        for (const unsigned other : nearbyBodies[bodyAtoms.body[m]]) {
            if (boxes[other].distanceTo(atom.x, atom.y, atom.z) <= reach) {
                visited.push_back(m);
                break;
            }
        }
    }
    return visited;
}

// Areas of the atoms that lose area to another body: alone, and with each body that buries some
// of it present; then, alone, the other atoms of their residues, for the residues' areas. An atom
// keeps an entry only for the bodies it loses area to. False when cancelled.
bool computeAreasNearOtherBodies(const cPdbPeptide& structure, sBodyAtoms& bodyAtoms, const std::vector<sBox>& boxes,
    const sSliceParameters& slicing, const sComputeOptions& options)
{
    const double probeRadius = slicing.probeRadius;
    sPoint maxPoint;
    sPoint minPoint;
    setMinMaxPoints(bodyAtoms.atoms, bodyAtoms.count, &maxPoint, &minPoint);
    const cAtomGrid grid(bodyAtoms.atoms, bodyAtoms.count, maxPoint, minPoint, -1, cAtomGrid::eCopies::spheres,
        effectiveThreadCount(options));

    const bool kept = bodyAtoms.keptWhole != nullptr;
    const std::vector<unsigned> visited = atomsToVisit(bodyAtoms, boxes, probeRadius);
    bodyAtoms.alone.assign(bodyAtoms.count, std::numeric_limits<double>::quiet_NaN());
    bodyAtoms.withPartner.assign(bodyAtoms.count, {});
    forEachAtomBlock<sAreaState>(
        static_cast<unsigned>(visited.size()), options, [&](unsigned begin, unsigned end, sAreaState& state) {
            for (unsigned v = begin; v < end; ++v) {
                const unsigned m = visited[v];
                const cResidueAtom& atom = bodyAtoms.atoms[m];
                const unsigned ownBody = bodyAtoms.body[m];
                const unsigned candidateCount = grid.getNeighbourSpheresByRadius(
                    atom, 2 * probeRadius, maximumAtomRadiusA, state.candidateIndices, state.candidates);
                state.others.clear();
                state.ofOtherBody.resize(candidateCount);
                for (unsigned c = 0; c < candidateCount; ++c) {
                    const unsigned body = bodyAtoms.body[state.candidateIndices[c]];
                    state.ofOtherBody[c] = body != ownBody;
                    if (body == ownBody)
                        continue;
                    auto other = std::find_if(state.others.begin(), state.others.end(),
                        [body](const sCandidateBody& known) { return known.body == body; });
                    if (other == state.others.end())
                        other = state.others.insert(other, { body, false });
                    if (!other->overlaps) {
                        const sSliceSphere& neighbour = state.candidates[c];
                        const double dx = neighbour.x - atom.x;
                        const double dy = neighbour.y - atom.y;
                        const double dz = neighbour.z - atom.z;
                        const double reach = atom.radius + neighbour.radius + 2 * probeRadius + overlapMarginA;
                        other->overlaps = dx * dx + dy * dy + dz * dz <= reach * reach;
                    }
                }
                // A body none of whose expanded spheres overlaps the atom's cuts no arc of its
                // circles in any plane: it buries none of the atom (the plane loop gives its
                // circles zero-length segments at most, which cover nothing).
                state.partners.clear();
                for (const sCandidateBody& other : state.others) {
                    if (other.overlaps)
                        state.partners.push_back(other.body);
                }
                if (state.partners.empty())
                    continue;
                const sSliceSphere sphere = sliceSphereOf(atom);
                // The area among every body and with the atom's own body alone, in one pass.
                double whole = 0;
                double alone = 0;
                if (kept) {
                    const unsigned i = bodyAtoms.structureIndex[m];
                    whole = (*bodyAtoms.keptWhole)[i];
                    alone = (*bodyAtoms.keptAlone)[i];
                } else {
                    int sliceCount = 0;
                    sliceAtomSurfaceAndAlone(sphere, state.candidates.data(), state.ofOtherBody.data(), candidateCount,
                        slicing, state.buffers, sliceCount, whole, alone);
                }
                bodyAtoms.alone[m] = alone;
                // What the atom does not lose among all bodies it loses to none of them.
                if (whole == alone)
                    continue;
                std::vector<sPartnerArea>& areas = bodyAtoms.withPartner[m];
                // With one body that can bury the atom, that pair buries what all bodies do.
                if (state.partners.size() == 1) {
                    areas.push_back({ state.partners[0], whole });
                    continue;
                }
                std::sort(state.partners.begin(), state.partners.end());
                for (const unsigned partner : state.partners) {
                    // Only the atom's own body and this partner: the candidates a query over
                    // those atoms alone would give, in the same order.
                    state.chosen.clear();
                    for (unsigned c = 0; c < candidateCount; ++c) {
                        const unsigned body = bodyAtoms.body[state.candidateIndices[c]];
                        if (body == ownBody || body == partner)
                            state.chosen.push_back(state.candidates[c]);
                    }
                    int sliceCount = 0;
                    double withPartner = 0;
                    sliceAtomSurface(sphere, state.chosen.data(), static_cast<unsigned>(state.chosen.size()), slicing,
                        state.buffers, sliceCount, withPartner);
                    if (withPartner != alone)
                        areas.push_back({ partner, withPartner });
                }
            }
        });
    if (options.isCancelled())
        return false;

    // The rest of every residue with an atom that loses area, alone: atoms no other body can bury
    // and, without kept areas, atoms without candidates of another body.
    std::vector<unsigned> rest;
    for (const cChainResidue& residue : structure.residues) {
        const unsigned first = static_cast<unsigned>(residue.atoms - structure.atoms.data());
        bool loses = false;
        for (unsigned k = 0; k < residue.atomCount && !loses; ++k) {
            const unsigned m = bodyAtoms.position[first + k];
            loses = m != noBody && !bodyAtoms.withPartner[m].empty();
        }
        if (!loses)
            continue;
        for (unsigned k = 0; k < residue.atomCount; ++k) {
            const unsigned m = bodyAtoms.position[first + k];
            if (m == noBody || !std::isnan(bodyAtoms.alone[m]))
                continue;
            if (kept)
                bodyAtoms.alone[m] = (*bodyAtoms.keptAlone)[first + k];
            else
                rest.push_back(m);
        }
    }
    forEachAtomBlock<sAreaState>(
        static_cast<unsigned>(rest.size()), options, [&](unsigned begin, unsigned end, sAreaState& state) {
            for (unsigned r = begin; r < end; ++r) {
                const unsigned m = rest[r];
                const cResidueAtom& atom = bodyAtoms.atoms[m];
                const unsigned ownBody = bodyAtoms.body[m];
                const unsigned candidateCount = grid.getNeighbourSpheresByRadius(
                    atom, 2 * probeRadius, maximumAtomRadiusA, state.candidateIndices, state.candidates);
                // The candidates of the atom's own body, in the order of the query.
                unsigned ownCount = 0;
                for (unsigned c = 0; c < candidateCount; ++c) {
                    state.candidates[ownCount] = state.candidates[c];
                    ownCount += bodyAtoms.body[state.candidateIndices[c]] == ownBody;
                }
                int sliceCount = 0;
                sliceAtomSurface(sliceSphereOf(atom), state.candidates.data(), ownCount, slicing, state.buffers,
                    sliceCount, bodyAtoms.alone[m]);
            }
        });
    return !options.isCancelled();
}

// The plain definition, for radii beyond the query's allowance: every body alone and every pair
// of bodies within reach on atom arrays of their own. False when cancelled.
bool computeAreasBodyByBody(sBodyAtoms& bodyAtoms, const std::vector<sBox>& boxes, const sSliceParameters& slicing,
    const sComputeOptions& options)
{
    const unsigned bodyCount = static_cast<unsigned>(boxes.size());
    std::vector<std::vector<unsigned>> members(bodyCount);
    for (unsigned m = 0; m < bodyAtoms.count; ++m)
        members[bodyAtoms.body[m]].push_back(m);
    auto areasOf = [&](const std::vector<unsigned>& chosen, std::vector<double>& areas) {
        std::vector<cResidueAtom> atoms;
        atoms.reserve(chosen.size());
        for (const unsigned m : chosen)
            atoms.push_back(bodyAtoms.atoms[m]);
        sPoint maxPoint;
        sPoint minPoint;
        setMinMaxPoints(atoms.data(), static_cast<unsigned>(atoms.size()), &maxPoint, &minPoint);
        calculateAtomASA(atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint, slicing, options);
        areas.resize(atoms.size());
        for (std::size_t i = 0; i < atoms.size(); ++i)
            areas[i] = atoms[i].asa;
    };

    bodyAtoms.alone.assign(bodyAtoms.count, 0.0);
    bodyAtoms.withPartner.assign(bodyAtoms.count, {});
    std::vector<double> areas;
    for (unsigned b = 0; b < bodyCount; ++b) {
        if (members[b].empty())
            continue;
        areasOf(members[b], areas);
        for (std::size_t i = 0; i < areas.size(); ++i)
            bodyAtoms.alone[members[b][i]] = areas[i];
    }
    for (unsigned a = 0; a < bodyCount; ++a) {
        for (unsigned b = a + 1; b < bodyCount; ++b) {
            if (options.isCancelled())
                return false;
            if (members[a].empty() || members[b].empty()
                || boxes[a].distanceTo(boxes[b])
                    > boxes[a].largestRadius + boxes[b].largestRadius + 4 * slicing.probeRadius + boxMarginA)
                continue;
            std::vector<unsigned> both = members[a];
            both.insert(both.end(), members[b].begin(), members[b].end());
            std::sort(both.begin(), both.end());
            areasOf(both, areas);
            for (std::size_t i = 0; i < both.size(); ++i) {
                const unsigned m = both[i];
                if (areas[i] != bodyAtoms.alone[m])
                    bodyAtoms.withPartner[m].push_back({ bodyAtoms.body[m] == a ? b : a, areas[i] });
            }
        }
    }
    return !options.isCancelled();
}

// Whether some table entry of each kind joins atom position1 of the first residue to atom
// position2 of the second at this distance, as the residue-pair test of the table reads it.
void addTableKinds(const std::vector<sResidueAtomContact>& entries, const cChainResidue& first, unsigned position1,
    const cChainResidue& second, unsigned position2, double distance, bool kinds[4])
{
    for (const sResidueAtomContact& entry : entries) {
        if (entry.contactType < CT_HYDROPHOBIC || entry.contactType > CT_IONIC || distance > entry.distance)
            continue;
        if (entry.atomIndex1 >= first.atomCount || entry.atomIndex2 >= second.atomCount)
            continue;
        const bool everyAtom = entry.atomName1 == "ALL" && entry.atomName2 == "ALL";
        if (everyAtom
            || (position1 == entry.atomIndex1 && position2 == entry.atomIndex2
                && first.atoms[position1].atomName == entry.atomName1
                && second.atoms[position2].atomName == entry.atomName2))
            kinds[entry.contactType] = true;
    }
}

double largestBondDistance(const tContactMap& table)
{
    double largest = -1;
    for (const auto& [key, entries] : table) {
        for (const sResidueAtomContact& entry : entries) {
            if (entry.contactType >= CT_HYDROPHOBIC && entry.contactType <= CT_IONIC)
                largest = std::max(largest, entry.distance);
        }
    }
    return largest;
}

// The table's entries for each ordered pair of the residue names met, found once rather than for
// every atom pair: entriesOf(first, second) is null when the table has none.
class cResiduePairEntries {
public:
    cResiduePairEntries(const cPdbPeptide& structure, const tContactMap& table)
        : nameOfResidue(structure.residues.size())
    {
        std::unordered_map<std::string_view, unsigned> nameIndex;
        std::vector<std::string_view> names;
        for (std::size_t r = 0; r < structure.residues.size(); ++r) {
            const auto [known, added] = nameIndex.try_emplace(structure.residues[r].residueName, names.size());
            if (added)
                names.push_back(known->first);
            nameOfResidue[r] = known->second;
        }
        nameCount = static_cast<unsigned>(names.size());
        entries.assign(std::size_t(nameCount) * nameCount, nullptr);
        for (unsigned i = 0; i < nameCount; ++i) {
            for (unsigned j = 0; j < nameCount; ++j) {
                const auto found = table.find(std::string(names[i]) + "_" + std::string(names[j]));
                if (found != table.end())
                    entries[std::size_t(i) * nameCount + j] = &found->second;
            }
        }
    }

    const std::vector<sResidueAtomContact>* entriesOf(unsigned firstResidue, unsigned secondResidue) const
    {
        return entries[std::size_t(nameOfResidue[firstResidue]) * nameCount + nameOfResidue[secondResidue]];
    }

private:
    std::vector<unsigned> nameOfResidue;
    unsigned nameCount = 0;
    std::vector<const std::vector<sResidueAtomContact>*> entries;
};

// The body atoms sorted into cubic cells at least as wide as the bond range, so that every atom
// within range of an atom lies in the 27 cells around its own; each cell also records its
// largest body, so that cells holding no later body are passed over.
class cBondCells {
public:
    // The boxes are those of the bodies, which hold every atom.
    cBondCells(const sBodyAtoms& bodyAtoms, const std::vector<sBox>& boxes, double range, unsigned threads)
    {
        sPoint low { std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::max() };
        sPoint high { std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest(),
            std::numeric_limits<double>::lowest() };
        for (const sBox& box : boxes) {
            if (box.empty)
                continue;
            low = { std::min(low.x, box.low.x), std::min(low.y, box.low.y), std::min(low.z, box.low.z) };
            high = { std::max(high.x, box.high.x), std::max(high.y, box.high.y), std::max(high.z, box.high.z) };
        }
        origin = low;
        // Wider cells for sparse atoms, so that the cells stay within a few per atom.
        size = range;
        const double largestCount = 4.0 * bodyAtoms.count + 64;
        auto cellsAlong = [&](double extent) { return std::floor(extent / size) + 1; };
        while (cellsAlong(high.x - low.x) * cellsAlong(high.y - low.y) * cellsAlong(high.z - low.z) > largestCount)
            size *= 2;
        cells[0] = static_cast<std::size_t>(cellsAlong(high.x - low.x));
        cells[1] = static_cast<std::size_t>(cellsAlong(high.y - low.y));
        cells[2] = static_cast<std::size_t>(cellsAlong(high.z - low.z));
        const std::size_t cellCount = cells[0] * cells[1] * cells[2];
        cellStart.assign(cellCount + 1, 0);
        cellOfAtom.resize(bodyAtoms.count);
        forEachPart(bodyAtoms.count, threads, [&](unsigned, std::size_t begin, std::size_t end) {
            for (std::size_t m = begin; m < end; ++m) {
                const cResidueAtom& atom = bodyAtoms.atoms[m];
                cellOfAtom[m] = cellIndex(cellAlong(atom.x, 0), cellAlong(atom.y, 1), cellAlong(atom.z, 2));
            }
        });
        for (unsigned m = 0; m < bodyAtoms.count; ++m)
            ++cellStart[cellOfAtom[m] + 1];
        for (std::size_t c = 0; c < cellCount; ++c)
            cellStart[c + 1] += cellStart[c];
        largestBody.assign(cellCount, 0);
        sorted.resize(bodyAtoms.count);
        std::vector<std::size_t> next(cellStart.begin(), cellStart.end() - 1);
        for (unsigned m = 0; m < bodyAtoms.count; ++m) {
            const std::size_t c = cellOfAtom[m];
            const cResidueAtom& atom = bodyAtoms.atoms[m];
            sorted[next[c]++] = { atom.x, atom.y, atom.z, bodyAtoms.body[m], m };
            largestBody[c] = std::max(largestBody[c], bodyAtoms.body[m]);
        }
    }

    struct sEntry {
        double x;
        double y;
        double z;
        unsigned body;
        unsigned atom;
    };

    // Calls visit(entry) for every atom of a body after ownBody in the 27 cells around atom m.
    template <class Visit> void forLaterBodiesAround(unsigned m, unsigned ownBody, Visit&& visit) const
    {
        const std::size_t c = cellOfAtom[m];
        const std::size_t at[3] = { c / (cells[1] * cells[2]), c / cells[2] % cells[1], c % cells[2] };
        std::size_t first[3];
        std::size_t last[3];
        for (int axis = 0; axis < 3; ++axis) {
            first[axis] = at[axis] == 0 ? 0 : at[axis] - 1;
            last[axis] = std::min(at[axis] + 1, cells[axis] - 1);
        }
        for (std::size_t x = first[0]; x <= last[0]; ++x) {
            for (std::size_t y = first[1]; y <= last[1]; ++y) {
                for (std::size_t z = first[2]; z <= last[2]; ++z) {
                    const std::size_t cell = cellIndex(x, y, z);
                    if (largestBody[cell] <= ownBody)
                        continue;
                    for (std::size_t e = cellStart[cell]; e < cellStart[cell + 1]; ++e) {
                        if (sorted[e].body > ownBody)
                            visit(sorted[e]);
                    }
                }
            }
        }
    }

private:
    std::size_t cellAlong(double value, int axis) const
    {
        const double from = axis == 0 ? origin.x : (axis == 1 ? origin.y : origin.z);
        return std::min(static_cast<std::size_t>((value - from) / size), cells[axis] - 1);
    }
    std::size_t cellIndex(std::size_t x, std::size_t y, std::size_t z) const
    {
        return (x * cells[1] + y) * cells[2] + z;
    }

    sPoint origin;
    double size = 1;
    std::size_t cells[3] = { 1, 1, 1 };
    std::vector<std::size_t> cellStart;
    std::vector<std::size_t> cellOfAtom;
    std::vector<unsigned> largestBody;
    std::vector<sEntry> sorted;
};

struct sBondState {
    // Counts of this block by pair, flushed into the totals after each block.
    std::vector<std::array<unsigned, 3>> counts;
    std::vector<std::size_t> touched;
};

// Atom pairs of the table's ionic, polar and hydrophobic kinds between the two bodies of each
// pair in pairIndex: pairs of atoms within the table's largest distance, at distance d <= range
// and d != 0 as the centre query of the atom grid takes them. The counts are sums of integers,
// the same for every thread count.
void countTableBonds(const cPdbPeptide& structure, const sBodyAtoms& bodyAtoms, const std::vector<sBox>& boxes,
    const std::map<std::pair<unsigned, unsigned>, std::size_t>& pairIndex, const tContactMap& table,
    std::vector<sChainInterface>& pairs, const sComputeOptions& options)
{
    const double range = largestBondDistance(table);
    if (!(range > 0) || pairIndex.empty())
        return;
    const cBondCells cells(bodyAtoms, boxes, range, effectiveThreadCount(options));
    const cResiduePairEntries residueEntries(structure, table);
    const unsigned bodyCount = static_cast<unsigned>(boxes.size());
    // The pair of each two bodies, by later body: pairs.size() where there is none.
    std::vector<std::size_t> pairOfBodies(std::size_t(bodyCount) * bodyCount, pairs.size());
    std::vector<unsigned char> hasLaterPartner(bodyCount, 0);
    for (const auto& [bodies, index] : pairIndex) {
        pairOfBodies[std::size_t(bodies.first) * bodyCount + bodies.second] = index;
        hasLaterPartner[bodies.first] = 1;
    }

    std::vector<std::array<std::atomic<unsigned>, 3>> totals(pairs.size());
    forEachAtomBlock<sBondState>(bodyAtoms.count, options, [&](unsigned begin, unsigned end, sBondState& state) {
        state.counts.resize(pairs.size(), { 0, 0, 0 });
        for (unsigned m = begin; m < end; ++m) {
            const unsigned ownBody = bodyAtoms.body[m];
            if (!hasLaterPartner[ownBody])
                continue;
            const cResidueAtom& atom = bodyAtoms.atoms[m];
            const cResidueAtom& structureAtom = structure.atoms[bodyAtoms.structureIndex[m]];
            const cChainResidue& residue = *structureAtom.residue;
            const unsigned residueIndex = static_cast<unsigned>(&residue - structure.residues.data());
            const unsigned position = static_cast<unsigned>(&structureAtom - residue.atoms);
            const std::size_t* pairOfLater = pairOfBodies.data() + std::size_t(ownBody) * bodyCount;
            cells.forLaterBodiesAround(m, ownBody, [&](const cBondCells::sEntry& other) {
                const std::size_t pair = pairOfLater[other.body];
                if (pair == pairs.size())
                    return;
                const double dx = atom.x - other.x;
                const double dy = atom.y - other.y;
                const double dz = atom.z - other.z;
                const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
                if (!(distance <= range) || distance == 0)
                    return;
                const cResidueAtom& otherAtom = structure.atoms[bodyAtoms.structureIndex[other.atom]];
                const cChainResidue& otherResidue = *otherAtom.residue;
                const auto* entries = residueEntries.entriesOf(
                    residueIndex, static_cast<unsigned>(&otherResidue - structure.residues.data()));
                if (!entries)
                    return;
                bool kinds[4] = { false, false, false, false };
                addTableKinds(*entries, residue, position, otherResidue,
                    static_cast<unsigned>(&otherAtom - otherResidue.atoms), distance, kinds);
                if (!(kinds[CT_HYDROPHOBIC] || kinds[CT_POLAR] || kinds[CT_IONIC]))
                    return;
                std::array<unsigned, 3>& counts = state.counts[pair];
                if (counts == std::array<unsigned, 3> { 0, 0, 0 })
                    state.touched.push_back(pair);
                counts[0] += kinds[CT_HYDROPHOBIC];
                counts[1] += kinds[CT_POLAR];
                counts[2] += kinds[CT_IONIC];
            });
        }
        for (const std::size_t pair : state.touched) {
            for (unsigned kind = 0; kind < 3; ++kind)
                totals[pair][kind].fetch_add(state.counts[pair][kind], std::memory_order_relaxed);
            state.counts[pair] = { 0, 0, 0 };
        }
        state.touched.clear();
    });
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        pairs[p].hydrophobicPairs = totals[p][0].load(std::memory_order_relaxed);
        pairs[p].polarPairs = totals[p][1].load(std::memory_order_relaxed);
        pairs[p].ionicPairs = totals[p][2].load(std::memory_order_relaxed);
    }
}

} // namespace

bool parseInterfacePartners(
    const std::string& text, std::vector<std::string>& side1, std::vector<std::string>& side2, std::string& error)
{
    side1.clear();
    side2.clear();
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos || text.find(':', colon + 1) != std::string::npos) {
        error = "\"" + text + "\" is not two sides SIDE:SIDE, each a comma-separated list of chain ids";
        return false;
    }
    auto readSide = [&](const std::string& part, std::vector<std::string>& side) {
        std::stringstream items(part);
        std::string id;
        while (std::getline(items, id, ',')) {
            const auto first = id.find_first_not_of(" \t");
            if (first == std::string::npos) {
                error = "\"" + text + "\" has an empty chain id";
                return false;
            }
            side.push_back(id.substr(first, id.find_last_not_of(" \t") - first + 1));
        }
        if (side.empty() || (!part.empty() && part.back() == ',')) {
            error = "\"" + text + "\" has an empty side or chain id";
            return false;
        }
        return true;
    };
    if (!readSide(text.substr(0, colon), side1) || !readSide(text.substr(colon + 1), side2))
        return false;
    for (const std::string& id : side1) {
        if (std::find(side2.begin(), side2.end(), id) != side2.end()) {
            error = "chain " + id + " is on both sides of \"" + text + "\"";
            return false;
        }
    }
    return true;
}

std::string interfacePartnersText(const std::vector<std::string>& side1, const std::vector<std::string>& side2)
{
    if (side1.empty() && side2.empty())
        return {};
    auto joined = [](const std::vector<std::string>& side) {
        std::string text;
        for (const std::string& id : side)
            text += (text.empty() ? "" : ",") + id;
        return text;
    };
    return joined(side1) + ":" + joined(side2);
}

sInterfaceSummary findChainInterfaces(const cPdbPeptide& structure, const sInterfaceSettings& settings,
    const tContactMap& contactTable, const sComputeOptions& options)
{
    sInterfaceSummary summary;
    const bool withPartners = !settings.side1.empty() || !settings.side2.empty();

    // The bodies: every chain, or the two sides.
    std::vector<std::vector<unsigned>> bodyChains;
    if (withPartners) {
        if (settings.side1.empty() || settings.side2.empty()) {
            summary.error = "the partners need two sides";
            return summary;
        }
        bodyChains.resize(2);
        const std::vector<std::string>* sides[2] = { &settings.side1, &settings.side2 };
        for (unsigned s = 0; s < 2; ++s) {
            for (const std::string& id : *sides[s]) {
                if (std::find(sides[1 - s]->begin(), sides[1 - s]->end(), id) != sides[1 - s]->end()) {
                    summary.error = "chain " + id + " is on both sides of the partners";
                    return summary;
                }
                bool found = false;
                for (unsigned c = 0; c < structure.chains.size(); ++c) {
                    if (structure.chains[c].chainId == id) {
                        found = true;
                        if (std::find(bodyChains[s].begin(), bodyChains[s].end(), c) == bodyChains[s].end())
                            bodyChains[s].push_back(c);
                    }
                }
                if (!found) {
                    summary.error = "the structure has no chain " + id + " (partners "
                        + interfacePartnersText(settings.side1, settings.side2) + ")";
                    return summary;
                }
            }
            std::sort(bodyChains[s].begin(), bodyChains[s].end());
        }
    } else {
        for (unsigned c = 0; c < structure.chains.size(); ++c)
            bodyChains.push_back({ c });
    }
    const unsigned bodyCount = static_cast<unsigned>(bodyChains.size());
    if (bodyCount < 2)
        return summary;

    // The atoms of the bodies, in structure order.
    sBodyAtoms bodyAtoms;
    std::vector<unsigned> bodyOfStructureAtom(structure.atoms.size(), noBody);
    for (unsigned b = 0; b < bodyCount; ++b) {
        for (const unsigned c : bodyChains[b]) {
            const cProteinChain& chain = structure.chains[c];
            const unsigned first = static_cast<unsigned>(chain.atoms - structure.atoms.data());
            for (unsigned k = 0; k < chain.atomCount; ++k)
                bodyOfStructureAtom[first + k] = b;
        }
    }
    bodyAtoms.position.assign(structure.atoms.size(), noBody);
    bodyAtoms.structureIndex.reserve(structure.atoms.size());
    bodyAtoms.body.reserve(structure.atoms.size());
    for (unsigned i = 0; i < structure.atoms.size(); ++i) {
        if (bodyOfStructureAtom[i] == noBody)
            continue;
        bodyAtoms.position[i] = static_cast<unsigned>(bodyAtoms.structureIndex.size());
        bodyAtoms.structureIndex.push_back(i);
        bodyAtoms.body.push_back(bodyOfStructureAtom[i]);
    }
    bodyAtoms.count = static_cast<unsigned>(bodyAtoms.structureIndex.size());
    if (bodyAtoms.count == structure.atoms.size()) {
        bodyAtoms.atoms = structure.atoms.data();
    } else {
        bodyAtoms.compactCopy.reserve(bodyAtoms.count);
        for (const unsigned i : bodyAtoms.structureIndex)
            bodyAtoms.compactCopy.push_back(structure.atoms[i]);
        bodyAtoms.atoms = bodyAtoms.compactCopy.data();
    }
    std::vector<sBox> boxes(bodyCount);
    for (unsigned m = 0; m < bodyAtoms.count; ++m)
        boxes[bodyAtoms.body[m]].add(bodyAtoms.atoms[m]);
    // An earlier pass (the area change criterion's) leaves every atom's area in the whole
    // structure and with its chain alone: only the atoms that lose area there are visited.
    if (!withPartners && bodyAtoms.count == structure.atoms.size()
        && !structure.keptAtomAreas(settings.slicing, bodyAtoms.keptWhole, bodyAtoms.keptAlone)) {
        bodyAtoms.keptWhole = nullptr;
        bodyAtoms.keptAlone = nullptr;
    }

    const bool computed = chainAreasFollowFromComplex(bodyAtoms.atoms, bodyAtoms.count, effectiveThreadCount(options))
        ? computeAreasNearOtherBodies(structure, bodyAtoms, boxes, settings.slicing, options)
        : computeAreasBodyByBody(bodyAtoms, boxes, settings.slicing, options);
    if (!computed) {
        summary.cancelled = true;
        return summary;
    }

    // Residue by residue, for each body whose atoms some of its atoms see: the area alone and
    // with that body present, summed in atom order as the residue's own area is.
    std::map<std::pair<unsigned, unsigned>, sChainInterface> found;
    std::map<std::pair<unsigned, unsigned>, bool> anyAtomBuried;
    if (withPartners) {
        found[{ 0, 1 }];
        anyAtomBuried[{ 0, 1 }] = true;
    }
    std::vector<unsigned> partners;
    for (unsigned c = 0; c < structure.chains.size(); ++c) {
        const cProteinChain& chain = structure.chains[c];
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            const unsigned first = static_cast<unsigned>(residue.atoms - structure.atoms.data());
            partners.clear();
            for (unsigned a = 0; a < residue.atomCount; ++a) {
                const unsigned m = bodyAtoms.position[first + a];
                if (m == noBody)
                    continue;
                for (const sPartnerArea& area : bodyAtoms.withPartner[m]) {
                    if (std::find(partners.begin(), partners.end(), area.body) == partners.end())
                        partners.push_back(area.body);
                }
            }
            std::sort(partners.begin(), partners.end());
            for (const unsigned partner : partners) {
                double alone = 0;
                double withPartner = 0;
                bool buried = false;
                unsigned ownBody = noBody;
                for (unsigned a = 0; a < residue.atomCount; ++a) {
                    const unsigned m = bodyAtoms.position[first + a];
                    ownBody = bodyAtoms.body[m];
                    double with = bodyAtoms.alone[m];
                    for (const sPartnerArea& area : bodyAtoms.withPartner[m]) {
                        if (area.body == partner)
                            with = area.asa;
                    }
                    buried |= with < bodyAtoms.alone[m];
                    alone += bodyAtoms.alone[m];
                    withPartner += with;
                }
                const std::pair<unsigned, unsigned> bodies { std::min(ownBody, partner), std::max(ownBody, partner) };
                sChainInterface& interface = found[bodies];
                anyAtomBuried[bodies] = anyAtomBuried[bodies] || buried;
                const bool firstSide = ownBody == bodies.first;
                sInterfaceResidue row;
                row.residue = static_cast<unsigned>(&residue - structure.residues.data());
                row.chain = c;
                row.asaAlone = alone;
                row.asaWithPartner = withPartner;
                row.interface = row.deltaAsa() > settings.minimumDelta;
                (firstSide ? interface.bsa1 : interface.bsa2) += row.deltaAsa();
                if (row.deltaAsa() <= 0)
                    continue;
                (firstSide ? interface.interfaceResidues1 : interface.interfaceResidues2) += row.interface;
                (firstSide ? interface.residues1 : interface.residues2).push_back(row);
            }
        }
    }

    std::map<std::pair<unsigned, unsigned>, std::size_t> pairIndex;
    for (auto& [bodies, interface] : found) {
        if (!anyAtomBuried[bodies])
            continue;
        interface.chains1 = bodyChains[bodies.first];
        interface.chains2 = bodyChains[bodies.second];
        interface.side1 = joinedIds(structure, interface.chains1);
        interface.side2 = joinedIds(structure, interface.chains2);
        pairIndex[bodies] = summary.pairs.size();
        summary.pairs.push_back(std::move(interface));
    }

    countTableBonds(structure, bodyAtoms, boxes, pairIndex, contactTable, summary.pairs, options);
    if (options.isCancelled()) {
        summary.pairs.clear();
        summary.cancelled = true;
        return summary;
    }

    // The contact list holds each residue pair in both directions: one of them is counted.
    std::map<std::string, std::set<unsigned>> bodiesOfId;
    for (unsigned b = 0; b < bodyCount; ++b) {
        for (const unsigned c : bodyChains[b])
            bodiesOfId[structure.chains[c].chainId].insert(b);
    }
    for (const cResidueContact& contact : structure.residueContacts) {
        const auto bodies1 = bodiesOfId.find(contact.chainId1);
        const auto bodies2 = bodiesOfId.find(contact.chainId2);
        if (bodies1 == bodiesOfId.end() || bodies2 == bodiesOfId.end())
            continue;
        for (const unsigned a : bodies1->second) {
            for (const unsigned b : bodies2->second) {
                const auto pair = pairIndex.find({ a, b });
                if (a < b && pair != pairIndex.end())
                    ++summary.pairs[pair->second].residueContacts;
            }
        }
    }
    return summary;
}
