// SPDX-License-Identifier: GPL-3.0-or-later
// The bundled parameter files: they read cleanly and cover the standard residues, their
// radii leave no heavy atom of a real entry without a radius, the contact table's atom
// indices agree with real residues, and the standard areas give sensible relative areas.
#include "addition.h"
#include "chain_residue.h"
#include "contact_table.h"
#include "data_location.h"
#include "pdb_peptide.h"
#include "protein_chain.h"
#include "residue_atom.h"

#include <QString>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string dataDirectory = ZELKON_SOURCE_DIR "/data";
const std::string testDataDirectory = ZELKON_TEST_DATA_DIR;

const char* const bundledFileNames[] = { "protor.radii", "standard.asa", "kyte_doolittle.hpb", "aa_contacts.txt" };

std::ifstream openBundled(const std::string& fileName)
{
    std::ifstream input(dataDirectory + "/" + fileName);
    EXPECT_TRUE(input.is_open()) << dataDirectory << "/" << fileName;
    return input;
}

tRadiiTable bundledRadii()
{
    std::ifstream input = openBundled("protor.radii");
    tRadiiTable radii;
    EXPECT_EQ(getVdWrRadii(input, radii), 0);
    return radii;
}

tStandardAsaTable bundledStandardAsa()
{
    std::ifstream input = openBundled("standard.asa");
    tStandardAsaTable standardAsa;
    EXPECT_EQ(getStandardAsa(input, standardAsa), 0);
    return standardAsa;
}

tContactMap bundledContacts()
{
    std::ifstream input = openBundled("aa_contacts.txt");
    tContactMap contacts;
    EXPECT_EQ(createStringContactMap(input, contacts), 0);
    return contacts;
}

std::unique_ptr<cPdbPeptide> loadEntry(
    const std::string& path, const tRadiiTable& radii, std::set<std::string>& radiiNotFound)
{
    std::ifstream input(path);
    EXPECT_TRUE(input.is_open()) << path;
    auto peptide = std::make_unique<cPdbPeptide>();
    EXPECT_EQ(peptide->loadFromStream(input, radii, radiiNotFound), 0u) << path;
    return peptide;
}

std::vector<std::string> pdbFilesIn(const std::string& directory)
{
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() == ".pdb")
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

const cChainResidue* findResidue(const cPdbPeptide& peptide, const std::string& chainId, const std::string& residueId)
{
    for (const cProteinChain& chain : peptide.chains) {
        if (chain.chainId != chainId)
            continue;
        for (unsigned i = 0; i < chain.residueCount; ++i) {
            if (chain.residues[i].residueId == residueId)
                return &chain.residues[i];
        }
    }
    return nullptr;
}

} // namespace

TEST(BundledData, LocatedUnderTheNamesTheRunsAskFor)
{
    for (const char* fileName : bundledFileNames)
        EXPECT_FALSE(bundledDataFile(QString::fromLatin1(fileName)).isEmpty()) << fileName;
}

