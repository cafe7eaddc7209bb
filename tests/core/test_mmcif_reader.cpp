// SPDX-License-Identifier: GPL-3.0-or-later
// The mmCIF reader: archive entries against their PDB twins, the mapping of the atom_site
// columns, the models, and the lines named for malformed files; the format detection.
#include "../support/gzip_text.h"
#include "mmcif_reader.h"
#include "pdb_fixture.h"
#include "structure_format.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string dataPath(const std::string& name) { return std::string(ZELKON_TEST_DATA_DIR) + "/" + name; }

// The two flags tell a text that does not parse from a model that does not load. Both steps write
// to the same error, and the model count stays 0 when parsing fails.
struct sMmcifRead {
    bool parsed = false;
    bool loaded = false;
    std::size_t models = 0;
    sStructureReadError error;
    std::set<std::string> radiiNotFound;
};

// How a text is read: threads and the size of the blocks of lines.
struct sReading {
    unsigned threads = 1;
    std::size_t blockBytes = cMmcifFile::defaultBlockBytes;
};
// The text whole in one block, then in blocks of a line or a few, on one and on several threads.
const sReading readings[] = { { 1, cMmcifFile::defaultBlockBytes }, { 1, 7 }, { 3, 7 }, { 8, 40 } };

sMmcifRead readMmcif(cPdbPeptide& peptide, const std::string& text, std::size_t model = 0,
    const tRadiiTable& radii = {}, const sReadingOptions& options = {}, const sReading& reading = {})
{
    sMmcifRead result;
    cMmcifFile file;
    sComputeOptions compute;
    compute.threadCount = reading.threads;
    result.parsed = file.parse(text, result.error, compute, reading.blockBytes);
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
    // The order of these tags fixes the order of the values in a row. There are 17 of them, so a
    // row needs 17 values, with "?" or "." standing in where there is none; a missing value would
    // shift those that follow.
    for (const char* tag : { "group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
             "label_asym_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "auth_seq_id",
             "auth_comp_id", "auth_asym_id", "auth_atom_id", "pdbx_PDB_model_num" })
        text += std::string("_atom_site.") + tag + "\n";
    for (const std::string& row : rows)
        text += row + "\n";
    return text + "#\n";
}

// Gives the archive test real radii, so that its comparison of radii and of atoms without one has
// something to compare.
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
        std::istringstream pdbText(gunzippedFile(dataPath(std::string(entry) + ".pdb.gz")));
        std::set<std::string> pdbMissing;
        ASSERT_EQ(fromPdb.loadFromStream(pdbText, radii, pdbMissing, options), 0u);

        cPdbPeptide fromMmcif;
        const sMmcifRead read
            = readMmcif(fromMmcif, gunzippedFile(dataPath(std::string(entry) + ".cif.gz")), 0, radii, options);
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
    const std::string text = gunzippedFile(dataPath("1lcd.cif.gz"));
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
    // Binary mode keeps the bytes as they are in the file, line endings included.
    std::ifstream file(dataPath("pdb/two_models.pdb"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The third case asks for a model past the two in the file. That is not an error: loading
    // still returns 0 and the entry name is still read, but there are no atoms.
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
        // Calling front on an empty vector is undefined, so the case without atoms has to stop
        // here.
        if (testCase.atoms > 0) {
            EXPECT_EQ(peptide.atoms.front().x, testCase.firstX);
            EXPECT_EQ(peptide.atoms.front().atomName, "NXT");
            EXPECT_EQ(pdbfixture::windowProblem(peptide), "");
        }
    }
    std::string broken = text;
    // The replacement has the same eight characters' width, so later columns stay in place and the
    // number itself is the one thing wrong. If the fixture no longer held this text, replace would
    // throw.
    broken.replace(broken.find("   9.600"), 8, "   9.6.0");
    cPdbPeptide peptide;
    std::istringstream input(broken);
    std::set<std::string> missing;
    // Model index 1 is requested, and 22 counts from the top of the file, not from the start of
    // that model.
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
        for (const sReading& reading : readings) {
            SCOPED_TRACE(std::string(testCase.name) + ", " + std::to_string(reading.threads) + " threads, blocks of "
                + std::to_string(reading.blockBytes));
            cPdbPeptide peptide;
            const sMmcifRead read = readMmcif(peptide, testCase.text, 0, {}, {}, reading);
            EXPECT_FALSE(read.parsed && read.loaded);
            EXPECT_EQ(read.error.line, testCase.line) << read.error.message;
            EXPECT_FALSE(read.error.message.empty());
        }
    }
}

