// SPDX-License-Identifier: GPL-3.0-or-later
// The mmCIF reader: archive entries against their PDB twins, the mapping of the atom_site
// columns, the models, and the lines named for malformed files; the format detection.
#include "mmcif_reader.h"
#include "pdb_fixture.h"
#include "structure_format.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string gunzipFile(const std::string& path)
{
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return text;
    char buffer[1 << 16];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(read));
    gzclose(file);
    return text;
}

std::string dataPath(const std::string& name) { return std::string(ZELKON_TEST_DATA_DIR) + "/" + name; }

struct sMmcifRead {
    bool parsed = false;
    bool loaded = false;
    std::size_t models = 0;
    sStructureReadError error;
    std::set<std::string> radiiNotFound;
};

sMmcifRead readMmcif(cPdbPeptide& peptide, const std::string& text, std::size_t model = 0,
    const tRadiiTable& radii = {}, const sReadingOptions& options = {})
{
    sMmcifRead result;
    cMmcifFile file;
    result.parsed = file.parse(text, result.error);
    if (!result.parsed)
        return result;
    result.models = file.modelCount();
    result.loaded = file.loadModel(model, peptide, radii, result.radiiNotFound, result.error, options);
    return result;
}

// An atom_site loop with the columns of an archive file, one row per entry of `rows` (each row
// the values from group_PDB to pdbx_PDB_model_num).
std::string atomSiteLoop(const std::vector<std::string>& rows)
{
    std::string text = "data_TEST\n#\n_entry.id TEST\n#\nloop_\n";
    for (const char* tag : { "group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
             "label_asym_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "auth_seq_id",
             "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num" })
        text += std::string("_atom_site.") + tag + "\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text + "#\n";
}

tRadiiTable bundledRadii()
{
    tRadiiTable radii;
    std::ifstream input(std::string(ZELKON_SOURCE_DIR) + "/data/protor.radii");
    getVdWrRadii(input, radii);
    return radii;
}

// Archive entries shipped in both formats. 1LCD (lac repressor headpiece on DNA, three NMR
// models) has protein and DNA chains; 1A8O's selenomethionines are HETATM in the PDB file but
// ATOM in its older mmCIF file, so the reader keeps what each file says and the two agree when
// HETATM records are read as atoms.
TEST(MmcifReader, ArchiveEntryGivesTheSameRecordsAsItsPdbTwin)
{
    const tRadiiTable radii = bundledRadii();
    sReadingOptions heteroAsAtoms;
    heteroAsAtoms.heteroAsAtoms = true;
    const struct {
        const char* entry;
        const char* pdbId;
        sReadingOptions options;
    } entries[] = { { "1lcd", "1LCD", {} }, { "1a8o", "1A8O", heteroAsAtoms } };
    for (const auto& [entry, pdbId, options] : entries) {
        SCOPED_TRACE(entry);
        cPdbPeptide fromPdb;
        std::istringstream pdbText(gunzipFile(dataPath(std::string(entry) + ".pdb.gz")));
        std::set<std::string> pdbMissing;
        ASSERT_EQ(fromPdb.loadFromStream(pdbText, radii, pdbMissing, options), 0u);

        cPdbPeptide fromMmcif;
        const sMmcifRead read
            = readMmcif(fromMmcif, gunzipFile(dataPath(std::string(entry) + ".cif.gz")), 0, radii, options);
        ASSERT_TRUE(read.parsed && read.loaded) << read.error.line << ": " << read.error.message;

        // The PDB copy of 1LCD starts at its TITLE records, so only the mmCIF file names that entry.
        EXPECT_EQ(fromMmcif.pdbId, pdbId);
        EXPECT_EQ(read.radiiNotFound, pdbMissing);
        ASSERT_EQ(fromMmcif.atoms.size(), fromPdb.atoms.size());
        for (std::size_t i = 0; i < fromPdb.atoms.size(); ++i) {
            const cResidueAtom& expected = fromPdb.atoms[i];
            const cResidueAtom& actual = fromMmcif.atoms[i];
            ASSERT_EQ(actual.atomName, expected.atomName) << "atom " << i;
            // Bit for bit: the same decimal text must give the same double.
            ASSERT_EQ(actual.x, expected.x) << "atom " << i;
            ASSERT_EQ(actual.y, expected.y) << "atom " << i;
            ASSERT_EQ(actual.z, expected.z) << "atom " << i;
            ASSERT_EQ(actual.radius, expected.radius) << "atom " << i;
        }
        ASSERT_EQ(fromMmcif.residues.size(), fromPdb.residues.size());
        for (std::size_t i = 0; i < fromPdb.residues.size(); ++i) {
            EXPECT_EQ(fromMmcif.residues[i].residueName, fromPdb.residues[i].residueName) << "residue " << i;
            EXPECT_EQ(fromMmcif.residues[i].residueId, fromPdb.residues[i].residueId) << "residue " << i;
            EXPECT_EQ(fromMmcif.residues[i].residueType, fromPdb.residues[i].residueType) << "residue " << i;
            EXPECT_EQ(fromMmcif.residues[i].atomCount, fromPdb.residues[i].atomCount) << "residue " << i;
        }
        ASSERT_EQ(fromMmcif.chains.size(), fromPdb.chains.size());
        for (std::size_t i = 0; i < fromPdb.chains.size(); ++i) {
            EXPECT_EQ(fromMmcif.chains[i].chainId, fromPdb.chains[i].chainId);
            EXPECT_EQ(fromMmcif.chains[i].pdbId, fromMmcif.pdbId);
            EXPECT_EQ(fromMmcif.chains[i].residueCount, fromPdb.chains[i].residueCount);
            EXPECT_EQ(fromMmcif.chains[i].atomCount, fromPdb.chains[i].atomCount);
        }
        EXPECT_EQ(pdbfixture::windowProblem(fromMmcif), "");
    }
}

