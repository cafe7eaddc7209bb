// SPDX-License-Identifier: GPL-3.0-or-later
#include "../support/golden.h"
#include "run_vex_linux.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Runs cRunVEX over PDB files in temporary directories and checks the result files, status lines
// and failure counts that come out. Most inputs are built atom by atom as text with coordinates
// chosen so that one glycine pair is in contact and the other is not. cRunFixture sets up a run
// with everything switched on and records its status messages; a test then narrows the settings,
// names inputs and output, and starts the run last. Most tests call run() directly and so work on
// the calling thread, while the stop and destruction tests need a real thread and use start(). The
// fixed stamp becomes part of each result name, which makes the names predictable.
const QString stamp = QStringLiteral("202601021530");

// PDB records are read by column, so the widths in the format are the contract: the chain lands in
// column 22, the coordinates in 31 to 54 and the element in 78. The element is the first letter of
// the atom name, which holds for N, CA, C and O but would not for a two-letter element.
std::string atomLine(
    int serial, const char* name, const char* residueName, char chain, int residueNumber, double x, double y, double z)
{
    // A record takes 78 characters plus the newline and the terminating zero, 80 in all, as long
    // as the values fit their field widths.
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5d  %-3s %3s %c%4d    %8.3f%8.3f%8.3f  1.00  0.00           %c\n", serial,
        name, residueName, chain, residueNumber, x, y, z, name[0]);
    return line;
}

// Two glycines of chain A facing two of chain B 4 A away along x; the second pair 10 A apart.
std::string twoChainPdb()
{
    // The 9XYZ here is what the tables later print as pdb_id.
    std::string text = "HEADER    TEST COMPLEX                            01-JAN-26   9XYZ              \n";
    int serial = 1;
    const char* names[] = { "N", "CA", "C", "O" };
    for (const char chain : { 'A', 'B' }) {
        const double x = chain == 'A' ? 0.0 : 4.0;
        for (int residue = 1; residue <= 2; ++residue) {
            // The 40 A step in y keeps the first residues away from the second ones, so only
            // residues of equal number can meet across the chains.
            const double y = residue == 1 ? 0.0 : 40.0;
            // Added to chain B's x of 4, this puts its second residue at x = 10, beyond the
            // fixture's 4.5 A criterion, while the first stays within it at 4.
            const double offset = (chain == 'B' && residue == 2) ? 6.0 : 0.0;
            for (int a = 0; a < 4; ++a)
                text += atomLine(serial++, names[a], "GLY", chain, residue, x + offset, y, 1.4 * a);
        }
    }
    return text + "END\n";
}

// Keys join residue and atom name. All four atoms of the generated glycines are covered, so a run
// with this table has no missing radius to report.
tRadiiTable glycineRadii() { return { { "GLY_N", 1.65 }, { "GLY_CA", 1.87 }, { "GLY_C", 1.76 }, { "GLY_O", 1.4 } }; }

// The stream is a temporary that is closed at the end of the statement, so the text is on disk
// before a run opens the file. Binary mode keeps the line ends as given.
void writeText(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// Holds copies of a message's colour and text, so a test can look at them after the signal has
// returned.
struct sStatusLine {
    QColor colour;
    QString text;
};

// Runs on the calling thread with the status signal connected directly, as the window does.
class cRunFixture {
public:
    cRunFixture()
    {
        QObject::connect(
            &run, &cRunVEX::sendStatusMessage, &run,
            [this](cStatusMessage& message) {
                // A direct connection calls this on whichever thread emits the signal, which is
                // not the test's own thread once start() is used.
                std::lock_guard<std::mutex> lock(linesLock);
                lines.push_back({ message.colour, message.text });
            },
            Qt::DirectConnection);
        run.setTimeStamp(stamp);
        run.setComputeThreadCount(1);
        tRadiiTable radii = glycineRadii();
        run.setRadii(radii);
        run.setRadiiFilename("glycine.radii");
        // Lies between the two distances of twoChainPdb: 4 A is a contact, 10 A is not.
        run.setInteractionCriterion(IC_MAXIMUM_DISTANCE, 4.5);
        // The first flag turns on XML and the second the .tbl tables. With the three kinds of
        // result enabled below, one input gives 2 x 3 = 6 files.
        run.setOutputTypes(true, true);
        // The first flag is the contacts result; tests that want a single kind keep just that one.
        run.setOutputFileTypes(true, true, true);
    }

    void setFiles(QStringList files) { run.setFilesForAnalysis(files); }
    void setOutput(QString directory) { run.setOutputDirectoryName(directory); }

    // Gives the messages in order of arrival, so a test can compare the whole sequence at once. It
    // reads lines without the lock and must be called after the run has ended.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> result;
        for (const sStatusLine& line : lines)
            result.push_back(line.text.toStdString());
        return result;
    }

    // Declared before lines and therefore destroyed after it. A run started on its own thread has
    // to be waited for before the fixture goes away, since the connected lambda still writes to
    // lines.
    cRunVEX run;
    std::mutex linesLock;
    std::vector<sStatusLine> lines;
};

