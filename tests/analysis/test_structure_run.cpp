// SPDX-License-Identifier: GPL-3.0-or-later
#include "../support/golden.h"
#include "crunqor_linux.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Drives cRunQOR from its setters to its finished result files and checks the status lines, the
// outcomes, the count of failures and the files themselves. configure() sets every parameter from
// fixed tables and a fixed time stamp, so names and contents repeat; a test that wants something
// else calls single setters again afterwards, before the run. runCollecting() then executes the
// run in the calling thread and returns its lines, while the two tests that interrupt a run start
// it as a thread and wait. Written files are listed by resultFiles(), read through readDocument(),
// and then compared with stored results, with counts, or with each other.
const QString timeStamp = QStringLiteral("202612181030");
const std::string fixturePath = std::string(ZELKON_TEST_DATA_DIR) + "/structure_fixture.pdb";

// ProtOr radii of every atom of the fixture.
tRadiiTable fixtureRadii()
{
    // Keys are the residue name, an underscore and the atom name. The golden test accepts exactly
    // two status lines, so a fixture atom without an entry here would add the yellow line about
    // missing radii and fail it.
    return { { "ALA_N", 1.64 }, { "ALA_CA", 1.88 }, { "ALA_C", 1.61 }, { "ALA_O", 1.42 }, { "ALA_CB", 1.88 },
        { "ALA_NXT", 1.64 }, { "GLY_N", 1.64 }, { "GLY_CA", 1.88 }, { "GLY_C", 1.61 }, { "GLY_O", 1.42 },
        { "SER_N", 1.64 }, { "SER_CA", 1.88 }, { "SER_C", 1.61 }, { "SER_O", 1.42 }, { "SER_CB", 1.88 },
        { "SER_OG", 1.46 }, { "SER_OXT", 1.46 }, { "UNK_CA", 1.88 }, { "A_P", 1.80 }, { "A_O1P", 1.42 },
        { "A_O2P", 1.46 }, { "A_O5*", 1.46 }, { "A_C5*", 1.88 }, { "A_C4*", 1.88 }, { "A_O4*", 1.46 },
        { "A_C3*", 1.88 }, { "A_O3*", 1.46 }, { "A_C1*", 1.88 }, { "A_N9", 1.64 }, { "A_C8", 1.76 } };
}

// Fixed here rather than read from the bundled files, so that the stored results do not move
// when those are regenerated. UNK and the nucleotide have no entries.
tStandardAsaTable fixtureStandardAsa()
{
    // In each row the first number equals the second plus the third and also the fourth plus the
    // fifth: for ALA 68.08 + 43.66 and 73.33 + 38.41 both give 111.74. Keep that when changing a
    // row.
    return { { "ALA", { 111.74, 68.08, 43.66, 73.33, 38.41 } }, { "GLY", { 85.52, 0, 85.52, 37.94, 47.58 } },
        { "SER", { 120.44, 82.22, 38.22, 51.01, 69.43 } } };
}

tHydrophobicityTable fixtureHydrophobicities() { return { { "ALA", 1.8 }, { "GLY", -0.4 }, { "SER", -0.8 } }; }

// Everything is off by default, so a test names only what it switches on. Designated initializers
// must follow the order of declaration, so reordering these members breaks the calls. asa and
// writeAsa are separate because areas can be asked for without being written.
struct sOptions {
    bool asa = false;
    bool writeAsa = false;
    bool rasa = false;
    bool dpx = false;
    bool cx = false;
    bool hydrophobicity = false;
};

// The settings a user starts with: 1.4 A probe, 0.25 A slices, a 10 A sphere of 20.1 A^3 atoms.
void configure(cRunQOR& run, const sOptions& options, QStringList files, QString outputDirectory,
    tRadiiTable radii = fixtureRadii())
{
    tStandardAsaTable standardAsa = fixtureStandardAsa();
    tHydrophobicityTable hydrophobicities = fixtureHydrophobicities();
    run.setFilesfForAnalysis(files);
    run.setOutputDirectoryName(outputDirectory);
    // The first flag asks for XML documents, the second for tables.
    run.setOutputTypes(true, true);
    // The first flag is the mode whose files end in _bound, the second the one whose files end in
    // _unbound.
    run.setAnalysisTypes(true, true);
    run.setASAAttributes(options.asa, 1.4, 0.25, options.writeAsa);
    run.setRASAAttributes(options.rasa, standardAsa);
    run.setDPXAttributes(options.dpx);
    run.setCXAttributes(options.cx, 10.0, 20.1);
    run.setHydrophobicityAttributes(options.hydrophobicity, hydrophobicities);
    run.setRadii(radii);
    // These three are names only; the values come from the tables handed over above. The head of a
    // result table has lines for the RASA and hydrophobicity files, so the names are part of what
    // is written.
    run.setRadiiFilename("protor.radii");
    run.setRASAFilename("standard.asa");
    run.setHydroFilename("kyte_doolittle.hpb");
    // Fixes the middle part of the result names, as in structure_fixture_202612181030_bound.tbl.
    run.setTimeStamp(timeStamp);
    run.setComputeThreadCount(2);
}