// Texts an attacker or an unusual writer may produce: each is read right or refused with the line.
TEST(MmcifReader, HostileTextsAreReadRightOrRefusedWithTheLine)
{
    const std::string header = "data_H\nloop_\n_atom_site.group_PDB\n_atom_site.auth_atom_id\n"
                               "_atom_site.auth_comp_id\n_atom_site.auth_asym_id\n_atom_site.auth_seq_id\n"
                               "_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n";
    const std::string firstRow = "ATOM CA ALA A 1 21.835 0 0\n"; // line 11
    const struct {
        const char* name;
        std::string text;
        unsigned line; // 0: read
        const char* message; // part of the reason
    } cases[] = {
        { "401 digits", header + firstRow + "ATOM CB ALA A 1 " + std::string(401, '9') + ".947 0 0\n", 12,
            "coordinate _atom_site.Cartn_x `9999" },
        { "digits past a double's range", header + firstRow + "ATOM CB ALA A 1 0 0 -" + std::string(400, '1') + "\n",
            12, "is out of range" },
        { "2 000 zeros after the last digit",
            header + firstRow + "ATOM CB ALA A 1 21.947" + std::string(2000, '0') + " 0 0\n", 0, "" },
        { "word for a coordinate", header + firstRow + "ATOM CB ALA A 1 abc.de 0 0\n", 12,
            "coordinate _atom_site.Cartn_x `abc.de` is not a number" },
        { "nan", header + firstRow + "ATOM CB ALA A 1 0 nan 0\n", 12, "`nan` is not a number" },
        { "inf", header + firstRow + "ATOM CB ALA A 1 0 0 inf\n", 12, "`inf` is not a number" },
        { "unknown coordinate", header + firstRow + "ATOM CB ALA A 1 0 ? 0\n", 12, "Cartn_y is blank" },
        { "UTF-8 in the tokens",
            "data_\xc3\xa9\n_struct.title 'Lysozyme \xc3\x85 \xce\xb1'\n" + header.substr(7) + firstRow
                + "ATOM C\xce\xb1 \xc3\x85LA \xce\xb1 1 0 0 0\n",
            0, "" },
        { "line feed in a chain id", header + firstRow + "ATOM CB ALA\n;A\nB\n;\n1 0 0 0\n", 13,
            "_atom_site.auth_asym_id `A\\x0aB` holds a control character" },
        { "escape byte in an atom name", header + firstRow + "ATOM 'C\x1b[2J' ALA A 1 0 0 0\n", 12,
            "holds a control character" },
        { "text field over 1 MiB",
            "data_H\n_struct.title\n;" + std::string(1100000, 'x') + "\n;\n" + header.substr(7) + firstRow, 3,
            "a value longer than 1 MiB" },
        { "global block", "global_\n_a.b c\n" + header + firstRow, 1, "global_" },
        { "atom_site column the reader does not use",
            header + "_atom_site.id\n" + firstRow.substr(0, firstRow.size() - 1) + " 1\n", 0, "" },
        { "second atom_site table", header + firstRow + "loop_\n_atom_site.Cartn_x\n1\n", 12,
            "second atom_site table" },
        { "loop of another category mixed in", header.substr(0, 34) + "_struct.title\n" + header.substr(34) + firstRow,
            4, "of another category" },
    };
    for (const auto& testCase : cases) {
        for (const sReading& reading : readings) {
            SCOPED_TRACE(std::string(testCase.name) + ", " + std::to_string(reading.threads) + " threads, blocks of "
                + std::to_string(reading.blockBytes));
            cPdbPeptide peptide;
            const sMmcifRead read = readMmcif(peptide, testCase.text, 0, {}, {}, reading);
            if (testCase.line == 0) {
                ASSERT_TRUE(read.parsed && read.loaded) << read.error.line << ": " << read.error.message;
                EXPECT_FALSE(peptide.atoms.empty());
                continue;
            }
            EXPECT_FALSE(read.parsed && read.loaded);
            EXPECT_EQ(read.error.line, testCase.line) << read.error.message;
            EXPECT_NE(read.error.message.find(testCase.message), std::string::npos) << read.error.message;
        }
    }

    cPdbPeptide peptide;
    ASSERT_TRUE(
        readMmcif(peptide, header + firstRow + "ATOM CB ALA A 1 21.947" + std::string(2000, '0') + " 0 0\n").loaded);
    ASSERT_EQ(peptide.atoms.size(), 2u);
    EXPECT_EQ(peptide.atoms[1].x, 21.947);
    cPdbPeptide utf8;
    ASSERT_TRUE(readMmcif(utf8, header + "ATOM C\xce\xb1 \xc3\x85LA \xce\xb1 1 0 0 0\n").loaded);
    EXPECT_EQ(utf8.chains.at(0).chainId, "\xce\xb1");
    EXPECT_EQ(utf8.residues.at(0).residueName, "\xc3\x85LA");
}

