// SPDX-License-Identifier: GPL-3.0-or-later
// The interfaces of real complexes against the plain definition: every buried area and every
// residue's drop equal the areas of atom arrays holding only chain i, only j, and i with j; the
// table's atom pairs equal a brute force over all atom pairs of the two sides; the residue
// contacts equal the contact list's pairs between the sides.
#include "../support/gzip_text.h"
#include "atom_space_calculations.h"
#include "chain_interfaces.h"
#include "structure_fixtures.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Compares findChainInterfaces with a slow calculation made independently on structures read from
// entries or built as text. plainResidueAreas copies the atoms of chosen chains, measures them and
// sums per residue; plainPair subtracts the areas with the partner from the areas alone;
// expectSideMatches holds the reported rows against that. Both paths name a residue by its index
// in structure.residues, and both must use the slicing below, or the areas would differ for
// reasons unrelated to the interfaces. The remaining tests cover thread counts, enlarged radii,
// table atom pairs, residue contacts and the handling of partner sides.
const sSliceParameters runSlicing { .probeRadius = 1.4, .sliceThickness = 0.25 };

// Sets the thread count and leaves the other options at their defaults.
sComputeOptions threads(unsigned count)
{
    sComputeOptions options;
    options.threadCount = count;
    return options;
}

// Parses a structure from memory, which lets the generated and the unzipped texts share one path.
// The status check is not fatal, so after a failed load the caller still receives the structure
// and goes on.
std::unique_ptr<cPdbPeptide> loadText(const std::string& text, const tRadiiTable& radii)
{
    std::istringstream input(text);
    auto structure = std::make_unique<cPdbPeptide>();
    std::set<std::string> missing;
    EXPECT_EQ(structure->loadFromStream(input, radii, missing), 0u);
    return structure;
}

std::unique_ptr<cPdbPeptide> loadNamed(const std::string& name, const tRadiiTable& radii = fixtures::bundledRadii())
{
    // The size test comes first because size() - 3 is unsigned and would wrap for a shorter name.
    // For "7cfn.pdb.gz", 11 characters long, the comparison starts at 8 and finds ".gz".
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
        return loadText(gunzippedFile(fixtures::entryPath(name)), radii);
    return fixtures::loadEntry(name, radii);
}

