// SPDX-License-Identifier: GPL-3.0-or-later
// The reading rules of the record builder, on short PDB fragments: one conformer, no hydrogens,
// chains by their exact id, HETATM records on request, residue name aliases and the current
// nucleotide names.
#include "pdb_fixture.h"

#include "mmcif_reader.h"
#include "pdb_peptide.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

using pdbfixture::readText;

namespace {

// A coordinate record with the alternate location (column 17) and the element (columns 77-78)
// in their columns. name is the four-column atom name field as it stands in the file.
std::string record(const char* group, const char* name, char location, const char* residueName, char chain,
    const char* residueId, double x, const char* element)
{
    char line[128];
    std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%3s %c%5s   %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", group, 1,
        name, location, residueName, chain, residueId, x, 0.0, 0.0, element);
    return line;
}

std::string atom(const char* name, char location, const char* residueName, char chain, const char* residueId, double x,
    const char* element)
{
    return record("ATOM", name, location, residueName, chain, residueId, x, element);
}

std::vector<std::string> atomNames(const cPdbPeptide& peptide)
{
    std::vector<std::string> names;
    for (const cResidueAtom& each : peptide.atoms)
        names.push_back(each.atomName);
    return names;
}

std::vector<std::string> chainIds(const cPdbPeptide& peptide)
{
    std::vector<std::string> ids;
    for (const cProteinChain& chain : peptide.chains)
        ids.push_back(chain.chainId);
    return ids;
}

using Names = std::vector<std::string>;

struct sRuleCase {
    const char* name;
    std::string text;
    sReadingOptions options;
    Names atoms;
    Names chains;
};

void PrintTo(const sRuleCase& rule, std::ostream* out) { *out << rule.name; }

sReadingOptions allLocations()
{
    sReadingOptions options;
    options.allAlternateLocations = true;
    return options;
}

sReadingOptions withHydrogens()
{
    sReadingOptions options;
    options.keepHydrogens = true;
    return options;
}

sReadingOptions withHetero()
{
    sReadingOptions options;
    options.heteroAsAtoms = true;
    return options;
}

// A leucine with two side-chain conformers; the second residue's only conformer is B.
const std::string twoConformers = atom(" N  ", ' ', "LEU", 'A', "1", 0, "N")
    + atom(" CA ", ' ', "LEU", 'A', "1", 1, "C") + atom(" CB ", 'A', "LEU", 'A', "1", 2, "C")
    + atom(" CB ", 'B', "LEU", 'A', "1", 2.2, "C") + atom(" CG ", 'A', "LEU", 'A', "1", 3, "C")
    + atom(" CG ", 'B', "LEU", 'A', "1", 3.2, "C") + atom(" N  ", 'B', "SER", 'A', "2", 5, "N")
    + atom(" CA ", 'B', "SER", 'A', "2", 6, "C") + atom(" OG ", 'C', "SER", 'A', "2", 7, "O");

// Hydrogens by element (H, D) and, in files without an element column, by name after any
// leading digits; the element wins where there is one (HG: mercury).
const std::string hydrogens = atom(" N  ", ' ', "GLY", 'A', "1", 0, "N") + atom(" H  ", ' ', "GLY", 'A', "1", 0.5, "H")
    + atom(" CA ", ' ', "GLY", 'A', "1", 1, "C") + atom(" HA2", ' ', "GLY", 'A', "1", 1.5, "D")
    + atom("1HA ", ' ', "GLY", 'A', "1", 2, "") + atom(" DA3", ' ', "GLY", 'A', "1", 2.5, "")
    + atom(" C  ", ' ', "GLY", 'A', "1", 3, "") + record("HETATM", "HG  ", ' ', " HG", 'A', "2", 9, "HG");

// Chains A and a are two chains of a large complex; a blank chain is "*".
const std::string chainCase = atom(" N  ", ' ', "ALA", 'A', "1", 0, "N") + atom(" CA ", ' ', "ALA", 'A', "1", 1, "C")
    + atom(" N  ", ' ', "ALA", 'a', "1", 5, "N") + atom(" CA ", ' ', "ALA", 'a', "1", 6, "C")
    + atom(" N  ", ' ', "ALA", ' ', "1", 9, "N");

// Selenomethionine and a cofactor are read with --hetatm; water never.
const std::string heteroRecords = atom(" N  ", ' ', "ALA", 'A', "1", 0, "N")
    + record("HETATM", "SE  ", ' ', "MSE", 'A', "2", 3, "SE") + record("HETATM", " O  ", ' ', "HOH", 'A', "3", 6, "O")
    + record("HETATM", " O  ", ' ', "WAT", 'A', "4", 7, "O") + record("HETATM", " O  ", ' ', "DOD", 'A', "5", 8, "O")
    + record("HETATM", " C1 ", ' ', "HEM", 'A', "6", 9, "C");