// Sorting by name makes the list comparable with a literal one; subdirectories are left out.
QStringList resultFiles(const QString& directory) { return QDir(directory).entryList(QDir::Files, QDir::Name); }

} // namespace

TEST(VexRun, WritesSixFilesNamedByBaseAndStamp)
{
    QTemporaryDir directory;
    // The name has two dots on purpose: results are named "complex", cut at the first dot, not
    // "complex.model1".
    const QString input = directory.filePath(QStringLiteral("complex.model1.pdb"));
    writeText(input, twoChainPdb());
    const QString output = directory.filePath(QStringLiteral("out"));
    QDir().mkpath(output);

    cRunFixture fixture;
    fixture.setFiles({ input });
    fixture.setOutput(output);
    fixture.run.run();

    const QStringList expected = {
        QStringLiteral("complex_202601021530_binding_residues.tbl"),
        QStringLiteral("complex_202601021530_binding_residues.xml"),
        QStringLiteral("complex_202601021530_binding_status.tbl"),
        QStringLiteral("complex_202601021530_binding_status.xml"),
        QStringLiteral("complex_202601021530_contacts.tbl"),
        QStringLiteral("complex_202601021530_contacts.xml"),
    };
    // Compares the complete listing, so an extra file fails the test as much as a missing one.
    EXPECT_EQ(resultFiles(output), expected);
    for (const QString& name : expected) {
        if (name.endsWith(QStringLiteral(".xml"))) {
            EXPECT_FALSE(parseXmlRoot(readWholeFile((output + QLatin1Char('/') + name).toStdString())).empty());
        }
    }
    const std::string contacts
        = readWholeFile((output + QStringLiteral("/complex_202601021530_contacts.tbl")).toStdString());
    // The contact between the first glycines appears twice, once from each chain's side. The
    // second pair, 10 A apart, must not appear.
    EXPECT_EQ(contacts,
        "pdb_id: 9XYZ\n"
        "radii_filename: glycine.radii\n"
        "MD_threshold: 4.5\n"
        "A     1  GLY  B     1  GLY     MaximumDistance\n"
        "B     1  GLY  A     1  GLY     MaximumDistance\n");

    // Exactly two messages also means that no radius was reported missing. The assertion stops the
    // test before the indexing below could run past the end.
    ASSERT_EQ(fixture.lines.size(), 2u);
    EXPECT_EQ(
        fixture.lines[0].text, QStringLiteral("Analysing contacts of peptide from ") + input + QStringLiteral("..."));
    EXPECT_EQ(fixture.lines[1].text, QStringLiteral("Contacts of peptide from ") + input + QStringLiteral(" analyzed"));
    EXPECT_EQ(fixture.lines[1].colour, QColor(Qt::black));
    EXPECT_EQ(fixture.run.failedFileCount(), 0);
}

TEST(VexRun, OutputDirectorySeparator)
{
    QTemporaryDir directory;
    const QString input = directory.filePath(QStringLiteral("1abc.pdb"));
    writeText(input, twoChainPdb());
    // A directory given with or without its final slash must lead to the same place. Were the
    // separator left out, the first pass would write "out01abc_..." beside the directory and the
    // listing of out0 would be empty.
    for (const QString& suffix : { QString(), QStringLiteral("/") }) {
        // The suffix length, 0 or 1, gives each pass a directory of its own, so the second cannot
        // pass on the first one's file.
        const QString output = directory.filePath(QStringLiteral("out") + QString::number(suffix.size()));
        QDir().mkpath(output);
        cRunFixture fixture;
        fixture.run.setOutputTypes(false, true);
        fixture.run.setOutputFileTypes(true, false, false);
        fixture.setFiles({ input });
        fixture.setOutput(output + suffix);
        fixture.run.run();
        EXPECT_EQ(resultFiles(output), QStringList { QStringLiteral("1abc_202601021530_contacts.tbl") })
            << suffix.toStdString();
    }
}