TEST(MmcifReader, MapsTheAuthorColumnsOntoTheRecords)
{
    // auth_* win over label_*; a quoted primed name keeps its prime; "?" and "." are blank; the
    // insertion code joins the residue number; a four-character chain id stays whole.
    const std::string text = atomSiteLoop({
        "ATOM 1 N N . ALA A 1 ? 1.000 2.000 3.000 10 ALA ABCD N 1",
        "ATOM 2 C CA . ALA A 1 ? 2.5 2.000 3.000 10 ALA ABCD CA 1",
        "ATOM 3 O \"O5'\" . DA B 1 A -1.25 0 0 11 DA ABCD \"O5'\" 1",
        "HETATM 4 O O . HOH C . ? 9 9 9 101 HOH ABCD O 1",
        "ATOM 5 N N . GLY D 1 . 4 4 4 12 GLY ? N 1",
    });
    cPdbPeptide peptide;
    const sMmcifRead read = readMmcif(peptide, text);
    ASSERT_TRUE(read.parsed && read.loaded) << read.error.message;
    EXPECT_EQ(peptide.pdbId, "TEST");
    ASSERT_EQ(peptide.atoms.size(), 4u);
    EXPECT_EQ(peptide.atoms[0].atomName, "NXT");
    EXPECT_EQ(peptide.atoms[1].x, 2.5);
    EXPECT_EQ(peptide.atoms[2].atomName, "O5'");
    EXPECT_EQ(peptide.atoms[2].x, -1.25);
    ASSERT_EQ(peptide.residues.size(), 3u);
    EXPECT_EQ(peptide.residues[0].residueId, "10");
    EXPECT_EQ(peptide.residues[1].residueId, "11A");
    EXPECT_EQ(peptide.residues[1].residueName, "DA");
    ASSERT_EQ(peptide.chains.size(), 2u);
    EXPECT_EQ(peptide.chains[0].chainId, "ABCD");
    EXPECT_EQ(peptide.chains[1].chainId, "*");
    EXPECT_TRUE(read.radiiNotFound.count("DA_O5' 1.6"));

    // Without auth_* columns the label_* ones serve.
    const std::string labelsOnly = "data_x\nloop_\n_atom_site.label_atom_id\n_atom_site.label_comp_id\n"
                                   "_atom_site.label_asym_id\n_atom_site.label_seq_id\n_atom_site.Cartn_x\n"
                                   "_atom_site.Cartn_y\n_atom_site.Cartn_z\nCA ALA A 7 1 2 3\nCB ALA A 7 1 2 4.5\n";
    cPdbPeptide labelled;
    const sMmcifRead labelledRead = readMmcif(labelled, labelsOnly);
    ASSERT_TRUE(labelledRead.parsed && labelledRead.loaded) << labelledRead.error.message;
    ASSERT_EQ(labelled.residues.size(), 1u);
    EXPECT_EQ(labelled.residues[0].residueId, "7");
    EXPECT_EQ(labelled.chains[0].chainId, "A");
    EXPECT_EQ(labelled.atoms[1].z, 4.5);
}

TEST(MmcifReader, ReadsEachModelOnItsOwn)
{
    const std::string text = gunzipFile(dataPath("1lcd.cif.gz"));
    cMmcifFile file;
    sStructureReadError error;
    ASSERT_TRUE(file.parse(text, error)) << error.message;
    ASSERT_EQ(file.modelCount(), 3u);
    std::vector<double> firstX;
    for (std::size_t model = 0; model < file.modelCount(); ++model) {
        SCOPED_TRACE(model);
        EXPECT_EQ(file.modelNumber(model), std::to_string(model + 1));
        cPdbPeptide peptide;
        std::set<std::string> missing;
        ASSERT_TRUE(file.loadModel(model, peptide, {}, missing, error));
        ASSERT_FALSE(peptide.atoms.empty());
        EXPECT_EQ(pdbfixture::windowProblem(peptide), "");
        firstX.push_back(peptide.atoms.front().x);
    }
    EXPECT_NE(firstX[0], firstX[1]);
    EXPECT_NE(firstX[1], firstX[2]);
}