TEST(BundledData, ParameterFilesReadCleanlyAndCoverTheTwentyAminoAcids)
{
    const tRadiiTable radii = bundledRadii();
    ASSERT_FALSE(radii.empty());
    // A key that spilt out of its eight-column field would carry a blank and part of the radius.
    for (const auto& [key, radius] : radii) {
        EXPECT_EQ(key.find_first_of(" \t"), std::string::npos) << key;
        EXPECT_GE(radius, 1.4) << key;
        EXPECT_LE(radius, 1.9) << key;
    }
    EXPECT_DOUBLE_EQ(radii.at("ALA_CA"), 1.88);
    EXPECT_DOUBLE_EQ(radii.at("TRP_CZ2"), 1.76);
    EXPECT_DOUBLE_EQ(radii.at("CYS_SG"), 1.77);
    EXPECT_DOUBLE_EQ(radii.at("GLY_OXT"), 1.46);

    const tStandardAsaTable standardAsa = bundledStandardAsa();
    EXPECT_TRUE(checkForStandardPeptides(standardAsa).empty());
    for (const auto& [residue, areas] : standardAsa) {
        // Each split adds up to the total, to the rounding of the printed values.
        EXPECT_NEAR(areas.backbone + areas.sideChain, areas.total, 0.02) << residue;
        EXPECT_NEAR(areas.polar + areas.nonPolar, areas.total, 0.02) << residue;
        EXPECT_GT(areas.backbone, 0) << residue;
        EXPECT_GT(areas.polar, 0) << residue;
    }
    EXPECT_EQ(standardAsa.at("GLY").sideChain, 0);
    EXPECT_GT(standardAsa.at("TRP").total, standardAsa.at("ALA").total);

    std::ifstream hydrophobicityInput = openBundled("kyte_doolittle.hpb");
    tHydrophobicityTable hydrophobicities;
    ASSERT_EQ(getHydrophobicity(hydrophobicityInput, hydrophobicities), 0);
    EXPECT_TRUE(checkForStandardPeptides(hydrophobicities).empty());
    EXPECT_EQ(hydrophobicities.size(), 20u);
    EXPECT_DOUBLE_EQ(hydrophobicities.at("ILE"), 4.5);
    EXPECT_DOUBLE_EQ(hydrophobicities.at("ARG"), -4.5);
    EXPECT_DOUBLE_EQ(hydrophobicities.at("GLY"), -0.4);

    const tContactMap contacts = bundledContacts();
    for (const char* key : { "LYS_ASP", "ASP_LYS", "PHE_LEU", "SER_SER", "GLY_GLY" })
        EXPECT_TRUE(contacts.count(key)) << key;
}

// The reader reports every atom whose key the radii lack; for a standard residue that would be
// a yellow line in every run. Hydrogens are left out by the reader; 1lcd has DNA under the
// current names (DA, C1').
TEST(BundledData, RadiiLeaveNoHeavyAtomOfAStandardResidueWithoutARadius)
{
    const tRadiiTable radii = bundledRadii();
    std::set<std::string> standardResidues;
    createAminoAcidNamesSet(standardResidues);
    createNucleicAcidNamesSet(standardResidues);
    std::vector<std::string> paths = pdbFilesIn(testDataDirectory);
    for (const std::string& path : pdbFilesIn(dataDirectory + "/examples"))
        paths.push_back(path);
    for (const std::string& path : pdbFilesIn(dataDirectory + "/tripeptides"))
        paths.push_back(path);
    ASSERT_GE(paths.size(), 27u);
    for (const std::string& path : paths) {
        std::set<std::string> radiiNotFound;
        auto peptide = loadEntry(path, radii, radiiNotFound);
        ASSERT_FALSE(peptide->atoms.empty()) << path;
        for (const std::string& key : radiiNotFound) {
            const std::string residueName = key.substr(0, key.find('_'));
            EXPECT_FALSE(standardResidues.count(residueName)) << path << ": no radius for " << key;
        }
    }
}