TEST(VexRun, FailuresAreReportedAndSkipped)
{
    QTemporaryDir directory;
    const QString good = directory.filePath(QStringLiteral("good.pdb"));
    writeText(good, twoChainPdb());
    const QString truncated = directory.filePath(QStringLiteral("short.pdb"));
    // An ATOM line cut short before the z coordinate, after a REMARK line.
    writeText(truncated, "REMARK   1 CUT SHORT\nATOM      1  N   GLY A   1       0.000   0.000\n");
    const QString missing = directory.filePath(QStringLiteral("missing.pdb"));
    const QString output = directory.filePath(QStringLiteral("out"));
    QDir().mkpath(output);

    cRunFixture fixture;
    // Replaces the fixture's table rather than adding to it, which leaves GLY_C and GLY_O without
    // a radius.
    tRadiiTable partial = { { "GLY_N", 1.65 }, { "GLY_CA", 1.87 } };
    fixture.run.setRadii(partial);
    // The good file comes last, so its results show that the two failures before it did not end
    // the run.
    fixture.setFiles({ missing, truncated, good });
    fixture.setOutput(output);
    fixture.run.run();

    const std::vector<std::string> expected = {
        "Could not open file " + missing.toStdString(),
        "Analysing contacts of peptide from " + truncated.toStdString() + "...",
        "There was an error in PDB file " + truncated.toStdString() + " at line 2",
        "Analysing contacts of peptide from " + good.toStdString() + "...",
        "The following radii were not found in radii file: GLY_C (given 1.6 A); GLY_O (given 1.6 A); ",
        "Contacts of peptide from " + good.toStdString() + " analyzed",
    };
    EXPECT_EQ(fixture.texts(), expected);
    ASSERT_EQ(fixture.lines.size(), expected.size());
    EXPECT_EQ(fixture.lines[0].colour, QColor(Qt::red));
    EXPECT_EQ(fixture.lines[2].colour, QColor(Qt::red));
    EXPECT_EQ(fixture.lines[4].colour, QColor(Qt::yellow));
    // The missing and the truncated file; the one with substituted radii does not count.
    EXPECT_EQ(fixture.run.failedFileCount(), 2);
    for (const QString& name : resultFiles(output))
        EXPECT_TRUE(name.startsWith(QStringLiteral("good_"))) << name.toStdString();
    EXPECT_EQ(resultFiles(output).size(), 6);
}

TEST(VexRun, UncreatableResultFileIsReported)
{
    QTemporaryDir directory;
    const QString input = directory.filePath(QStringLiteral("1abc.pdb"));
    writeText(input, twoChainPdb());
    // Never created here, and the run does not create it either, so opening a result file in it
    // fails.
    const QString output = directory.filePath(QStringLiteral("no/such/directory"));

    cRunFixture fixture;
    // Leaves contacts alone, but still in both formats of the fixture, so there are two files to
    // fail on, XML first.
    fixture.run.setOutputFileTypes(true, false, false);
    fixture.setFiles({ input });
    fixture.setOutput(output);
    fixture.run.run();

    // No "analyzed" line: the file's results were not written.
    const std::vector<std::string> texts = fixture.texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], "Could not create result file " + output.toStdString() + "/1abc_202601021530_contacts.xml");
    EXPECT_EQ(texts[2], "Could not create result file " + output.toStdString() + "/1abc_202601021530_contacts.tbl");
    EXPECT_EQ(fixture.lines[1].colour, QColor(Qt::red));
    // Failures are counted by input, not by result file: two files could not be written, yet the
    // count is 1.
    EXPECT_EQ(fixture.run.failedFileCount(), 1);
}

TEST(VexRun, StopBetweenFilesLeavesOnlyCompleteResults)
{
    QTemporaryDir directory;
    QStringList inputs;
    for (int k = 0; k < 3; ++k) {
        inputs << directory.filePath(QStringLiteral("p%1.pdb").arg(k));
        writeText(inputs.back(), twoChainPdb());
    }
    const QString output = directory.filePath(QStringLiteral("out"));
    QDir().mkpath(output);

    cRunFixture fixture;
    fixture.setFiles(inputs);
    fixture.setOutput(output);
    // Stop is asked for while the second file is being read: it must leave no result of it.
    QObject::connect(
        &fixture.run, &cRunVEX::progressChanged, &fixture.run,
        [&fixture](int filesDone, int, const QString&) {
            if (filesDone == 1)
                fixture.run.requestInterruption();
        },
        Qt::DirectConnection);
    // An interruption request acts on a running QThread, so run() on the calling thread would not
    // do here. The progress lambda is connected directly because a queued call would wait for this
    // thread's event loop, while this thread is blocked in wait().
    fixture.run.start();
    ASSERT_TRUE(fixture.run.wait(60000));
    const QStringList written = resultFiles(output);
    // The complete set of the first input, which was finished before the stop.
    EXPECT_EQ(written.size(), 6);
    for (const QString& name : written)
        EXPECT_TRUE(name.startsWith(QStringLiteral("p0_"))) << name.toStdString();
    // The stopped file and the one never reached have no results: both count as failed.
    EXPECT_EQ(fixture.run.failedFileCount(), 2);
    std::vector<eInputStatus> statuses;
    for (const sInputOutcome& outcome : fixture.run.inputOutcomes())
        statuses.push_back(outcome.status);
    // Outcomes keep the order of the inputs, and an input never begun has the same status as the
    // one interrupted. The extra parentheses keep the macro from splitting the braced list at its
    // commas.
    EXPECT_EQ(statuses, (std::vector { eInputStatus::ok, eInputStatus::stopped, eInputStatus::stopped }));
}

