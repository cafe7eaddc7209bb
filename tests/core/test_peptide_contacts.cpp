// SPDX-License-Identifier: GPL-3.0-or-later
#include "../support/peptide_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <tuple>

namespace {

using tPairKey = std::tuple<std::string, std::string, std::string, std::string>;

std::vector<tPairKey> contactKeys(const cPdbPeptide& peptide)
{
    std::vector<tPairKey> keys;
    for (const cResidueContact& contact : peptide.residueContacts)
        keys.emplace_back(contact.chainId1, contact.residueId1, contact.chainId2, contact.residueId2);
    return keys;
}

// "chain:id" of every binding residue, in chain and window order.
std::vector<std::string> bindingResidues(const cPdbPeptide& peptide)
{
    std::vector<std::string> binding;
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            if (chain.residues[k].bindingStatus)
                binding.push_back(chain.chainId + ":" + chain.residues[k].residueId);
        }
    }
    return binding;
}

tContactMap fixtureTable()
{
    std::istringstream input("title\n"
                             "ALA   1  CA   GLY   1  CA    4.50  2\n"
                             "LEU   0  ALL  TRP   0  ALL   5.00  1\n");
    tContactMap table;
    EXPECT_EQ(createStringContactMap(input, table), 0);
    return table;
}

} // namespace

TEST(PeptideContacts, MaximumDistanceMirroredAndSorted)
{
    auto peptide = threeChainFixture();
    peptide->resolveThresholdContacts(4.5);
    const std::vector<tPairKey> expected = {
        { "A", "52", "B", "17" },
        { "A", "52A", "B", "18" },
        { "A", "9", "C", "1" },
        { "A", "52", "C", "-1" },
        { "B", "17", "A", "52" },
        { "B", "18", "A", "52A" },
        { "C", "-1", "A", "52" },
        { "C", "1", "A", "9" },
    };
    // Sorted by first chain, then second chain, then residue numbers: A-B before A-C.
    EXPECT_EQ(contactKeys(*peptide), expected);
    for (const cResidueContact& contact : peptide->residueContacts) {
        EXPECT_EQ(contact.interactionCriterion, IC_MAXIMUM_DISTANCE);
        EXPECT_TRUE(contact.contactTypes.empty());
    }
    EXPECT_EQ(peptide->residueContacts[0].residueName1, "ALA");
    EXPECT_EQ(peptide->residueContacts[0].residueName2, "GLY");
    EXPECT_EQ(bindingResidues(*peptide),
        (std::vector<std::string> { "A:9", "A:52", "A:52A", "B:17", "B:18", "C:-1", "C:1" }));
}

TEST(PeptideContacts, PrismAddsTheRadii)
{
    auto peptide = threeChainFixture();
    // 1.8 + 1.8 + 0.5 = 4.1 A: the pair at 4.3 A drops out.
    peptide->resolvePRISMContacts(0.5);
    const std::vector<tPairKey> expected = {
        { "A", "52", "B", "17" },
        { "A", "9", "C", "1" },
        { "A", "52", "C", "-1" },
        { "B", "17", "A", "52" },
        { "C", "-1", "A", "52" },
        { "C", "1", "A", "9" },
    };
    EXPECT_EQ(contactKeys(*peptide), expected);
    EXPECT_EQ(peptide->residueContacts[0].interactionCriterion, IC_PRISM);
}

TEST(PeptideContacts, MerixCollectsTableAndVanDerWaalsTypes)
{
    auto peptide = threeChainFixture();
    const tContactMap table = fixtureTable();
    peptide->resolveOskelNYMContacts(1.125, 6.0, table);
    ASSERT_EQ(peptide->residueContacts.size(), 8u);
    using tTypes = std::set<eContactType>;
    const std::vector<tTypes> expected = {
        { CT_POLAR, CT_VAN_DER_WAALS },
        { CT_VAN_DER_WAALS },
        { CT_HYDROPHOBIC, CT_VAN_DER_WAALS },
        { CT_VAN_DER_WAALS },
        { CT_POLAR, CT_VAN_DER_WAALS },
        { CT_VAN_DER_WAALS },
        { CT_VAN_DER_WAALS },
        { CT_HYDROPHOBIC, CT_VAN_DER_WAALS },
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(peptide->residueContacts[i].contactTypes, expected[i]) << i;
        EXPECT_EQ(peptide->residueContacts[i].interactionCriterion, IC_MERIX);
    }
}