// 1hpv (two chains of 758 atoms) copied onto a lattice of 31 cells, 2 A apart, every copy's
// chains with their own ids: 62 chains that touch their neighbours across the gaps.
std::string tiledLattice()
{
    std::ifstream entry(fixtures::entryPath("1hpv.pdb"));
    std::vector<std::string> records;
    std::string line;
    // Reading stops at the first record that begins with END, which includes ENDMDL, so at most
    // the first model is copied. HETATM records do not begin with ATOM and are left out.
    while (std::getline(entry, line) && line.rfind("END", 0) != 0) {
        if (line.rfind("ATOM", 0) == 0)
            records.push_back(line);
    }
    // The limits start far outside real coordinates, so the first record replaces both on each
    // axis.
    double low[3] = { 1e30, 1e30, 1e30 };
    double high[3] = { -1e30, -1e30, -1e30 };
    for (const std::string& record : records) {
        for (int axis = 0; axis < 3; ++axis) {
            // PDB coordinates are fixed fields of 8 characters: x starts at offset 30, y at 38 and
            // z at 46.
            const double value = std::stod(record.substr(30 + 8 * axis, 8));
            low[axis] = std::min(low[axis], value);
            high[axis] = std::max(high[axis], value);
        }
    }
    // 26 + 26 + 10 = 62 one-character ids, just enough for two chains in each of 31 copies; the
    // last copy, 30, takes entries 60 and 61. More copies would read past the ids.
    static const char ids[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    for (int copy = 0; copy < 31; ++copy) {
        // Splits the copy number into a position on a grid 4 wide and 4 deep. Copy 30 gives 30 % 4
        // = 2, 30 / 4 % 4 = 3 and 30 / 16 = 1, so it sits in the second layer.
        const int cell[3] = { copy % 4, copy / 4 % 4, copy / 16 };
        for (const std::string& record : records) {
            std::string shifted = record;
            for (int axis = 0; axis < 3; ++axis) {
                char field[16];
                // One step along an axis is the extent of the entry plus the 2 A gap. The shifted
                // value has to fit in 8 characters, from -999.999 to 9999.999, because a longer
                // one would push the columns behind it out of place.
                std::snprintf(field, sizeof field, "%8.3f",
                    std::stod(record.substr(30 + 8 * axis, 8)) + cell[axis] * (high[axis] - low[axis] + 2.0));
                shifted.replace(30 + 8 * axis, 8, field);
            }
            // Offset 21 holds the chain id. Chain A takes the even entry and the other chain the
            // odd one, so copy 1 turns A and B into C and D.
            shifted[21] = ids[2 * copy + (record[21] == 'A' ? 0 : 1)];
            text += shifted + "\n";
        }
    }
    return text + "END\n";
}

// 1hpv and, as chain C, a copy of its chain A moved 3000 A along x.
std::string withFarCopy()
{
    std::ifstream entry(fixtures::entryPath("1hpv.pdb"));
    std::string text;
    std::string copy;
    std::string line;
    while (std::getline(entry, line) && line.rfind("END", 0) != 0) {
        if (line.rfind("ATOM", 0) != 0)
            continue;
        // The original record has to be stored before the edits below, which change the same
        // string in place.
        text += line + "\n";
        if (line[21] != 'A')
            continue;
        char field[16];
        // Even with 3000 added the number fits its 8 columns, for example 3012.345, so the rest of
        // the record stays aligned.
        std::snprintf(field, sizeof field, "%8.3f", std::stod(line.substr(30, 8)) + 3000.0);
        line.replace(30, 8, field);
        line[21] = 'C';
        // The moved atoms are collected apart and appended after the loop, which keeps chain C in
        // one run behind the original chains.
        copy += line + "\n";
    }
    return text + copy + "END\n";
}

// The plain definition: the atoms of the chosen chains on an array of their own, computed by
// the plain area pass; each residue's area summed in atom order.
std::map<unsigned, double> plainResidueAreas(const cPdbPeptide& structure, const std::set<unsigned>& chains)
{
    // These are copies, so measuring a subset leaves the areas stored in the structure untouched.
    std::vector<cResidueAtom> atoms;
    // Runs parallel to atoms: entry i names the residue that atom i came from.
    std::vector<unsigned> residueOf;
    for (const unsigned c : chains) {
        const cProteinChain& chain = structure.chains[c];
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            for (unsigned a = 0; a < residue.atomCount; ++a) {
                atoms.push_back(residue.atoms[a]);
                // The pointer difference gives the residue's index in the whole structure, which
                // is unique across chains. It relies on chain.residues pointing into
                // structure.residues.
                residueOf.push_back(static_cast<unsigned>(&residue - structure.residues.data()));
            }
        }
    }
    sPoint maxPoint;
    sPoint minPoint;
    // The bounds come from the gathered atoms alone, not from the whole structure.
    setMinMaxPoints(atoms.data(), static_cast<unsigned>(atoms.size()), &maxPoint, &minPoint);
    // Writes the area of each atom into the copied array, from where the loop below reads it.
    calculateAtomASA(atoms.data(), static_cast<unsigned>(atoms.size()), maxPoint, minPoint, runSlicing, threads(2));
    std::map<unsigned, double> areas;
    // A new map entry starts at 0, so a residue that has atoms but no exposed area is still
    // present with 0. plainPair looks residues up with at() and depends on that.
    for (std::size_t i = 0; i < atoms.size(); ++i)
        areas[residueOf[i]] += atoms[i].asa;
    return areas;
}

// The expected values for one side of a pair. bsa adds the differences of all the side's residues,
// while drops keeps those above zero.
struct sPlainSide {
    double bsa = 0;
    // Residues whose area drops, with their drop.
    std::map<unsigned, double> drops;
};

// The areas of each side alone, computed once for all the pairs it is in.
using tAloneAreas = std::map<std::set<unsigned>, std::map<unsigned, double>>;