// Destroyed while it runs (the window closing mid-run): the destructor stops the thread and waits
// for it, where destroying a running QThread would abort the program.
TEST(VexRun, DestroyingARunningRunWaitsForIt)
{
    QTemporaryDir directory;
    const QString input = QStringLiteral(ZELKON_TEST_DATA_DIR "/1tii.pdb");
    // Held by pointer so that the test chooses the moment of destruction.
    auto run = std::make_unique<cRunVEX>();
    // Inputs of distinct names: one name given twice is refused before any work, and a run that
    // ends at once would not be running any more.
    ASSERT_TRUE(QDir(directory.path()).mkdir(QStringLiteral("inputs")));
    QStringList files;
    // Two hundred copies give the thread enough work to be still busy when it is destroyed.
    for (int i = 0; i < 200; ++i) {
        files << directory.filePath(QStringLiteral("inputs/1tii_%1.pdb").arg(i));
        ASSERT_TRUE(QFile::copy(input, files.back()));
    }
    QString output = directory.path();
    run->setFilesForAnalysis(files);
    run->setOutputDirectoryName(output);
    run->setOutputTypes(false, true);
    run->setOutputFileTypes(true, false, false);
    run->setInteractionCriterion(IC_MAXIMUM_DISTANCE, 4.5);
    run->start();
    ASSERT_TRUE(run->isRunning());
    run.reset();
    // Getting here is the check itself, since an abort would have ended the test program.
    SUCCEED();
}

TEST(VexRun, AtomPairTableRunUsesFixedVanDerWaalsAllowance)
{
    // Glycines facing each other 4 A apart (N to N within 1.65 + 1.65 + 1.125) and 6 A apart
    // (beyond it); no table entries, so only the van der Waals test decides.
    std::string pdb = "HEADER    TEST COMPLEX                            01-JAN-26   9XYZ              \n";
    int serial = 1;
    const char* names[] = { "N", "CA", "C", "O" };
    for (const char chain : { 'A', 'B' }) {
        for (int residue = 1; residue <= 2; ++residue) {
            // Chain B's residues stand at 4 and 6 A. The widest limit among facing atoms is that
            // of CA, 1.87 + 1.87 + 1.125 = 4.865 A, so the second pair is out of reach for every
            // atom, while the O atoms, with 3.925 A, miss even at 4.
            const double x = chain == 'A' ? 0.0 : (residue == 1 ? 4.0 : 6.0);
            for (int a = 0; a < 4; ++a)
                pdb += atomLine(serial++, names[a], "GLY", chain, residue, x, residue == 1 ? 0.0 : 40.0, 1.4 * a);
        }
    }
    QTemporaryDir directory;
    const QString input = directory.filePath(QStringLiteral("merix.pdb"));
    writeText(input, pdb + "END\n");

    cRunFixture fixture;
    // The distance passed is 0, yet the pair 4 A apart is found: the limit comes from the radii
    // and the fixed allowance, not from this argument.
    fixture.run.setInteractionCriterion(IC_MERIX, 0);
    tContactMap noEntries;
    fixture.run.setContactMap(noEntries);
    fixture.run.setOutputTypes(false, true);
    fixture.run.setOutputFileTypes(true, false, false);
    fixture.setFiles({ input });
    fixture.setOutput(directory.path());
    fixture.run.run();

    // The header has no threshold line for this criterion, and each contact names the test that
    // accepted it in a further column.
    EXPECT_EQ(readWholeFile(directory.filePath(QStringLiteral("merix_202601021530_contacts.tbl")).toStdString()),
        "pdb_id: 9XYZ\n"
        "radii_filename: glycine.radii\n"
        "A     1  GLY  B     1  GLY               MERIX       vanDerWaals\n"
        "B     1  GLY  A     1  GLY               MERIX       vanDerWaals\n");
}