class ReadingRule : public testing::TestWithParam<sRuleCase> { };

TEST_P(ReadingRule, KeepsTheRightAtoms)
{
    const sRuleCase& rule = GetParam();
    std::istringstream input(rule.text);
    cPdbPeptide peptide;
    std::set<std::string> radiiNotFound;
    ASSERT_EQ(peptide.loadFromStream(input, {}, radiiNotFound, rule.options), 0u);
    EXPECT_EQ(atomNames(peptide), rule.atoms);
    EXPECT_EQ(chainIds(peptide), rule.chains);
    EXPECT_EQ(pdbfixture::windowProblem(peptide), "");
}

INSTANTIATE_TEST_SUITE_P(Builder, ReadingRule,
    testing::Values(sRuleCase { "first_conformer_of_each_residue", twoConformers, {},
                        { "NXT", "CA", "CB", "CG", "N", "CA" }, { "A" } },
        sRuleCase { "all_conformers", twoConformers, allLocations(),
            { "NXT", "CA", "CB", "CB", "CG", "CG", "N", "CA", "OG" }, { "A" } },
        sRuleCase { "hydrogens_left_out", hydrogens, {}, { "NXT", "CA", "C" }, { "A" } },
        sRuleCase {
            "hydrogens_kept", hydrogens, withHydrogens(), { "NXT", "H", "CA", "HA2", "1HA", "DA3", "C" }, { "A" } },
        sRuleCase { "mercury_is_no_hydrogen", hydrogens, withHetero(), { "NXT", "CA", "C", "HG" }, { "A" } },
        sRuleCase { "chains_by_exact_id", chainCase, {}, { "NXT", "CA", "NXT", "CA", "NXT" }, { "A", "a", "*" } },
        sRuleCase { "hetatm_skipped", heteroRecords, {}, { "NXT" }, { "A" } },
        sRuleCase { "hetatm_read_except_water", heteroRecords, withHetero(), { "NXT", "SE", "C1" }, { "A" } }),
    [](const auto& info) { return std::string(info.param.name); });

// The conformer rule keeps whole residues apart: the A and B atoms of residue 1 would bury each
// other, and residue 2 keeps its only conformer (B) although A was kept in residue 1.
TEST(ReadingRules, ConformerResidueWindows)
{
    cPdbPeptide peptide;
    ASSERT_EQ(readText(peptide, twoConformers).stoppedAt, 0u);
    ASSERT_EQ(peptide.residues.size(), 2u);
    EXPECT_EQ(peptide.residues[0].atomCount, 4u);
    EXPECT_EQ(peptide.residues[1].atomCount, 2u);
    EXPECT_DOUBLE_EQ(peptide.atoms[2].x, 2.0);
    EXPECT_DOUBLE_EQ(peptide.atoms[3].x, 3.0);
}

// A kept hydrogen has no entry in a united-atom radii file: default radius and a report.
TEST(ReadingRules, KeptHydrogensGetTheDefaultRadius)
{
    std::istringstream input(hydrogens);
    cPdbPeptide peptide;
    std::set<std::string> radiiNotFound;
    ASSERT_EQ(peptide.loadFromStream(input, { { "GLY_CA", 1.88 } }, radiiNotFound, withHydrogens()), 0u);
    EXPECT_DOUBLE_EQ(peptide.atoms[1].radius, 1.6);
    EXPECT_TRUE(radiiNotFound.count("GLY_H 1.6"));
    EXPECT_TRUE(radiiNotFound.count("GLY_1HA 1.6"));

    std::istringstream again(hydrogens);
    cPdbPeptide heavy;
    std::set<std::string> heavyNotFound;
    ASSERT_EQ(heavy.loadFromStream(again, { { "GLY_CA", 1.88 } }, heavyNotFound), 0u);
    EXPECT_EQ(heavyNotFound, (std::set<std::string> { "GLY_C 1.6", "GLY_N 1.6" }));
}