// A comparable copy of a status message. The defaulted comparison lets a test check a whole run
// with one EXPECT_EQ, which covers colours, texts and their order at once.
struct sLine {
    QColor colour;
    QString text;
    bool operator==(const sLine&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of sLine.
// A red line prints as #ff0000 followed by its quoted text.
void PrintTo(const sLine& line, std::ostream* out)
{
    *out << line.colour.name().toStdString() << " \"" << line.text.toStdString() << "\"";
}

// Calls run() directly instead of start(), so the whole analysis is over when this returns and no
// waiting is needed. The connection has to be made first, or the early lines would be lost.
std::vector<sLine> runCollecting(cRunQOR& run)
{
    std::vector<sLine> lines;
    QObject::connect(&run, &cRunQOR::sendStatusMessage, [&](cStatusMessage& message) {
        lines.push_back({ message.colour, message.text });
    });
    run.run();
    return lines;
}

// Sorted by name, so callers must write their expected lists in that order. Subfolders are left
// out, and a folder that does not exist gives an empty list.
QStringList resultFiles(const QString& directory) { return QDir(directory).entryList(QDir::Files, QDir::Name); }

void writeText(const QString& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // run opens it.
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Every written document parses; returns the file's content.
std::string readDocument(const QString& path)
{
    const std::string content = readWholeFile(path.toStdString());
    // Tables and CSV files are returned unparsed. The check is an EXPECT because the ASSERT macros
    // cannot be used in a function that returns a value.
    if (path.endsWith(QLatin1String(".xml"))) {
        EXPECT_EQ(parseXmlRoot(content), "cPdbPeptide") << path.toStdString();
    }
    return content;
}

// The name serves twice, in the name of the test and in that of the stored files. It must
// therefore be unique and hold only letters, digits and underscores.
struct sGoldenCase {
    const char* name;
    sOptions options;
};

void PrintTo(const sGoldenCase& row, std::ostream* out) { *out << row.name; }

class StructureRunGolden : public testing::TestWithParam<sGoldenCase> { };

// The fixture holds what changes the shape of the documents: two chains, an amino acid with
// OXT at the C terminus, a glycine, a lone residue of unknown type far from the rest (its
// protrusion index is infinite) and a nucleotide beside the peptide (so the two modes differ).
TEST_P(StructureRunGolden, WritesTheStoredDocumentsInBothModes)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    cRunQOR run;
    configure(run, GetParam().options, { QString::fromStdString(fixturePath) }, directory.path());
    const std::vector<sLine> lines = runCollecting(run);
    EXPECT_EQ(run.failedFileCount(), 0);
    // One line opens the input and one closes it, although two modes are run. Stopping here on a
    // mismatch also protects the call of back() below from an empty vector.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines.back().text,
        QStringLiteral("Structure of peptide from ") + QString::fromStdString(fixturePath)
            + QStringLiteral(" analyzed"));

    const QStringList expectedFiles = { QStringLiteral("structure_fixture_202612181030_bound.tbl"),
        QStringLiteral("structure_fixture_202612181030_bound.xml"),
        QStringLiteral("structure_fixture_202612181030_unbound.tbl"),
        QStringLiteral("structure_fixture_202612181030_unbound.xml") };
    // Comparing the whole list also shows that no additional file was left behind.
    ASSERT_EQ(resultFiles(directory.path()), expectedFiles);
    for (const char* mode : { "bound", "unbound" }) {
        for (const char* extension : { "xml", "tbl" }) {
            const QString fileName = QStringLiteral("structure_fixture_202612181030_%1.%2")
                                         .arg(QLatin1String(mode), QLatin1String(extension));
            const std::string content = readDocument(directory.filePath(fileName));
            // The case dpx, for example, is compared with structure/dpx_bound.xml,
            // structure/dpx_bound.tbl and the two unbound files, so a new case needs four stored
            // files.
            expectGolden(std::string("structure/") + GetParam().name + "_" + mode + "." + extension, content);
        }
    }
}

// rasa and dpx are run together with asa, whereas cx and hydrophobicity are run alone. The first
// two cases differ only in writeAsa, which separates computing the areas from writing them.
const sGoldenCase goldenCases[] = {
    { "asa_not_written", { .asa = true } },
    { "asa", { .asa = true, .writeAsa = true } },
    { "rasa", { .asa = true, .rasa = true } },
    { "dpx", { .asa = true, .dpx = true } },
    { "cx", { .cx = true } },
    { "hydrophobicity", { .hydrophobicity = true } },
    { "all", { .asa = true, .writeAsa = true, .rasa = true, .dpx = true, .cx = true, .hydrophobicity = true } },
};

INSTANTIATE_TEST_SUITE_P(Options, StructureRunGolden, testing::ValuesIn(goldenCases),
    [](const testing::TestParamInfo<sGoldenCase>& info) { return std::string(info.param.name); });

// Six atoms of two residues, ALA 1 and GLY 2. All six have a radius in fixtureRadii(), so this
// input causes no yellow line.
const char* const tripeptideOnly = "ATOM      1  N   ALA A   1      -0.677  -1.230  -0.491  1.00 20.00           N\n"
                                   "ATOM      2  CA  ALA A   1      -0.001   0.064  -0.491  1.00 20.00           C\n"
                                   "ATOM      3  C   ALA A   1       1.499  -0.110  -0.491  1.00 20.00           C\n"
                                   "ATOM      4  O   ALA A   1       2.030  -1.227  -0.491  1.00 20.00           O\n"
                                   "ATOM      5  N   GLY A   2       2.250   0.939  -0.490  1.00 20.00           N\n"
                                   "ATOM      6  CA  GLY A   2       3.700   0.771  -0.490  1.00 20.00           C\n"
                                   "END\n";

// The four inputs end in four ways: not opened, rejected while being read, analysed with
// substitute radii, and analysed plainly. Putting the good file last shows that the earlier faults
// do not stop the run.
TEST(StructureRun, MixedFileListReportsEachFaultAndWritesOnlyTheGoodFiles)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // A folder of its own keeps the input files written here out of the listing of results.
    const QString output = directory.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(output));
    const QString unopenable = directory.filePath(QStringLiteral("absent.pdb"));
    // The third line has a coordinate that is not a number.
    const QString rejected = directory.filePath(QStringLiteral("rejected.pdb"));
    writeText(rejected,
        "HEADER    TEST                                    18-DEC-26   1REJ              \n"
        "ATOM      1  N   ALA A   1      -0.677  -1.230  -0.491  1.00 20.00           N\n"
        "ATOM      2  CA  ALA A   1      -0.0x1   0.064  -0.491  1.00 20.00           C\n");
    const QString missingRadii = QString::fromStdString(fixturePath);
    const QString good = directory.filePath(QStringLiteral("good.pdb"));
    writeText(good, tripeptideOnly);

    tRadiiTable radii = fixtureRadii();
    // Both atoms occur in the fixture but not in the good file, so only the fixture gets the
    // yellow line. Each is given 1.6 A instead, and the input still counts as ok.
    radii.erase("A_C8");
    radii.erase("UNK_CA");
    cRunQOR run;
    configure(run, { .asa = true, .writeAsa = true, .dpx = true }, { unopenable, rejected, missingRadii, good }, output,
        radii);
    const std::vector<sLine> lines = runCollecting(run);

    const QColor black(Qt::black), red(Qt::red), yellow(Qt::yellow);
    // Entries 0 and 2 are the red lines, and their texts are used again below as the expected
    // reasons, so a line inserted before them shifts those indexes. The file that cannot be opened
    // has no "Analysing" line, since that is sent only for a file that was opened.
    const std::vector<sLine> expected = {
        { red, QStringLiteral("Could not open file ") + unopenable },
        { black, QStringLiteral("Analysing structure of peptide from ") + rejected + QStringLiteral("...") },
        { red,
            QStringLiteral("There was an error in PDB file ") + rejected
                + QStringLiteral(" at line 3: x coordinate `-0.0x1` is not a number") },
        { black, QStringLiteral("Analysing structure of peptide from ") + missingRadii + QStringLiteral("...") },
        { yellow,
            QStringLiteral(
                "The following radii were not found in radii file: A_C8 (given 1.6 A); UNK_CA (given 1.6 A); ") },
        { black, QStringLiteral("Structure of peptide from ") + missingRadii + QStringLiteral(" analyzed") },
        { black, QStringLiteral("Analysing structure of peptide from ") + good + QStringLiteral("...") },
        { black, QStringLiteral("Structure of peptide from ") + good + QStringLiteral(" analyzed") },
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(run.failedFileCount(), 2);

    // One outcome per input, with the red line as the reason of a failure.
    const std::vector<sInputOutcome>& outcomes = run.inputOutcomes();
    // The loop below indexes expectedOutcomes with the same k, so a longer list of outcomes would
    // read past its end.
    ASSERT_EQ(outcomes.size(), 4u);
    // The last member tells whether atoms were counted. The rejected file has one valid ATOM
    // record before the faulty one, yet its count is expected to be zero.
    const std::tuple<QString, eInputStatus, QString, bool> expectedOutcomes[] = {
        { unopenable, eInputStatus::failed, expected[0].text, false },
        { rejected, eInputStatus::failed, expected[2].text, false },
        { missingRadii, eInputStatus::ok, QString(), true },
        { good, eInputStatus::ok, QString(), true },
    };
    for (size_t k = 0; k < outcomes.size(); ++k) {
        const auto& [path, status, reason, read] = expectedOutcomes[k];
        EXPECT_EQ(outcomes[k].path, path);
        EXPECT_EQ(outcomes[k].status, status) << k;
        EXPECT_EQ(outcomes[k].reason, reason) << k;
        EXPECT_EQ(outcomes[k].atomCount > 0, read) << k;
        // The duration differs from run to run, so only its sign can be checked.
        EXPECT_GE(outcomes[k].seconds, 0.0);
    }
    EXPECT_EQ(outcomes[3].atomCount, 6u);

    QStringList expectedFiles;
    // The nesting and the order of the suffixes reproduce the sorting by name of resultFiles():
    // good before structure_fixture, bound before unbound, tbl before xml.
    for (const char* base : { "good", "structure_fixture" })
        for (const char* suffix : { "_bound.tbl", "_bound.xml", "_unbound.tbl", "_unbound.xml" })
            expectedFiles << QLatin1String(base) + QLatin1Char('_') + timeStamp + QLatin1String(suffix);
    ASSERT_EQ(resultFiles(output), expectedFiles);
    for (const QString& fileName : expectedFiles) {
        const std::string content = readDocument(output + QLatin1Char('/') + fileName);
        // A table must have the DPX column. An XML document must end exactly with its closing tag,
        // which is 14 characters long, so even a newline after it would fail.
        if (fileName.endsWith(QLatin1String(".tbl")))
            EXPECT_NE(content.find("min DPX|"), std::string::npos) << fileName.toStdString();
        else
            EXPECT_EQ(content.substr(content.size() - 14), "</cPdbPeptide>") << fileName.toStdString();
    }
}