// Both directions of a pair of sides from their plain areas alone and together.
std::pair<sPlainSide, sPlainSide> plainPair(
    const cPdbPeptide& structure, const std::set<unsigned>& side1, const std::set<unsigned>& side2, tAloneAreas& known)
{
    // The union contains both sides, so each residue measured alone also has an entry in the
    // combined areas.
    std::set<unsigned> both = side1;
    both.insert(side2.begin(), side2.end());
    const std::map<unsigned, double> together = plainResidueAreas(structure, both);
    auto sideOf = [&](const std::set<unsigned>& side) {
        // The areas alone do not depend on the partner: in a structure of seven chains, one chain
        // can be in six pairs but is measured once. The keys are chain indices, so a cache must
        // not be carried over to another structure.
        if (!known.count(side))
            known[side] = plainResidueAreas(structure, side);
        sPlainSide result;
        for (const auto& [residue, area] : known[side]) {
            // A residue with 50 A^2 alone and 30 A^2 beside the partner has a drop of 20.
            const double drop = area - together.at(residue);
            result.bsa += drop;
            // Unchanged residues must stay out of the map, because its size is compared with the
            // number of reported rows.
            if (drop > 0)
                result.drops[residue] = drop;
        }
        return result;
    };
    return { sideOf(side1), sideOf(side2) };
}

// For tests that look at a single pair: the cache lives for this one call.
std::pair<sPlainSide, sPlainSide> plainPair(
    const cPdbPeptide& structure, const std::set<unsigned>& side1, const std::set<unsigned>& side2)
{
    tAloneAreas known;
    return plainPair(structure, side1, side2, known);
}

// Per residue within 0.01 A^2, as computing the files of the sides alone gives it.
void expectSideMatches(const cPdbPeptide& structure, const std::vector<sInterfaceResidue>& rows,
    const sPlainSide& plain, unsigned interfaceCount, double bsa, double minimumDelta, const std::string& label)
{
    EXPECT_NEAR(bsa, plain.bsa, 0.01) << label;
    // With equal counts and each row found in the map below, the rows and the expected residues
    // are the same set, as long as no residue is listed twice. A fatal check here leaves this
    // helper, not the calling test.
    ASSERT_EQ(rows.size(), plain.drops.size()) << label;
    unsigned interfaces = 0;
    for (const sInterfaceResidue& row : rows) {
        const auto found = plain.drops.find(row.residue);
        ASSERT_NE(found, plain.drops.end()) << label << " residue " << structure.residues[row.residue].residueId;
        EXPECT_NEAR(row.deltaAsa(), found->second, 0.01) << label;
        // The limit is strict, so a drop equal to minimumDelta does not count. The flag is tested
        // against the row's own drop, because the plain value may differ by up to 0.01 and land on
        // the other side of the limit.
        EXPECT_EQ(row.interface, row.deltaAsa() > minimumDelta) << label;
        interfaces += row.interface;
    }
    EXPECT_EQ(interfaceCount, interfaces) << label;
}

// Sorts the indices and merges repeats, so comparing the set's size with the requested chain count
// also reveals a chain listed twice.
std::set<unsigned> chainSet(const std::vector<unsigned>& chains) { return { chains.begin(), chains.end() }; }

// Spares the costly plain calculation for chains that lie too far apart. The distance between two
// boxes is a lower bound on the distance between their atoms, so a pair within reach is not lost.
bool boxesWithinReach(const cProteinChain& a, const cProteinChain& b)
{
    // No atom of b can be a neighbour of an atom of a beyond the radii (at most 2 A each) plus
    // four probe radii.
    const double reach = 4.0 + 4 * runSlicing.probeRadius;
    // The gap on an axis is 0 where the boxes overlap; otherwise one of the two differences is
    // positive. Gaps of 7, 5 and 0 give a distance of about 8.6, inside the reach of 4 + 4 * 1.4 =
    // 9.6.
    const double gaps[3] = { std::max({ 0.0, b.minPoint.x - a.maxPoint.x, a.minPoint.x - b.maxPoint.x }),
        std::max({ 0.0, b.minPoint.y - a.maxPoint.y, a.minPoint.y - b.maxPoint.y }),
        std::max({ 0.0, b.minPoint.z - a.maxPoint.z, a.minPoint.z - b.maxPoint.z }) };
    return std::sqrt(gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2]) <= reach;
}