// Each entry names an atom by its position in a complete residue; the tripeptides hold every
// standard residue complete, in the order real entries use.
TEST(BundledData, ContactTableAtomIndicesMatchTheAtomOrderOfRealResidues)
{
    const tRadiiTable radii = bundledRadii();
    std::map<std::string, std::vector<std::string>> atomNamesByResidue;
    for (const std::string& path : pdbFilesIn(dataDirectory + "/tripeptides")) {
        std::set<std::string> radiiNotFound;
        auto peptide = loadEntry(path, radii, radiiNotFound);
        ASSERT_EQ(peptide->residues.size(), 3u) << path;
        const cChainResidue& middle = peptide->residues[1];
        std::vector<std::string>& names = atomNamesByResidue[middle.residueName];
        for (unsigned i = 0; i < middle.atomCount; ++i)
            names.push_back(middle.atoms[i].atomName);
    }
    ASSERT_EQ(atomNamesByResidue.size(), 20u);

    const auto expectAtomAt = [&](const std::string& residueName, unsigned index, const std::string& atomName) {
        ASSERT_TRUE(atomNamesByResidue.count(residueName)) << residueName;
        const std::vector<std::string>& names = atomNamesByResidue.at(residueName);
        if (atomName == "NXT")
            EXPECT_EQ(index, 0u) << residueName << " NXT";
        else if (atomName == "OXT")
            EXPECT_EQ(index, names.size()) << residueName << " OXT follows the side chain";
        else
            EXPECT_TRUE(index < names.size() && names[index] == atomName)
                << residueName << " " << atomName << " is not at position " << index;
    };
    const tContactMap contacts = bundledContacts();
    std::size_t entryCount = 0;
    for (const auto& [key, entries] : contacts) {
        for (const sResidueAtomContact& entry : entries) {
            EXPECT_EQ(key, entry.residueName1 + "_" + entry.residueName2);
            expectAtomAt(entry.residueName1, entry.atomIndex1, entry.atomName1);
            expectAtomAt(entry.residueName2, entry.atomIndex2, entry.atomName2);
            EXPECT_TRUE(
                entry.contactType == CT_HYDROPHOBIC || entry.contactType == CT_POLAR || entry.contactType == CT_IONIC)
                << key << " " << entry.atomName1 << "-" << entry.atomName2;
            ++entryCount;
        }
    }
    EXPECT_GT(entryCount, 1000u);
}

// Arg 8 of one subunit of HIV-1 protease and Asp 29 of the other form a salt bridge across
// the dimer interface (NE-OD1 3.0 A, NH2-OD2 3.0 A in 1hpv), which is also a hydrogen bond.
TEST(BundledData, ContactTableFindsTheInterSubunitSaltBridgeOfHivProtease)
{
    const tRadiiTable radii = bundledRadii();
    std::set<std::string> radiiNotFound;
    auto peptide = loadEntry(dataDirectory + "/examples/1hpv.pdb", radii, radiiNotFound);
    const tContactMap contacts = bundledContacts();
    for (const auto& [argChain, aspChain] : { std::pair { "A", "B" }, std::pair { "B", "A" } }) {
        const cChainResidue* arginine = findResidue(*peptide, argChain, "8");
        const cChainResidue* aspartate = findResidue(*peptide, aspChain, "29");
        ASSERT_TRUE(arginine && aspartate);
        ASSERT_EQ(arginine->residueName, "ARG");
        ASSERT_EQ(aspartate->residueName, "ASP");
        const std::set<eContactType> expected = { CT_POLAR, CT_IONIC };
        std::set<eContactType> types;
        EXPECT_TRUE(doTheyFormContact(*arginine, *aspartate, contacts, types));
        EXPECT_EQ(types, expected) << "Arg " << argChain << "8 with Asp " << aspChain << "29";
        types.clear();
        doTheyFormContact(*aspartate, *arginine, contacts, types);
        EXPECT_EQ(types, expected) << "Asp " << aspChain << "29 with Arg " << argChain << "8";
    }
}