// The PDB reader takes any model on request; a bad line of the wanted model is named by its
// number in the whole file.
TEST(PdbModels, ReadsTheModelAskedFor)
{
    std::ifstream file(dataPath("pdb/two_models.pdb"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const struct {
        std::size_t model;
        std::size_t atoms;
        double firstX;
    } cases[] = { { 0, 8, 0.0 }, { 1, 8, 1.0 }, { 2, 0, 0.0 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.model);
        cPdbPeptide peptide;
        std::istringstream input(text);
        std::set<std::string> missing;
        ASSERT_EQ(peptide.loadFromStream(input, {}, missing, {}, testCase.model), 0u);
        EXPECT_EQ(peptide.pdbId, "2MDL");
        ASSERT_EQ(peptide.atoms.size(), testCase.atoms);
        if (testCase.atoms > 0) {
            EXPECT_EQ(peptide.atoms.front().x, testCase.firstX);
            EXPECT_EQ(peptide.atoms.front().atomName, "NXT");
            EXPECT_EQ(pdbfixture::windowProblem(peptide), "");
        }
    }
    std::string broken = text;
    broken.replace(broken.find("   9.600"), 8, "   9.6.0");
    cPdbPeptide peptide;
    std::istringstream input(broken);
    std::set<std::string> missing;
    EXPECT_EQ(peptide.loadFromStream(input, {}, missing, {}, 1), 22u);
}

// Each malformed text names the line to blame, as a run reports it.
TEST(MmcifReader, MalformedFileNamesTheLine)
{
    const std::string header = "data_BAD\nloop_\n_atom_site.group_PDB\n_atom_site.auth_atom_id\n"
                               "_atom_site.auth_comp_id\n_atom_site.auth_asym_id\n_atom_site.auth_seq_id\n"
                               "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n";
    const struct {
        const char* name;
        std::string text;
        unsigned line;
    } cases[] = {
        { "unterminated quoted string", header + "ATOM CA ALA A 1 0 0 0\nATOM 'CB ALA A 1 0 0 0\n", 12 },
        // gemmi names the line of the loop_ keyword.
        { "too few values in the loop", header + "ATOM CA ALA A 1 0 0 0\nATOM CB ALA A 1 0 0\n", 2 },
        { "coordinate that is not a number", header + "ATOM CA ALA A 1 0 0 0\nATOM CB ALA A 1 0 zero 0\n", 12 },
        { "bad coordinate after a row split over lines and a text field",
            header + "ATOM CA ALA A 1\n0 0 0\nATOM\n;CB\n;\nALA A 1 0 0 # comment\n\n x\n", 18 },
        { "bad coordinate in a quoted row", header + "ATOM \"C1'\" DA B 1 0 0 0\nATOM 'C2' DA B 1 1.5.2 0 0\n", 12 },
        { "no coordinates", "data_BAD\n#\nloop_\n_atom_site.id\n_atom_site.auth_atom_id\n1 CA\n", 3 },
        { "tag without a value", "data_BAD\n_entry.id\n", 2 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        cPdbPeptide peptide;
        const sMmcifRead read = readMmcif(peptide, testCase.text);
        EXPECT_FALSE(read.parsed && read.loaded);
        EXPECT_EQ(read.error.line, testCase.line) << read.error.message;
        EXPECT_FALSE(read.error.message.empty());
    }
}

TEST(StructureFormat, ToldByContent)
{
    const struct {
        const char* name;
        std::string head;
        eStructureFormat format;
    } cases[] = {
        { "data block after comments and blank lines", "# written by hand\n\n  \ndata_1abc\n",
            eStructureFormat::mmcif },
        { "data block in upper case", "DATA_1ABC\n_entry.id 1ABC\n", eStructureFormat::mmcif },
        { "PDB entry", pdbfixture::headerLine("1ABC") + pdbfixture::atomLine(1, "N", "ALA", 'A', "1"),
            eStructureFormat::pdb },
        { "PDB file of ATOM lines only", pdbfixture::atomLine(1, "N", "ALA", 'A', "1"), eStructureFormat::pdb },
        { "PDB records after a line of another kind", "generated by a script\r\nHETATM12345  O   HOH\r\n",
            eStructureFormat::pdb },
        { "data_ that is not the first line", "REMARK   1\ndata_1abc\n", eStructureFormat::pdb },
        { "empty file", "", eStructureFormat::unknown },
        { "comments only", "# nothing here\n", eStructureFormat::unknown },
        { "prose", "ATOMS and HEADERS are words\nENDING the story\n", eStructureFormat::unknown },
        { "binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), eStructureFormat::unknown },
    };
    for (const auto& testCase : cases)
        EXPECT_EQ(detectStructureFormat(testCase.head), testCase.format) << testCase.name;
}

} // namespace