// Compares the areas with exact equality, not a tolerance: the number of threads or the reuse of
// kept areas may not change even the last digit. Pairs and rows are matched by position, so their
// order has to agree too.
void expectSameSummary(const sInterfaceSummary& a, const sInterfaceSummary& b)
{
    ASSERT_EQ(a.pairs.size(), b.pairs.size());
    for (std::size_t p = 0; p < a.pairs.size(); ++p) {
        EXPECT_EQ(a.pairs[p].side1, b.pairs[p].side1);
        EXPECT_EQ(a.pairs[p].side2, b.pairs[p].side2);
        EXPECT_EQ(a.pairs[p].bsa1, b.pairs[p].bsa1);
        EXPECT_EQ(a.pairs[p].bsa2, b.pairs[p].bsa2);
        // The sizes are fatal checks because the loops below index both summaries with the same r.
        ASSERT_EQ(a.pairs[p].residues1.size(), b.pairs[p].residues1.size());
        ASSERT_EQ(a.pairs[p].residues2.size(), b.pairs[p].residues2.size());
        for (std::size_t r = 0; r < a.pairs[p].residues1.size(); ++r) {
            EXPECT_EQ(a.pairs[p].residues1[r].asaAlone, b.pairs[p].residues1[r].asaAlone);
            EXPECT_EQ(a.pairs[p].residues1[r].asaWithPartner, b.pairs[p].residues1[r].asaWithPartner);
        }
        for (std::size_t r = 0; r < a.pairs[p].residues2.size(); ++r) {
            EXPECT_EQ(a.pairs[p].residues2[r].asaAlone, b.pairs[p].residues2[r].asaAlone);
            EXPECT_EQ(a.pairs[p].residues2[r].asaWithPartner, b.pairs[p].residues2[r].asaWithPartner);
        }
        EXPECT_EQ(a.pairs[p].polarPairs, b.pairs[p].polarPairs);
    }
}

// Reads the contact table that comes with the sources. A status of 0 is expected, and a failed
// check does not stop the calling test.
tContactMap bundledTable()
{
    std::ifstream input(std::string(ZELKON_SOURCE_DIR) + "/data/aa_contacts.txt");
    tContactMap table;
    EXPECT_EQ(createStringContactMap(input, table), 0);
    return table;
}

} // namespace