// Of several data blocks, the atoms of the first one with an atom_site table are read and the
// blocks are counted, so that a run can say the others were left out.
TEST(MmcifReader, CountsTheDataBlocks)
{
    const std::string first = atomSiteLoop({ "ATOM 1 N N . ALA A 1 ? 1 2 3 1 ALA A N 1" });
    const std::string second = "data_SECOND\n"
        + atomSiteLoop({ "ATOM 1 N N . GLY A 1 ? 1 2 3 1 GLY A N 1", "ATOM 2 C CA . GLY A 1 ? 1 2 3 1 GLY A CA 1" })
              .substr(10);
    cMmcifFile file;
    sStructureReadError error;
    ASSERT_TRUE(file.parse("data_EMPTY\n_cell.length_a 10\n" + first + second, error)) << error.message;
    EXPECT_EQ(file.blockCount(), 3u);
    EXPECT_EQ(file.blockName(), "TEST");
    cPdbPeptide peptide;
    std::set<std::string> missing;
    ASSERT_TRUE(file.loadModel(0, peptide, {}, missing, error));
    EXPECT_EQ(peptide.residues.at(0).residueName, "ALA");
}

// A text made of a head, a unit repeated many times and a tail, produced as it is read so that
// the test itself holds none of it.
class cRepeatedText : public std::streambuf {
public:
    cRepeatedText(std::string head, std::string unit, std::size_t repeats, std::string tail)
        : parts { std::move(head), std::move(unit), std::move(tail) }
        , repeats(repeats)
    {
    }

protected:
    int_type underflow() override
    {
        chunk.clear();
        while (chunk.size() < (1 << 16) && part < 3) {
            if (part == 1 && done >= repeats) {
                ++part;
                continue;
            }
            chunk += parts[part];
            if (part == 1)
                ++done;
            else
                ++part;
        }
        if (chunk.empty())
            return traits_type::eof();
        setg(chunk.data(), chunk.data(), chunk.data() + chunk.size());
        return traits_type::to_int_type(chunk.front());
    }

private:
    std::string parts[3];
    std::size_t repeats;
    std::size_t part = 0;
    std::size_t done = 0;
    std::string chunk;
};