TEST(PeptideContacts, MerixTableAloneAndMirroredLookup)
{
    // GLY in the earlier chain meets ALA: the ALA_GLY line serves through its mirror. At 4.4 A
    // the atoms are beyond 1.0 + 1.0 + 1.125, so only the table's type is carried.
    auto peptide = buildPeptide("2FIX",
        {
            { "A", "1", "GLY", { { "N", 0, 0, 0, 1.0 }, { "CA", 0, 0, 1.5, 1.0 } } },
            { "B", "2", "ALA", { { "N", 4.4, 0, 0, 1.0 }, { "CA", 4.4, 0, 1.5, 1.0 } } },
        });
    peptide->resolveOskelNYMContacts(1.125, 6.0, fixtureTable());
    ASSERT_EQ(peptide->residueContacts.size(), 2u);
    EXPECT_EQ(peptide->residueContacts[0].contactTypes, (std::set<eContactType> { CT_POLAR }));
    EXPECT_EQ(peptide->residueContacts[0].chainId1, "A");

    // Neither table nor radii: no contact.
    auto apart = buildPeptide("3FIX",
        {
            { "A", "1", "SER", { { "N", 0, 0, 0, 1.0 }, { "CA", 0, 0, 1.5, 1.0 } } },
            { "B", "2", "SER", { { "N", 4.4, 0, 0, 1.0 }, { "CA", 4.4, 0, 1.5, 1.0 } } },
        });
    apart->resolveOskelNYMContacts(1.125, 6.0, fixtureTable());
    EXPECT_TRUE(apart->residueContacts.empty());

    // A table of the title line only: van der Waals contacts alone remain.
    auto fixture = threeChainFixture();
    fixture->resolveOskelNYMContacts(1.125, 6.0, tContactMap());
    ASSERT_EQ(fixture->residueContacts.size(), 8u);
    for (const cResidueContact& contact : fixture->residueContacts)
        EXPECT_EQ(contact.contactTypes, (std::set<eContactType> { CT_VAN_DER_WAALS }));
}

TEST(PeptideContacts, DistanceBoundaries)
{
    struct sCase {
        const char* name;
        double separation;
        bool inContact;
    };
    const sCase cases[] = {
        { "exactly the threshold", 4.0, true },
        { "just beyond", 4.0 + 1e-9, false },
        { "identical positions do not count", 0.0, false },
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        // The representative atoms sit 10 A apart whatever the separation of the N atoms.
        auto peptide = buildPeptide("4FIX",
            {
                { "A", "1", "ALA", { { "N", 0, 0, 0 }, { "CA", -5, 0, 0 } } },
                { "B", "1", "ALA", { { "N", row.separation, 0, 0 }, { "CA", 5, 0, 0 } } },
            });
        peptide->resolveThresholdContacts(4.0);
        EXPECT_EQ(peptide->residueContacts.size(), row.inContact ? 2u : 0u);
        EXPECT_EQ(peptide->residues[0].bindingStatus, row.inContact);
        EXPECT_EQ(peptide->residues[1].bindingStatus, row.inContact);
    }
}

TEST(PeptideContacts, RepresentativesBeyondTheMarginAreTestedWithinTheirReach)
{
    // The alpha carbons lie 2 * reach + separation apart, against a margin of 4 + 15 A: pairs
    // beyond it are still compared when their atoms can reach each other.
    const struct {
        double reach;
        double separation;
        bool inContact;
    } cases[] = { { 7.5, 4.0, true }, { 8.0, 4.0, true }, { 12.0, 4.0, true }, { 12.0, 4.01, false } };
    for (const auto& row : cases) {
        SCOPED_TRACE(2 * row.reach + row.separation);
        auto peptide = buildPeptide("5FIX",
            {
                { "A", "1", "LYS", { { "N", 0, 0, 0 }, { "CA", -row.reach, 0, 0 } } },
                { "B", "1", "LYS", { { "N", row.separation, 0, 0 }, { "CA", row.separation + row.reach, 0, 0 } } },
            });
        peptide->resolveThresholdContacts(4.0);
        EXPECT_EQ(peptide->residueContacts.size(), row.inContact ? 2u : 0u);
    }
}