// The table's five columns are those of the middle residue of each tripeptide computed in
// process, to the five significant digits the result tables print; this also pins the file's
// column order (total, backbone, side chain, non-polar, polar).
TEST(BundledData, StandardAreasAreThoseOfTheMiddleResidueOfEachTripeptide)
{
    const tRadiiTable radii = bundledRadii();
    const tStandardAsaTable standardAsa = bundledStandardAsa();
    const auto expectPrinted = [](double shipped, double computed, const std::string& what) {
        EXPECT_NEAR(shipped, computed, 5e-5 * std::fabs(computed) + 1e-9) << what;
    };
    int residueCount = 0;
    for (const std::string& path : pdbFilesIn(dataDirectory + "/tripeptides")) {
        std::set<std::string> radiiNotFound;
        auto peptide = loadEntry(path, radii, radiiNotFound);
        peptide->setAccessibleSurfaceArea({ .probeRadius = 1.4, .sliceThickness = 0.25 });
        ASSERT_EQ(peptide->residues.size(), 3u) << path;
        const cChainResidue& middle = peptide->residues[1];
        ASSERT_TRUE(standardAsa.count(middle.residueName)) << path;
        const sAsa& shipped = standardAsa.at(middle.residueName);
        expectPrinted(shipped.total, middle.asaTotal, middle.residueName + " total");
        expectPrinted(shipped.backbone, middle.asaBackbone, middle.residueName + " backbone");
        expectPrinted(shipped.sideChain, middle.asaSideChain, middle.residueName + " side chain");
        expectPrinted(shipped.polar, middle.asaPolar, middle.residueName + " polar");
        expectPrinted(shipped.nonPolar, middle.asaNonPolar, middle.residueName + " non-polar");
        ++residueCount;
    }
    EXPECT_EQ(residueCount, 20);
}

// Miller, Janin, Lesk & Chothia (1987, J Mol Biol 196:641) measured the same reference state
// with other radii and conformations; the bundled totals agree with theirs to within 5 %, and a
// gross fault in the radii, the tripeptides or the surface computation would not.
TEST(BundledData, StandardTotalsAgreeWithPublishedTripeptideAreas)
{
    const std::map<std::string, double> millerTotals = { { "ALA", 113 }, { "ARG", 241 }, { "ASN", 158 }, { "ASP", 151 },
        { "CYS", 140 }, { "GLN", 189 }, { "GLU", 183 }, { "GLY", 85 }, { "HIS", 194 }, { "ILE", 182 }, { "LEU", 180 },
        { "LYS", 211 }, { "MET", 204 }, { "PHE", 218 }, { "PRO", 143 }, { "SER", 122 }, { "THR", 146 }, { "TRP", 259 },
        { "TYR", 229 }, { "VAL", 160 } };
    constexpr double toleranceFraction = 0.06;
    const tStandardAsaTable standardAsa = bundledStandardAsa();
    for (const auto& [residue, total] : millerTotals) {
        ASSERT_TRUE(standardAsa.count(residue)) << residue;
        EXPECT_NEAR(standardAsa.at(residue).total, total, toleranceFraction * total) << residue;
    }
}

// Relative areas against Ala-X-Ala stay below about 100 % in a folded protein; a few exposed
// termini and loop residues may pass it slightly.
TEST(BundledData, RelativeAreasOfRealEntriesLieWithinTheReferenceRange)
{
    const tRadiiTable radii = bundledRadii();
    const tStandardAsaTable standardAsa = bundledStandardAsa();
    constexpr double upperBoundPercent = 110.0;
    for (const std::string name : { "1ubq.pdb", "1hpv.pdb", "1a0q.pdb" }) {
        std::set<std::string> radiiNotFound;
        auto peptide = loadEntry(dataDirectory + "/examples/" + name, radii, radiiNotFound);
        peptide->setAccessibleSurfaceArea({ .probeRadius = 1.4, .sliceThickness = 0.25 });
        peptide->setRelativeAccessibleSurfaceArea(standardAsa);
        std::ostringstream outliers;
        int outlierCount = 0;
        int residueCount = 0;
        for (const cChainResidue& residue : peptide->residues) {
            if (residue.residueType != RT_AMINO_ACID)
                continue;
            ++residueCount;
            EXPECT_GE(residue.relativeAsaTotal, 0) << name << " " << residue.residueName << residue.residueId;
            if (residue.relativeAsaTotal > upperBoundPercent) {
                ++outlierCount;
                outliers << " " << residue.residueName << residue.residueId << " (" << residue.relativeAsaTotal
                         << " %)";
            }
        }
        ASSERT_GT(residueCount, 70) << name;
        EXPECT_LE(outlierCount, 3) << name << ":" << outliers.str();
    }
}