// Force-field names of molecular dynamics snapshots are analysed as their standard residue
// (radii, kind, standard areas, hydropathy, contact table) and keep their name in the outputs.
TEST(ReadingRules, AliasesAreAnalysedAsTheirStandardResidue)
{
    const std::string text = atom(" N  ", ' ', "HID", 'A', "1", 0, "N") + atom(" CA ", ' ', "HID", 'A', "1", 1.5, "C")
        + atom(" N  ", ' ', "CYX", 'A', "2", 4, "N") + atom(" CA ", ' ', "CYX", 'A', "2", 5.5, "C")
        + atom(" N  ", ' ', "XYZ", 'A', "3", 9, "N") + atom(" CA ", ' ', "XYZ", 'A', "3", 10.5, "C");
    std::istringstream input(text);
    cPdbPeptide peptide;
    std::set<std::string> radiiNotFound;
    const tRadiiTable radii { { "HIS_N", 1.64 }, { "HIS_CA", 1.88 }, { "CYS_N", 1.65 }, { "CYS_CA", 1.87 } };
    ASSERT_EQ(peptide.loadFromStream(input, radii, radiiNotFound), 0u);
    ASSERT_EQ(peptide.residues.size(), 3u);
    EXPECT_EQ(peptide.residues[0].residueName, "HID");
    EXPECT_EQ(peptide.residues[0].residueType, RT_AMINO_ACID);
    EXPECT_EQ(peptide.residues[1].residueType, RT_AMINO_ACID);
    EXPECT_EQ(peptide.residues[2].residueType, RT_UNDEFINED);
    EXPECT_DOUBLE_EQ(peptide.atoms[1].radius, 1.88);
    EXPECT_DOUBLE_EQ(peptide.atoms[3].radius, 1.87);
    EXPECT_EQ(radiiNotFound, (std::set<std::string> { "XYZ_CA 1.6", "XYZ_N 1.6" }));

    cChainResidue& histidine = peptide.residues[0];
    histidine.asaTotal = histidine.asaBackbone = histidine.asaSideChain = 50;
    histidine.asaPolar = histidine.asaNonPolar = 25;
    histidine.setRelativeAsa({ { "HIS", sAsa { 200, 100, 100, 50, 50 } } });
    EXPECT_DOUBLE_EQ(histidine.relativeAsaTotal, 25);
    histidine.setHydrophobicity({ { "HIS", -3.2 } });
    EXPECT_DOUBLE_EQ(histidine.hydrophobicity, -3.2);

    // A table of the user's own with an entry for the variant keeps it.
    histidine.setHydrophobicity({ { "HIS", -3.2 }, { "HID", 1.0 } });
    EXPECT_DOUBLE_EQ(histidine.hydrophobicity, 1.0);

    std::set<eContactType> types;
    tContactMap contacts;
    std::istringstream table("title\n"
                             "HIS  00  ALL  CYS  00  ALL  9.00   2\n");
    ASSERT_EQ(createStringContactMap(table, contacts), 0);
    EXPECT_TRUE(doTheyFormContact(peptide.residues[0], peptide.residues[1], contacts, types));
    EXPECT_EQ(types, (std::set<eContactType> { CT_POLAR }));
}

// Current nucleotide names: DA is a nucleotide like A, its sugar atoms have primes, and an older
// radii file that spells them C1* still gives them their radius.
TEST(ReadingRules, CurrentNucleotideNames)
{
    const std::string text = atom(" P  ", ' ', " DA", 'B', "1", 0, "P") + atom(" OP1", ' ', " DA", 'B', "1", 1.5, "O")
        + atom(" C1'", ' ', " DA", 'B', "1", 3, "C") + atom(" C2'", ' ', " DA", 'B', "1", 4.5, "C")
        + atom(" C1'", ' ', "  A", 'B', "2", 8, "C");
    std::istringstream input(text);
    cPdbPeptide peptide;
    std::set<std::string> radiiNotFound;
    const tRadiiTable radii { { "DA_P", 1.8 }, { "DA_OP1", 1.42 }, { "DA_C1'", 1.88 }, { "DA_C2*", 1.87 },
        { "A_C1*", 1.86 } };
    ASSERT_EQ(peptide.loadFromStream(input, radii, radiiNotFound), 0u);
    ASSERT_EQ(peptide.residues.size(), 2u);
    EXPECT_EQ(peptide.residues[0].residueType, RT_NUCLEIC_ACID);
    EXPECT_EQ(peptide.residues[1].residueType, RT_NUCLEIC_ACID);
    EXPECT_DOUBLE_EQ(peptide.atoms[2].radius, 1.88);
    EXPECT_DOUBLE_EQ(peptide.atoms[3].radius, 1.87);
    EXPECT_DOUBLE_EQ(peptide.atoms[4].radius, 1.86);
    EXPECT_TRUE(radiiNotFound.empty());
}