TEST(PeptideContacts, NothingForOneChainOrAnotherCriterion)
{
    auto single
        = buildPeptide("6FIX", { stackedResidue("A", "1", "ALA", 0, 0), stackedResidue("A", "2", "ALA", 1, 0) });
    single->resolveThresholdContacts(4.5);
    EXPECT_TRUE(single->residueContacts.empty());
    EXPECT_TRUE(bindingResidues(*single).empty());

    for (const eInteractionCriterion criterion : { IC_UNDEFINED, IC_HALVIK, static_cast<eInteractionCriterion>(9) }) {
        auto peptide = threeChainFixture();
        peptide->resolveContacts(criterion, 4.5, 1.125, nullptr);
        EXPECT_TRUE(peptide->residueContacts.empty()) << criterion;
        EXPECT_TRUE(bindingResidues(*peptide).empty()) << criterion;
    }
}

TEST(PeptideContacts, NeighbourBufferGrowsPastAThousand)
{
    // 1200 residues of chain B within reach of the one residue of chain A.
    std::vector<sFixtureResidue> layout = { stackedResidue("A", "1", "ALA", 0, 0) };
    for (int k = 0; k < 1200; ++k)
        layout.push_back(stackedResidue("B", std::to_string(k + 1), "GLY", 3.0 + (k % 40), (k / 40) * 1.0));
    auto peptide = buildPeptide("7FIX", layout);
    peptide->resolveThresholdContacts(60.0);
    EXPECT_EQ(peptide->residueContacts.size(), 2400u);
}

TEST(PeptideContacts, CancelStopsTheScan)
{
    auto peptide = threeChainFixture();
    sComputeOptions options;
    options.cancelRequested = [] { return true; };
    peptide->resolveThresholdContacts(4.5, options);
    EXPECT_TRUE(peptide->residueContacts.empty());
}