// The whole-structure mode alone also closes each file with its "analyzed" line, so that a
// finished file does not look like one still running.
TEST(StructureRun, BoundModeAloneAddsTheSeparatorAndSendsTheAnalyzedLine)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The second dot is deliberate input: results are named after the part before the first dot,
    // so model.new.pdb gives model_202612181030_bound.xml.
    const QString input = directory.filePath(QStringLiteral("model.new.pdb"));
    writeText(input, tripeptideOnly);
    cRunQOR run;
    configure(run, { .asa = true }, { input }, directory.path());
    // This and the next call must come after configure(), which switches on both modes and both
    // kinds of output.
    run.setAnalysisTypes(true, false);
    run.setOutputTypes(true, false);
    const std::vector<sLine> lines = runCollecting(run);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, QStringLiteral("Analysing structure of peptide from ") + input + QStringLiteral("..."));
    EXPECT_EQ(lines[1].text, QStringLiteral("Structure of peptide from ") + input + QStringLiteral(" analyzed"));
    // The input lies in the output folder here, so it appears in the listing next to the single
    // result.
    EXPECT_EQ(resultFiles(directory.path()),
        QStringList({ QStringLiteral("model.new.pdb"), QStringLiteral("model_202612181030_bound.xml") }));
    EXPECT_EQ(run.failedFileCount(), 0);
}