// Every pair of chains that buries area, and only those, with the plain areas of the pair.
TEST(ChainInterfaces, EveryPairEqualsThePlainAreasOfItsChains)
{
    // An empty name selects the generated lattice instead of an entry.
    struct sCase {
        const char* label;
        std::string name;
        unsigned chainCount;
    };
    const sCase cases[] = {
        { "protease dimer", "1hpv.pdb", 2 },
        { "enterotoxin, seven chains", "1tii.pdb", 7 },
        { "repressor on two DNA strands", "1lcd.pdb", 3 },
        { "receptor, G protein and nanobody", "7cfn.pdb.gz", 5 },
        { "62 chains on a lattice", "", 62 },
    };
    const tContactMap table = bundledTable();
    for (const sCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        auto structure
            = entry.name.empty() ? loadText(tiledLattice(), fixtures::bundledRadii()) : loadNamed(entry.name);
        ASSERT_EQ(structure->chains.size(), entry.chainCount);
        sInterfaceSettings settings;
        settings.slicing = runSlicing;
        // The result on one thread is the reference: it is checked against the plain areas first
        // and then against the runs with other settings.
        const sInterfaceSummary summary = findChainInterfaces(*structure, settings, table, threads(1));
        EXPECT_TRUE(summary.error.empty());
        EXPECT_FALSE(summary.pairs.empty());

        // Indexed by chain numbers with the smaller first, which is how the loops below look pairs
        // up. The pointers refer into summary.pairs, so summary must outlive the map.
        std::map<std::pair<unsigned, unsigned>, const sChainInterface*> reported;
        for (const sChainInterface& pair : summary.pairs) {
            ASSERT_EQ(pair.chains1.size(), 1u);
            ASSERT_EQ(pair.chains2.size(), 1u);
            EXPECT_LT(pair.chains1[0], pair.chains2[0]) << "chain_1 comes first in the file";
            reported[{ pair.chains1[0], pair.chains2[0] }] = &pair;
        }
        // Declared inside the case loop because chain indices mean different chains in the next
        // structure.
        tAloneAreas aloneAreas;
        for (unsigned i = 0; i < structure->chains.size(); ++i) {
            for (unsigned j = i + 1; j < structure->chains.size(); ++j) {
                // The lattice alone has 62 * 61 / 2 = 1891 pairs of chains, and each one measured
                // would need another pass over its combined atoms.
                if (!boxesWithinReach(structure->chains[i], structure->chains[j]))
                    continue;
                const auto [first, second] = plainPair(*structure, { i }, { j }, aloneAreas);
                const auto found = reported.find({ i, j });
                const std::string label = entry.label + std::string(": ") + structure->chains[i].chainId + "-"
                    + structure->chains[j].chainId;
                // A drop on either side is enough to require a reported pair; the pair has to be
                // absent when both sides are unchanged.
                if (first.drops.empty() && second.drops.empty()) {
                    EXPECT_EQ(found, reported.end()) << label << " buries nothing";
                    continue;
                }
                ASSERT_NE(found, reported.end()) << label;
                const sChainInterface& pair = *found->second;
                EXPECT_EQ(pair.side1, structure->chains[i].chainId);
                expectSideMatches(*structure, pair.residues1, first, pair.interfaceResidues1, pair.bsa1,
                    settings.minimumDelta, label + " side 1");
                expectSideMatches(*structure, pair.residues2, second, pair.interfaceResidues2, pair.bsa2,
                    settings.minimumDelta, label + " side 2");
            }
        }
        // Every thread count gives the same numbers, and so do the areas the area change
        // criterion's pass leaves, which spare most of the work.
        expectSameSummary(summary, findChainInterfaces(*structure, settings, table, threads(4)));
        // Keeping has to be switched on before the area pass runs, since that pass is what leaves
        // the areas behind.
        structure->keepAreasAlone(true);
        structure->setAccessibleSurfaceArea(runSlicing, threads(2));
        const std::vector<double>* whole = nullptr;
        const std::vector<double>* alone = nullptr;
        // Confirms that areas for this slicing are really held. Otherwise the comparison below
        // could pass without having used them.
        ASSERT_TRUE(structure->keptAtomAreas(runSlicing, whole, alone));
        expectSameSummary(summary, findChainInterfaces(*structure, settings, table, threads(2)));
    }
}

// Each side of the partners taken as one body, against the plain areas of the two sides.
TEST(ChainInterfaces, PartnersTakeEachSideAsOneBody)
{
    struct sCase {
        const char* name;
        std::vector<std::string> side1;
        std::vector<std::string> side2;
    };
    const sCase cases[] = {
        { "7cfn.pdb.gz", { "N" }, { "A", "B" } }, // nanobody against the G protein it holds
        { "1lcd.pdb", { "A" }, { "B", "C" } }, // repressor against both DNA strands
        { "1tii.pdb", { "D", "E", "F", "G", "H" }, { "A", "C" } }, // B pentamer against A subunit
    };
    for (const sCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto structure = loadNamed(entry.name);
        sInterfaceSettings settings;
        settings.slicing = runSlicing;
        // Rows are still expected for smaller drops, but they do not count as interface: a residue
        // losing 3 A^2 is listed with its flag off.
        settings.minimumDelta = 5.0;
        settings.side1 = entry.side1;
        settings.side2 = entry.side2;
        const sInterfaceSummary summary = findChainInterfaces(*structure, settings, {}, threads(2));
        ASSERT_TRUE(summary.error.empty()) << summary.error;
        // However many chains a side has, the result is one pair: five chains against two give
        // one, not ten.
        ASSERT_EQ(summary.pairs.size(), 1u);
        const sChainInterface& pair = summary.pairs[0];
        // Compares just the leading part of the partners' text, as long as side1, so the separator
        // between the sides is not tested here.
        EXPECT_EQ(pair.side1, interfacePartnersText(entry.side1, entry.side2).substr(0, pair.side1.size()));
        // Rules out a match in which both calculations find next to nothing.
        EXPECT_GT(pair.bsa1, 100.0);
        const std::set<unsigned> side1 = chainSet(pair.chains1);
        const std::set<unsigned> side2 = chainSet(pair.chains2);
        // Together with the check below, shows that no requested chain was dropped or merged with
        // another.
        EXPECT_EQ(side1.size(), entry.side1.size());
        EXPECT_EQ(side2.size(), entry.side2.size());
        const auto [plain1, plain2] = plainPair(*structure, side1, side2);
        expectSideMatches(
            *structure, pair.residues1, plain1, pair.interfaceResidues1, pair.bsa1, settings.minimumDelta, "side 1");
        expectSideMatches(
            *structure, pair.residues2, plain2, pair.interfaceResidues2, pair.bsa2, settings.minimumDelta, "side 2");
    }
}