namespace {

std::unique_ptr<cPdbPeptide> loadEntry(const std::string& name)
{
    std::ifstream input(std::string(ZELKON_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    auto peptide = std::make_unique<cPdbPeptide>();
    std::set<std::string> radiiNotFound;
    EXPECT_EQ(peptide->loadFromStream(input, {}, radiiNotFound), 0u) << name;
    // Radii by element, enough for the radius criterion to differ from the plain distance.
    for (cResidueAtom& atom : peptide->atoms) {
        switch (atom.atomName.empty() ? 'C' : atom.atomName[0]) {
        case 'N':
            atom.radius = 1.55;
            break;
        case 'O':
            atom.radius = 1.52;
            break;
        case 'S':
            atom.radius = 1.8;
            break;
        default:
            atom.radius = 1.7;
            break;
        }
    }
    return peptide;
}

// Every inter-chain residue pair with some atom pair at 0 < d <= reach(a, b), among residues
// of known kind with at least two atoms: the answer without grids or representative atoms.
template <typename tReach> std::set<tPairKey> bruteForcePairs(const cPdbPeptide& peptide, tReach reach)
{
    std::set<tPairKey> pairs;
    for (std::size_t i = 0; i < peptide.chains.size(); ++i) {
        for (std::size_t j = 0; j < peptide.chains.size(); ++j) {
            if (i == j)
                continue;
            const cProteinChain& first = peptide.chains[i];
            const cProteinChain& second = peptide.chains[j];
            for (unsigned r = 0; r < first.residueCount; ++r) {
                const cChainResidue& a = first.residues[r];
                if (a.atomCount < 2 || a.residueType == RT_UNDEFINED)
                    continue;
                for (unsigned s = 0; s < second.residueCount; ++s) {
                    const cChainResidue& b = second.residues[s];
                    if (b.atomCount < 2 || b.residueType == RT_UNDEFINED)
                        continue;
                    bool touching = false;
                    for (unsigned p = 0; p < a.atomCount && !touching; ++p) {
                        for (unsigned q = 0; q < b.atomCount && !touching; ++q) {
                            const cResidueAtom& x = a.atoms[p];
                            const cResidueAtom& y = b.atoms[q];
                            const double d = std::sqrt(
                                (x.x - y.x) * (x.x - y.x) + (x.y - y.y) * (x.y - y.y) + (x.z - y.z) * (x.z - y.z));
                            touching = d > 0 && d <= reach(x, y);
                        }
                    }
                    if (touching)
                        pairs.emplace(first.chainId, a.residueId, second.chainId, b.residueId);
                }
            }
        }
    }
    return pairs;
}

} // namespace

// 1hpv (HIV-1 protease dimer with an inhibitor), 1tii (nine chains) and 1lcd (lac repressor
// headpiece on a DNA half-operator, current nucleotide names): the grid and the representative
// atoms must not lose a single pair the exhaustive search finds. In 1lcd the representatives of
// paired nucleotides (OP1) lie about 20 A apart while their bases touch.
TEST(PeptideContacts, RealEntriesAgreeWithBruteForce)
{
    for (const char* entry : { "1hpv.pdb", "1tii.pdb", "1lcd.pdb" }) {
        SCOPED_TRACE(entry);
        auto distance = loadEntry(entry);
        distance->resolveThresholdContacts(4.5);
        const std::vector<tPairKey> found = contactKeys(*distance);
        const std::set<tPairKey> foundSet(found.begin(), found.end());
        EXPECT_EQ(found.size(), foundSet.size());
        const std::set<tPairKey> expected
            = bruteForcePairs(*distance, [](const cResidueAtom&, const cResidueAtom&) { return 4.5; });
        EXPECT_GT(expected.size(), 50u);
        EXPECT_EQ(foundSet, expected);
        EXPECT_TRUE(std::is_sorted(distance->residueContacts.begin(), distance->residueContacts.end()));

        auto prism = loadEntry(entry);
        prism->resolvePRISMContacts(0.5);
        const std::vector<tPairKey> prismFound = contactKeys(*prism);
        const std::set<tPairKey> prismExpected = bruteForcePairs(
            *prism, [](const cResidueAtom& a, const cResidueAtom& b) { return a.radius + b.radius + 2 * (0.5 * 0.5); });
        EXPECT_EQ(std::set<tPairKey>(prismFound.begin(), prismFound.end()), prismExpected);
    }
}

TEST(PeptideContacts, HalvikOnARealComplex)
{
    const double probeRadius = 1.4;
    // A coarse slice keeps the test quick; the criterion only compares areas computed alike.
    const double zSlice = 0.5;
    auto reference = loadEntry("1hpv.pdb");
    reference->setAccessibleSurfaceArea({ .probeRadius = probeRadius, .sliceThickness = zSlice });
    // The change of every residue, from the chains computed alone on an independent copy.
    cPdbPeptide unbound(*reference);
    std::vector<double> change(reference->residues.size(), 0);
    for (std::size_t c = 0; c < unbound.chains.size(); ++c) {
        unbound.chains[c].setAccessibleSurfaceArea({ .probeRadius = probeRadius, .sliceThickness = zSlice });
        for (unsigned k = 0; k < unbound.chains[c].residueCount; ++k) {
            const std::size_t index = reference->chains[c].residues + k - reference->residues.data();
            change[index]
                = std::fabs(unbound.chains[c].residues[k].asaTotal - reference->chains[c].residues[k].asaTotal);
        }
    }
    // The residue that is most buried on binding, and a threshold exactly at its change.
    std::size_t mostBuried = 0;
    for (std::size_t k = 0; k < change.size(); ++k) {
        if (reference->residues[k].residueType != RT_UNDEFINED && change[k] > change[mostBuried])
            mostBuried = k;
    }
    ASSERT_GT(change[mostBuried], 10.0);

    for (const double deltaAsa : { change[mostBuried], std::nextafter(change[mostBuried], 0.0), 5.0 }) {
        auto peptide = loadEntry("1hpv.pdb");
        peptide->setAccessibleSurfaceArea({ .probeRadius = probeRadius, .sliceThickness = zSlice });
        peptide->resolveHalvikContacts(deltaAsa, { .probeRadius = probeRadius, .sliceThickness = zSlice });
        EXPECT_TRUE(peptide->residueContacts.empty());
        for (std::size_t k = 0; k < peptide->residues.size(); ++k) {
            const cChainResidue& residue = peptide->residues[k];
            const bool expected = residue.residueType != RT_UNDEFINED && change[k] > deltaAsa;
            EXPECT_EQ(residue.bindingStatus, expected) << residue.residueName << residue.residueId;
            // The complex keeps its own areas.
            EXPECT_EQ(residue.asaTotal, reference->residues[k].asaTotal);
        }
        if (deltaAsa == 5.0) {
            // Both sides of the interface are marked, each by its own change.
            std::set<std::string> sides;
            for (const cProteinChain& chain : peptide->chains) {
                for (unsigned k = 0; k < chain.residueCount; ++k) {
                    if (chain.residues[k].bindingStatus)
                        sides.insert(chain.chainId);
                }
            }
            EXPECT_EQ(sides, (std::set<std::string> { "A", "B" }));
        }
    }
}