// Nothing creates the output folder named here, and no line complains about it, because the run
// ends before handling any input.
TEST(StructureRun, EmptyFileListEndsAtOnceWithoutALine)
{
    cRunQOR run;
    configure(run, { .asa = true }, {}, QStringLiteral("unused"));
    EXPECT_TRUE(runCollecting(run).empty());
    EXPECT_EQ(run.failedFileCount(), 0);
}

TEST(StructureRun, ResultFilesThatCannotBeCreatedAreReportedAndNotAnalysed)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The folder is deliberately not created. The slash at the end matters for the expected texts
    // below, which append the file name directly.
    const QString output = directory.filePath(QStringLiteral("missing/"));
    const QString input = QString::fromStdString(fixturePath);
    cRunQOR run;
    configure(run, { .asa = true, .writeAsa = true }, { input }, output);
    const std::vector<sLine> lines = runCollecting(run);

    std::vector<sLine> expected = { { QColor(Qt::black),
        QStringLiteral("Analysing structure of peptide from ") + input + QStringLiteral("...") } };
    // This is the order in which the files are attempted, XML before table, not the sorted order
    // of a listing. All four are reported instead of only the first.
    for (const char* suffix : { "_bound.xml", "_bound.tbl", "_unbound.xml", "_unbound.tbl" })
        expected.push_back({ QColor(Qt::red),
            QStringLiteral("Could not create result file ") + output + QStringLiteral("structure_fixture_") + timeStamp
                + QLatin1String(suffix) });
    EXPECT_EQ(lines, expected);
    // Failures are counted by input, so four red lines still make one.
    EXPECT_EQ(run.failedFileCount(), 1);
    EXPECT_FALSE(QFileInfo::exists(output));
}