// The radius check of a large structure runs in parts; one atom beyond the allowance anywhere,
// at a part's edge too, decides it on any number of threads.
TEST(ChainInterfaces, RadiusCheckFindsOneLargeRadiusOnAnyThreadCount)
{
    constexpr unsigned count = 100000;
    std::vector<cResidueAtom> atoms(count);
    for (cResidueAtom& atom : atoms)
        atom.radius = 1.5;
    // The loop variable hides the threads() helper; this function takes a plain number.
    for (unsigned threads : { 1u, 3u, 8u })
        EXPECT_TRUE(chainAreasFollowFromComplex(atoms.data(), count, threads)) << threads << " threads";
    // The positions are 0, 33332, 33333, 50000 and 99999. With equal parts, three threads would
    // meet between 33332 and 33333, and eight parts of 12500 would have an edge at 50000.
    for (unsigned large : { 0u, count / 3 - 1, count / 3, count / 2, count - 1 }) {
        atoms[large].radius = 2.4;
        for (unsigned threads : { 1u, 3u, 8u })
            EXPECT_FALSE(chainAreasFollowFromComplex(atoms.data(), count, threads))
                << "atom " << large << ", " << threads << " threads";
        // Restores the atom so that the next round again has a single large radius.
        atoms[large].radius = 1.5;
    }
}

// Radii beyond the neighbour query's allowance take the body-by-body path, with the same result.
TEST(ChainInterfaces, LargeRadiiGiveThePlainAreasToo)
{
    // A copy of its own, so the enlarged radii do not reach other tests.
    tRadiiTable radii = fixtures::bundledRadii();
    for (const char* key : { "ARG_NH1", "ARG_NH2", "ASP_OD1", "ASP_OD2", "ILE_CD1", "LEU_CD1" })
        radii[key] = 2.4;
    auto structure = fixtures::loadEntry("1hpv.pdb", radii);
    // Makes sure the enlarged radii occur in this entry; without them the test would run the
    // ordinary path and prove nothing about the other one.
    ASSERT_FALSE(chainAreasFollowFromComplex(structure->atoms.data(), static_cast<unsigned>(structure->atoms.size())));
    sInterfaceSettings settings;
    settings.slicing = runSlicing;
    const sInterfaceSummary summary = findChainInterfaces(*structure, settings, {});
    ASSERT_EQ(summary.pairs.size(), 1u);
    const sChainInterface& pair = summary.pairs[0];
    const auto [plain1, plain2] = plainPair(*structure, { 0 }, { 1 });
    expectSideMatches(
        *structure, pair.residues1, plain1, pair.interfaceResidues1, pair.bsa1, settings.minimumDelta, "A");
    expectSideMatches(
        *structure, pair.residues2, plain2, pair.interfaceResidues2, pair.bsa2, settings.minimumDelta, "B");
}