// The peak resident memory, in MiB, of a child process that parses the text and loads its
// atoms; -1 when the child failed.
long childPeakMebibytes(const std::string& head, const std::string& unit, std::size_t repeats, const std::string& tail)
{
    const pid_t child = fork();
    if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
        // A hard ceiling as well, far below what holding the text would take.
        const rlimit limit { rlim_t(768) << 20, rlim_t(768) << 20 };
        setrlimit(RLIMIT_AS, &limit);
#endif
        cRepeatedText text(head, unit, repeats, tail);
        std::istream input(&text);
        cMmcifFile file;
        sStructureReadError error;
        cPdbPeptide peptide;
        std::set<std::string> missing;
        // On one thread: the blocks read ahead for the parsing threads are a fixed cost of their
        // own (a few per thread), whatever the file.
        sComputeOptions oneThread;
        oneThread.threadCount = 1;
        const bool read = file.parse(input, error, oneThread) && file.loadModel(0, peptide, {}, missing, error)
            && peptide.atoms.size() == 2;
        _exit(read ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024;
}

// Memory follows the atoms, not the file: 4 million one-value loops before the atoms, or one
// loop of 15 million rows of another category, cost no more than a small file.
TEST(MmcifReader, MemoryFollowsTheAtomsNotTheFile)
{
    const std::string atoms = "loop_\n_atom_site.auth_atom_id\n_atom_site.auth_comp_id\n_atom_site.auth_asym_id\n"
                              "_atom_site.auth_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n_atom_site.Cartn_z\n"
                              "N ALA A 1 0 0 0\nCA ALA A 1 1.5 0 0\n";
    const long small = childPeakMebibytes("data_S\n", "", 0, atoms);
    ASSERT_GT(small, 0);
    const long manyLoops = childPeakMebibytes("data_L\n", "loop_\n_pdbx_unused.value\n1\n", 4000000, atoms);
    const long longLoop
        = childPeakMebibytes("data_R\nloop_\n_pdbx_unused.a\n_pdbx_unused.b\n", "12 x\n", 15000000, atoms);
    ASSERT_GT(manyLoops, 0);
    ASSERT_GT(longLoop, 0);
    // A few MiB of noise; the texts themselves are 56 and 75 MB. The parse allocates nothing per
    // item or loop, so the address sanitizer's quarantine of freed blocks stays small too.
    EXPECT_LT(manyLoops, small + 16) << small;
    EXPECT_LT(longLoop, small + 16) << small;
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
        { "global block", "global_\n_cell.length_a 1\nATOM      1  N\n", eStructureFormat::mmcif },
        { "word that starts like a global block", "global_ish\nATOM      1  N\n", eStructureFormat::pdb },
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

// The parents of modified residues come from _pdbx_struct_mod_residue wherever it stands, after
// the atoms as in archive files, as a loop or as the single items of a one-row table.
TEST(MmcifReader, ModifiedResidueParentsAfterTheAtoms)
{
    const std::string atoms = atomSiteLoop({ "HETATM 1 N N . AGM A 1 ? 0 0 0 1 AGM A N 1",
        "HETATM 2 C CX . AGM A 1 ? 1.5 0 0 1 AGM A CX 1", "HETATM 3 C C1 . ZZZ A 2 ? 5 0 0 2 ZZZ A C1 1" });
    const std::string asLoop = atoms
        + "loop_\n_pdbx_struct_mod_residue.id\n_pdbx_struct_mod_residue.auth_comp_id\n"
          "_pdbx_struct_mod_residue.parent_comp_id\n1 AGM ARG\n2 ZZZ NOTSTANDARD\n#\n";
    const std::string asItems = atoms
        + "_pdbx_struct_mod_residue.id 1\n_pdbx_struct_mod_residue.label_comp_id AGM\n"
          "_pdbx_struct_mod_residue.parent_comp_id ARG\n#\n";
    for (const std::string& text : { asLoop, asItems }) {
        cPdbPeptide peptide;
        sReadingOptions options;
        options.heteroAsAtoms = true;
        const sMmcifRead read = readMmcif(peptide, text, 0, { { "ARG_N", 1.64 } }, options);
        ASSERT_TRUE(read.parsed && read.loaded) << read.error.message;
        ASSERT_EQ(peptide.residues.size(), 2u);
        EXPECT_EQ(peptide.residues[0].residueType, RT_AMINO_ACID);
        EXPECT_EQ(peptide.residues[0].tableName(), "ARG");
        EXPECT_DOUBLE_EQ(peptide.atoms[0].radius, 1.64);
        // CX, which arginine lacks, is sized as a carbon; a parent that is no standard residue
        // is passed over, and ZZZ stays a ligand.
        EXPECT_DOUBLE_EQ(peptide.atoms[1].radius, 1.88);
        EXPECT_EQ(peptide.residues[1].residueType, RT_LIGAND);
        EXPECT_EQ(read.radiiNotFound, (std::set<std::string> { "AGM_CX 1.88", "ZZZ_C1 1.88" }));
    }
}