// Started as a thread and asked to stop as soon as the first file is opened: the run returns
// without writing anything and without opening the second file.
TEST(StructureRun, InterruptionStopsBeforeAnyResultIsWritten)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString input = QString::fromStdString(fixturePath);
    const QString second = directory.filePath(QStringLiteral("second.pdb"));
    ASSERT_TRUE(QFile::copy(input, second));
    const QString output = directory.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(output));
    cRunQOR run;
    configure(run, { .asa = true, .writeAsa = true, .dpx = true, .cx = true }, { input, second }, output);
    std::vector<QString> texts;
    // Without a receiver object the lambda is executed in the thread that sends the signal. The
    // request is therefore in place before the run continues after its first message.
    QObject::connect(&run, &cRunQOR::sendStatusMessage, [&](cStatusMessage& message) {
        texts.push_back(message.text);
        run.requestInterruption();
    });
    // The run has to be started as a thread here, because an interruption request is meant for a
    // running QThread.
    run.start();
    // The limit of 60 seconds turns a run that ignores the request into a failure instead of a
    // hang. After a successful wait the vector filled by the other thread can be read.
    ASSERT_TRUE(run.wait(60000));
    EXPECT_EQ(texts,
        std::vector<QString> {
            QStringLiteral("Analysing structure of peptide from ") + input + QStringLiteral("...") });
    EXPECT_TRUE(resultFiles(output).isEmpty());
    // The second input was not reached, but it counts as failed as well.
    EXPECT_EQ(run.failedFileCount(), 2);
}