// Ionic, polar and hydrophobic atom pairs against every atom pair of the two sides, tested with
// the table as the residue-pair test reads it.
TEST(ChainInterfaces, TableAtomPairsEqualABruteForce)
{
    const tContactMap table = bundledTable();
    // "far": 1hpv with a copy of chain A 3000 A away, a sparse box whose bond search needs cells
    // far wider than the bond range.
    for (const char* name : { "1hpv.pdb", "1tii.pdb", "7cfn.pdb.gz", "far" }) {
        SCOPED_TRACE(name);
        auto structure
            = std::string(name) == "far" ? loadText(withFarCopy(), fixtures::bundledRadii()) : loadNamed(name);
        sInterfaceSettings settings;
        settings.slicing = runSlicing;
        const sInterfaceSummary summary = findChainInterfaces(*structure, settings, table, threads(3));
        unsigned anyBonds = 0;
        for (const sChainInterface& pair : summary.pairs) {
            // Indexed by contact type, so the types in the table must have values below 4. Types
            // outside the hydrophobic to ionic range add 0.
            unsigned counts[4] = { 0, 0, 0, 0 };
            for (const unsigned c1 : pair.chains1) {
                for (const unsigned c2 : pair.chains2) {
                    const cProteinChain& chain1 = structure->chains[c1];
                    const cProteinChain& chain2 = structure->chains[c2];
                    for (unsigned r1 = 0; r1 < chain1.residueCount; ++r1) {
                        for (unsigned r2 = 0; r2 < chain2.residueCount; ++r2) {
                            const cChainResidue& residue1 = chain1.residues[r1];
                            const cChainResidue& residue2 = chain2.residues[r2];
                            // The key is ordered, with the residue from side 1 first: arginine
                            // against aspartate is looked up as "ARG_ASP", not "ASP_ARG".
                            const auto entries = table.find(residue1.residueName + "_" + residue2.residueName);
                            if (entries == table.end())
                                continue;
                            for (unsigned a = 0; a < residue1.atomCount; ++a) {
                                for (unsigned b = 0; b < residue2.atomCount; ++b) {
                                    const cResidueAtom& atom1 = residue1.atoms[a];
                                    const cResidueAtom& atom2 = residue2.atoms[b];
                                    const double distance = std::sqrt(std::pow(atom1.x - atom2.x, 2)
                                        + std::pow(atom1.y - atom2.y, 2) + std::pow(atom1.z - atom2.z, 2));
                                    // A set, because several entries can match the same two atoms.
                                    // Two matching ionic entries count as one ionic pair, while an
                                    // ionic and a polar entry count once under each type.
                                    std::set<eContactType> kinds;
                                    for (const sResidueAtomContact& entry : entries->second) {
                                        // An entry whose index lies beyond a residue's atoms is
                                        // skipped, as can happen when the file lacks atoms; this
                                        // holds for "ALL" entries too. A distance equal to the
                                        // entry's limit still counts.
                                        if (entry.atomIndex1 >= residue1.atomCount
                                            || entry.atomIndex2 >= residue2.atomCount || distance > entry.distance)
                                            continue;
                                        // Such an entry accepts whichever atoms lie within its
                                        // distance. Other entries need both index and name to
                                        // agree, so an atom that moved into the index of a missing
                                        // one does not match.
                                        const bool everyAtom = entry.atomName1 == "ALL" && entry.atomName2 == "ALL";
                                        if (everyAtom
                                            || (a == entry.atomIndex1 && b == entry.atomIndex2
                                                && atom1.atomName == entry.atomName1
                                                && atom2.atomName == entry.atomName2))
                                            kinds.insert(entry.contactType);
                                    }
                                    for (const eContactType kind : kinds)
                                        counts[kind] += kind >= CT_HYDROPHOBIC && kind <= CT_IONIC;
                                }
                            }
                        }
                    }
                }
            }
            const std::string label = pair.side1 + "-" + pair.side2;
            EXPECT_EQ(pair.hydrophobicPairs, counts[CT_HYDROPHOBIC]) << label;
            EXPECT_EQ(pair.polarPairs, counts[CT_POLAR]) << label;
            EXPECT_EQ(pair.ionicPairs, counts[CT_IONIC]) << label;
            anyBonds += pair.ionicPairs + pair.polarPairs;
        }
        // Equal counts would say little if they were all zero, so each structure must show at
        // least one ionic or polar pair.
        EXPECT_GT(anyBonds, 0u);
    }
}