// The mmCIF reader feeds the same builder: conformers (label_alt_id), hydrogens (type_symbol),
// chains by auth_asym_id exactly, HETATM on request, water never.
TEST(ReadingRules, MmcifFollowsTheSameRules)
{
    std::string text = "data_TEST\n#\nloop_\n";
    for (const char* tag : { "group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
             "label_asym_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "auth_seq_id",
             "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num" })
        text += std::string("_atom_site.") + tag + "\n";
    text += "ATOM 1 N N . LEU A 1 ? 0 0 0 1 LEU A N 1\n"
            "ATOM 2 C CA . LEU A 1 ? 1 0 0 1 LEU A CA 1\n"
            "ATOM 3 C CB A LEU A 1 ? 2 0 0 1 LEU A CB 1\n"
            "ATOM 4 C CB B LEU A 1 ? 2.2 0 0 1 LEU A CB 1\n"
            "ATOM 5 H HA . LEU A 1 ? 1.5 0 0 1 LEU A HA 1\n"
            "ATOM 6 N N . ALA B 1 ? 5 0 0 1 ALA a N 1\n"
            "ATOM 7 C CA . ALA B 1 ? 6 0 0 1 ALA a CA 1\n"
            "HETATM 8 SE SE . MSE C . ? 9 0 0 2 MSE a SE 1\n"
            "HETATM 9 O O . HOH D . ? 12 0 0 3 HOH a O 1\n"
            "#\n";
    sReadingOptions everything;
    everything.allAlternateLocations = true;
    everything.keepHydrogens = true;
    everything.heteroAsAtoms = true;
    const struct {
        const char* name;
        sReadingOptions options;
        Names atoms;
    } cases[] = {
        { "defaults", {}, { "NXT", "CA", "CB", "NXT", "CA" } },
        { "every option", everything, { "NXT", "CA", "CB", "CB", "HA", "NXT", "CA", "SE" } },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        cMmcifFile file;
        sStructureReadError error;
        ASSERT_TRUE(file.parse(text, error)) << error.message;
        cPdbPeptide peptide;
        std::set<std::string> radiiNotFound;
        ASSERT_TRUE(file.loadModel(0, peptide, {}, radiiNotFound, error, row.options)) << error.message;
        EXPECT_EQ(atomNames(peptide), row.atoms);
        EXPECT_EQ(chainIds(peptide), (Names { "A", "a" }));
        EXPECT_EQ(pdbfixture::windowProblem(peptide), "");
    }
}

} // namespace

// A modified residue takes its parent from the file's MODRES records before the bundled table;
// atoms the parent lacks, and those of ligands, are sized by their element and reported with
// that radius. Digits where the element belongs (older files' line numbers in columns 73-80) are
// no element: the name tells it, and tells a hydrogen apart.
TEST(ReadingRules, ModifiedResiduesAndLigandsTakeParentAndElementRadii)
{
    const std::string text = "MODRES 1XYZ AGM A    2  ARG  MODIFIED ARGININE\n"
        + atom(" N  ", ' ', "AGM", 'A', "2", 0, "N") + atom(" CX ", ' ', "AGM", 'A', "2", 1.5, "C")
        + record("HETATM", " SE ", ' ', "MSE", 'A', "3", 4, "SE") + record("HETATM", "ZN  ", ' ', "ZN", 'A', "4", 9, "")
        + record("HETATM", " C1 ", ' ', "LIG", 'A', "5", 14, "C")
        + record("HETATM", " O2 ", ' ', "LIG", 'A', "5", 16, "86")
        + record("HETATM", " H3 ", ' ', "LIG", 'A', "5", 17, "87");
    std::istringstream input(text);
    cPdbPeptide peptide;
    std::set<std::string> radiiNotFound;
    sReadingOptions options;
    options.heteroAsAtoms = true;
    ASSERT_EQ(peptide.loadFromStream(input, { { "ARG_N", 1.64 } }, radiiNotFound, options), 0u);
    ASSERT_EQ(peptide.residues.size(), 4u);
    const std::vector<eResidueType> kinds { RT_AMINO_ACID, RT_AMINO_ACID, RT_LIGAND, RT_LIGAND };
    const std::vector<std::string> parents { "ARG", "MET", "", "" };
    for (std::size_t r = 0; r < kinds.size(); ++r) {
        EXPECT_EQ(peptide.residues[r].residueType, kinds[r]) << r;
        EXPECT_EQ(peptide.residues[r].standardName, parents[r]) << r;
    }
    const std::vector<double> radii { 1.64, 1.88, 1.90, 1.39, 1.88, 1.46 };
    ASSERT_EQ(peptide.atoms.size(), radii.size());
    for (std::size_t a = 0; a < radii.size(); ++a) {
        EXPECT_DOUBLE_EQ(peptide.atoms[a].radius, radii[a]) << a;
        EXPECT_DOUBLE_EQ(peptide.atoms[a].zTop, peptide.atoms[a].z + radii[a]) << a;
    }
    EXPECT_EQ(radiiNotFound,
        (std::set<std::string> { "AGM_CX 1.88", "LIG_C1 1.88", "LIG_O2 1.46", "MSE_SE 1.9", "ZN_ZN 1.39" }));
    EXPECT_EQ(residueKindText(peptide.residues[2].residueType), std::string("ligand"));
}