// An mmCIF input of several blocks, stopped at the first report of the share read: the reading
// ends within a block, and the input counts as stopped, with no error of its own and no file.
TEST(StructureRun, StopWhileReadingMmcifEndsTheReading)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    std::string text = "data_BIG\nloop_\n_atom_site.group_PDB\n_atom_site.label_atom_id\n_atom_site.label_comp_id\n"
                       "_atom_site.label_asym_id\n_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
                       "_atom_site.Cartn_z\n";
    // Atoms lie in rows of 1000, 1 A apart along x, with 4 A between rows, so no two coincide. For
    // i = 2345 the residue number is 2346, x is 345.5 and y is 2 * 4 with .25 appended, thus 8.25.
    // The rows add up to more than 3 MB, enough for a report before the end of the file.
    for (int i = 0; i < 120000; ++i)
        text += "ATOM CA ALA A " + std::to_string(i + 1) + " " + std::to_string(i % 1000) + ".5 "
            + std::to_string(i / 1000 * 4) + ".25 0.5\n";
    const QString input = directory.filePath(QStringLiteral("big.cif"));
    writeText(input, text);
    const QString output = directory.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(output));
    cRunQOR run;
    configure(run, { .asa = true, .writeAsa = true }, { input }, output);
    std::vector<double> shares;
    QObject::connect(&run, &cRunQOR::readingProgressed, [&](const QString&, double share) {
        shares.push_back(share);
        run.requestInterruption();
    });
    std::vector<sLine> lines;
    QObject::connect(&run, &cRunQOR::sendStatusMessage, [&](cStatusMessage& message) {
        lines.push_back({ message.colour, message.text });
    });
    run.start();
    ASSERT_TRUE(run.wait(60000));
    ASSERT_FALSE(shares.empty());
    // The last share reported must lie in the first half, which shows that the request took effect
    // during the reading and not after it.
    EXPECT_LT(shares.back(), 0.5);
    EXPECT_TRUE(resultFiles(output).isEmpty());
    EXPECT_EQ(run.failedFileCount(), 1);
    // Text cut short by a stop must not be taken for a broken file. Lines of other colours are
    // allowed, so the opening line does no harm.
    for (const sLine& line : lines)
        EXPECT_NE(line.colour, QColor(Qt::red)) << line.text.toStdString();
}

std::string dataFile(const char* name) { return std::string(ZELKON_SOURCE_DIR) + "/data/" + name; }

// The bundled parameter files, as a user's first full run reads them.
struct sBundledTables {
    tRadiiTable radii;
    tStandardAsaTable standardAsa;
    tHydrophobicityTable hydrophobicities;
};

// The ASSERT macros only leave this function, which must return void for them. Callers wrap the
// call in ASSERT_NO_FATAL_FAILURE to stop as well, and the tables come back through the parameter.
void readBundledTables(sBundledTables& tables)
{
    std::ifstream radiiInput(dataFile("protor.radii"));
    std::ifstream standardAsaInput(dataFile("standard.asa"));
    std::ifstream hydrophobicityInput(dataFile("kyte_doolittle.hpb"));
    ASSERT_EQ(getVdWrRadii(radiiInput, tables.radii), 0);
    ASSERT_EQ(getStandardAsa(standardAsaInput, tables.standardAsa), 0);
    ASSERT_EQ(getHydrophobicity(hydrophobicityInput, tables.hydrophobicities), 0);
}

// Every attribute in both modes, XML documents and tables, with the bundled tables.
void configureFullRun(cRunQOR& run, sBundledTables tables, const QString& input, const QString& output)
{
    // rasa and hydrophobicity stay off in this call because configure() would pair them with the
    // fixture's tables. The two setters below switch them on with the bundled ones, so they must
    // come second.
    configure(run, { .asa = true, .writeAsa = true, .dpx = true, .cx = true }, { input }, output, tables.radii);
    run.setRASAAttributes(true, tables.standardAsa);
    run.setHydrophobicityAttributes(true, tables.hydrophobicities);
}