// The residue contacts of a pair are the contact list's residue pairs with one residue on each
// side, each counted once, whatever the criterion found.
TEST(ChainInterfaces, ResidueContactsCountTheContactListBetweenTheSides)
{
    auto structure = fixtures::loadEntry("1tii.pdb");
    // The contacts have to be resolved before the interfaces are searched, and with the same 4.5 A
    // that the count below uses.
    structure->resolveThresholdContacts(4.5);
    sInterfaceSettings settings;
    settings.slicing = runSlicing;
    const sInterfaceSummary summary = findChainInterfaces(*structure, settings, {});
    unsigned total = 0;
    for (const sChainInterface& pair : summary.pairs) {
        // No partners are set, so each side is a single chain and its first index is enough.
        const cProteinChain& chain1 = structure->chains[pair.chains1[0]];
        const cProteinChain& chain2 = structure->chains[pair.chains2[0]];
        unsigned expected = 0;
        for (unsigned r = 0; r < chain1.residueCount; ++r) {
            for (unsigned s = 0; s < chain2.residueCount; ++s) {
                const cChainResidue& first = chain1.residues[r];
                const cChainResidue& second = chain2.residues[s];
                // Follows the contact list's conditions: both residues have a defined type and
                // more than one atom. The result of the test adds 1 or 0.
                expected += first.residueType != RT_UNDEFINED && second.residueType != RT_UNDEFINED
                    && first.atomCount > 1 && second.atomCount > 1 && first.isWithinRange(second, 4.5);
            }
        }
        EXPECT_EQ(pair.residueContacts, expected) << pair.side1 << "-" << pair.side2;
        total += expected;
    }
    // The list holds a contact once from each of its residues, so 3 contacts make 6 entries.
    // Equality also leaves no room for contacts inside a chain or between chains that have no
    // reported pair.
    EXPECT_EQ(2 * total, structure->residueContacts.size());
}

// Bad partners give a reason and no table; one chain gives no pair and no error.
TEST(ChainInterfaces, BadPartnersAreNamed)
{
    struct sCase {
        const char* label;
        std::vector<std::string> side1;
        std::vector<std::string> side2;
        const char* reason;
    };
    const sCase cases[] = {
        { "a chain the file lacks", { "A" }, { "Q" }, "no chain Q" },
        { "a chain on both sides", { "A", "B" }, { "B" }, "chain B is on both sides" },
        { "one side only", { "A" }, {}, "two sides" },
    };
    auto structure = fixtures::loadEntry("1hpv.pdb");
    for (const sCase& entry : cases) {
        sInterfaceSettings settings;
        settings.side1 = entry.side1;
        settings.side2 = entry.side2;
        const sInterfaceSummary summary = findChainInterfaces(*structure, settings, {});
        EXPECT_TRUE(summary.pairs.empty()) << entry.label;
        // Searches for the reason as a part of the message, so the wording around it may change.
        // An empty message fails.
        EXPECT_NE(summary.error.find(entry.reason), std::string::npos) << entry.label << ": " << summary.error;
    }
    // With a single chain there is nothing to compare, which must remain distinct from a request
    // that cannot be met.
    auto single = fixtures::loadEntry("1ubq.pdb");
    const sInterfaceSummary alone = findChainInterfaces(*single, {}, {});
    EXPECT_TRUE(alone.pairs.empty());
    EXPECT_TRUE(alone.error.empty());
}

// A valid text has one colon, at least one id on each side, no empty id and no chain on both
// sides. Spaces around ids are dropped, so " H , L : A " reads like "H,L:A".
TEST(ChainInterfaces, PartnersTextIsReadAsTwoSides)
{
    struct sCase {
        const char* text;
        bool valid;
        std::vector<std::string> side1;
        std::vector<std::string> side2;
    };
    const sCase cases[] = {
        { "H,L:A", true, { "H", "L" }, { "A" } },
        { " H , L : A ", true, { "H", "L" }, { "A" } },
        { "AB:C", true, { "AB" }, { "C" } }, // mmCIF ids have several characters
        { "H,L", false, {}, {} },
        { "H:L:A", false, {}, {} },
        { ":A", false, {}, {} },
        { "H,:A", false, {}, {} },
        { "H,L:", false, {}, {} },
        { "A,B:B", false, {}, {} },
    };
    for (const sCase& entry : cases) {
        // Fresh for each case, so ids from an earlier text cannot show up in a later one.
        std::vector<std::string> side1;
        std::vector<std::string> side2;
        std::string error;
        EXPECT_EQ(parseInterfacePartners(entry.text, side1, side2, error), entry.valid) << entry.text;
        if (entry.valid) {
            EXPECT_EQ(side1, entry.side1) << entry.text;
            EXPECT_EQ(side2, entry.side2) << entry.text;
        } else {
            // After a refusal the test asks for a message and makes no demand on what the two
            // lists hold.
            EXPECT_FALSE(error.empty()) << entry.text;
        }
    }
}