// A real two-chain entry with the bundled parameter files: four documents that parse, every
// residue in each, and the unbound areas of a chain never below its areas in the complex.
TEST(StructureRun, RealEntryWritesFourDocumentsThatParse)
{
    sBundledTables tables;
    ASSERT_NO_FATAL_FAILURE(readBundledTables(tables));

    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString input = QStringLiteral(ZELKON_TEST_DATA_DIR "/1hpv.pdb");
    cRunQOR run;
    configureFullRun(run, tables, input, directory.path());
    const std::vector<sLine> lines = runCollecting(run);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().text, QStringLiteral("Structure of peptide from ") + input + QStringLiteral(" analyzed"));
    EXPECT_EQ(run.failedFileCount(), 0);

    // The entry is loaded a second time, apart from the run, to obtain the expected numbers of
    // chains and residues.
    std::ifstream pdb(input.toStdString());
    cPdbPeptide peptide;
    std::set<std::string> radiiNotFound;
    ASSERT_EQ(peptide.loadFromStream(pdb, tables.radii, radiiNotFound), 0u);
    ASSERT_GE(peptide.chains.size(), 2u);

    // Totals are kept by mode in document order, so the same index means the same chain in both
    // lists.
    std::map<std::string, std::vector<double>> chainTotals;
    for (const char* mode : { "bound", "unbound" }) {
        const QString base
            = directory.filePath(QStringLiteral("1hpv_") + timeStamp + QLatin1Char('_') + QLatin1String(mode));
        const std::string xml = readDocument(base + QStringLiteral(".xml"));
        QXmlStreamReader reader(QByteArray::fromStdString(xml));
        std::size_t residueCount = 0;
        QStringList path;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement()) {
                path << reader.name().toString();
                // The full path from the root is compared, so elements of the same name at another
                // level are not counted.
                if (path.join(QLatin1Char('/')) == QLatin1String("cPdbPeptide/chains/chain/residues/residue"))
                    ++residueCount;
                if (path.join(QLatin1Char('/')) == QLatin1String("cPdbPeptide/chains/chain/asa/total")) {
                    chainTotals[mode].push_back(reader.readElementText().toDouble());
                    // readElementText() has already consumed the end tag, so the branch for end
                    // elements will not see it and the name must be removed here to keep the path
                    // balanced.
                    path.removeLast();
                }
            } else if (reader.isEndElement()) {
                path.removeLast();
            }
        }
        EXPECT_EQ(residueCount, peptide.residues.size()) << mode;

        const std::string table = readDocument(base + QStringLiteral(".tbl"));
        // Newlines are counted, so the last row must end with one too. An entry of 200 residues
        // would need 216.
        const auto lineCount = static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n'));
        // Header: three names, two ASA settings, rasa file, two CX settings, hydrophobicity
        // file, five totals and the empty line; then the titles.
        EXPECT_EQ(lineCount, 15 + 1 + peptide.residues.size()) << mode;
    }
    ASSERT_EQ(chainTotals["bound"].size(), peptide.chains.size());
    ASSERT_EQ(chainTotals["unbound"].size(), peptide.chains.size());
    // The comparison is strict: each chain has to lose some area to its neighbours in the complex,
    // so an entry with a chain that touches no other would fail.
    for (std::size_t c = 0; c < peptide.chains.size(); ++c)
        EXPECT_GT(chainTotals["unbound"][c], chainTotals["bound"][c]) << "chain " << c;
}

// The documents are formatted in parts of a chain on several threads, and the chains taken alone
// are computed side by side: the bytes must be those of one thread. 1a0q's chains are longer
// than one part, so parts end inside a chain as well as at its end; the CSV table's parts cross
// from one chain into the next.
TEST(StructureRun, RealEntryGivesTheSameBytesOnAnyNumberOfThreads)
{
    sBundledTables tables;
    ASSERT_NO_FATAL_FAILURE(readBundledTables(tables));

    const QString input = QStringLiteral(ZELKON_TEST_DATA_DIR "/1a0q.pdb");
    std::map<std::string, std::string> firstContents;
    // One thread must come first, since the first pass stores the contents that the later ones are
    // compared with.
    for (const unsigned threads : { 1u, 3u, 8u }) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        QTemporaryDir directory;
        ASSERT_TRUE(directory.isValid());
        cRunQOR run;
        configureFullRun(run, tables, input, directory.path());
        run.setComputeThreadCount(threads);
        run.setCsvOutput(true);
        runCollecting(run);
        ASSERT_EQ(run.failedFileCount(), 0);
        const QStringList files = resultFiles(directory.path());
        // Two modes times three kinds of file: XML, table and CSV.
        ASSERT_EQ(files.size(), 6);
        for (const QString& file : files) {
            const std::string content = readDocument(directory.filePath(file));
            if (file.endsWith(QStringLiteral(".csv"))) {
                // One row per residue, as the table holds below its 16 lines of head.
                QString tableFile = file;
                tableFile.replace(QStringLiteral(".csv"), QStringLiteral(".tbl"));
                const std::string table = readDocument(directory.filePath(tableFile));
                // A CSV file has one line of titles where the table has 16 lines of head, hence
                // the difference of 15. With 300 residues that is 301 + 15 = 316.
                EXPECT_EQ(
                    std::count(content.begin(), content.end(), '\n') + 15, std::count(table.begin(), table.end(), '\n'))
                    << file.toStdString();
            }
            // emplace() leaves an existing entry alone, so from the second pass on it returns the
            // one-thread content. The fixed time stamp makes the file names equal in all passes,
            // which lets them serve as keys.
            auto [first, inserted] = firstContents.emplace(file.toStdString(), content);
            if (!inserted) {
                // Comparing inside EXPECT_TRUE keeps a failure from printing two whole documents.
                EXPECT_TRUE(first->second == content) << file.toStdString() << " differs from one thread's";
            }
        }
    }
}

} // namespace
