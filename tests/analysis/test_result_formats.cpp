// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV tables and the structure files as the two runs write them, beside the XML documents
// and tables: their names, their order, and what of the run's settings they show.
#include "../support/csv_reader.h"
#include "../support/golden.h"
#include "crunqor_linux.h"
#include "run_vex_linux.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

const QString stamp = QStringLiteral("202612181030");
const QString fixturePath = QStringLiteral(ZELKON_TEST_DATA_DIR "/structure_fixture.pdb");

tRadiiTable bundledRadii()
{
    tRadiiTable radii;
    std::ifstream input(ZELKON_SOURCE_DIR "/data/protor.radii");
    EXPECT_EQ(getVdWrRadii(input, radii), 0);
    return radii;
}

void setFiles(cRunQOR& run, QStringList files) { run.setFilesfForAnalysis(files); }
void setFiles(cRunVEX& run, QStringList files) { run.setFilesForAnalysis(files); }

// Common settings, then the run on the calling thread.
template <typename Run> void configureAndRun(Run& run, const QTemporaryDir& directory)
{
    QString output = directory.path();
    tRadiiTable radii = bundledRadii();
    setFiles(run, { fixturePath });
    run.setOutputDirectoryName(output);
    run.setRadii(radii);
    run.setRadiiFilename("protor.radii");
    run.setTimeStamp(stamp);
    run.setComputeThreadCount(2);
    run.run();
}

QStringList writtenFiles(const QTemporaryDir& directory)
{
    return QDir(directory.path()).entryList(QDir::Files, QDir::Name);
}

std::string fileText(const QTemporaryDir& directory, const QString& name)
{
    return readWholeFile(directory.filePath(name).toStdString());
}

// B-factor columns of the ATOM records.
std::vector<std::string> bFactors(const std::string& pdb)
{
    std::vector<std::string> columns;
    std::istringstream lines(pdb);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ATOM  ", 0) == 0)
            columns.push_back(line.substr(60, 6));
    }
    return columns;
}

double totalAreaOfTable(const std::string& table)
{
    const std::string label = "total ASA: ";
    const std::size_t at = table.find(label);
    EXPECT_NE(at, std::string::npos);
    return std::stod(table.substr(at + label.size()));
}

} // namespace

// A run of both modes with every output: per mode the XML, the table, the CSV table and the
// structure file. The CSV rows are the table's rows; the B-factors of each mode add up to that
// mode's total area in its table.
TEST(ResultFormats, StructureRunWritesCsvAndStructureFilesPerMode)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    cRunQOR run;
    run.setOutputTypes(true, true);
    run.setCsvOutput(true);
    run.setStructureOutput(true, eStructureValue::asa);
    run.setAnalysisTypes(true, true);
    run.setASAAttributes(true, 1.4, 0.25, true);
    configureAndRun(run, directory);
    EXPECT_EQ(run.failedFileCount(), 0);

    const QString stem = QStringLiteral("structure_fixture_") + stamp;
    QStringList expected;
    for (const char* mode : { "_bound", "_unbound" })
        for (const char* suffix : { ".csv", ".pdb", ".tbl", ".xml" })
            expected << stem + QLatin1String(mode) + QLatin1String(suffix);
    ASSERT_EQ(writtenFiles(directory), expected);

    for (const char* mode : { "bound", "unbound" }) {
        SCOPED_TRACE(mode);
        const QString name = stem + QLatin1Char('_') + QLatin1String(mode);
        const tCsvRecords csv = readCsv(fileText(directory, name + QStringLiteral(".csv")));
        ASSERT_EQ(csv.size(), 6u); // header and five residues
        ASSERT_EQ(csv[0].size(), 11u); // identity and the five areas
        for (std::size_t r = 1; r < csv.size(); ++r) {
            EXPECT_EQ(csv[r][0], fixturePath.toStdString());
            EXPECT_EQ(csv[r][2], mode);
        }

        const std::vector<std::string> columns = bFactors(fileText(directory, name + QStringLiteral(".pdb")));
        ASSERT_EQ(columns.size(), 29u); // every atom of the fixture
        double sum = 0;
        for (const std::string& column : columns)
            sum += std::stod(column);
        // The totals count every atom read, the lone UNK residue's too, in both modes.
        EXPECT_NEAR(sum, totalAreaOfTable(fileText(directory, name + QStringLiteral(".tbl"))), 0.005 * columns.size());
    }
}

// A structure value the run did not compute is undefined on every atom, not the zeros the atoms
// start with.
TEST(ResultFormats, StructureValueNotComputedIsUndefinedOnEveryAtom)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    cRunQOR run;
    run.setOutputTypes(false, false);
    run.setStructureOutput(true, eStructureValue::protrusionIndex);
    run.setAnalysisTypes(true, false);
    run.setASAAttributes(true, 1.4, 0.25, true);
    configureAndRun(run, directory);
    ASSERT_EQ(writtenFiles(directory), QStringList { QStringLiteral("structure_fixture_") + stamp + "_bound.pdb" });
    const std::vector<std::string> columns = bFactors(fileText(directory, writtenFiles(directory)[0]));
    ASSERT_EQ(columns.size(), 29u);
    for (const std::string& column : columns)
        EXPECT_EQ(column, " -1.00");
}

// An mmCIF input gives an mmCIF structure file, which its own tools read back.
TEST(ResultFormats, StructureFileTakesTheFormatOfTheInput)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    cRunQOR run;
    run.setOutputTypes(false, false);
    run.setStructureOutput(true, eStructureValue::asa);
    run.setAnalysisTypes(true, false);
    run.setASAAttributes(true, 1.4, 0.25, true);
    QString output = directory.path();
    tRadiiTable radii = bundledRadii();
    QStringList files { QStringLiteral(ZELKON_TEST_DATA_DIR "/1a8o.cif.gz"), fixturePath };
    run.setFilesfForAnalysis(files);
    run.setOutputDirectoryName(output);
    run.setRadii(radii);
    run.setTimeStamp(stamp);
    run.run();
    EXPECT_EQ(run.failedFileCount(), 0);
    EXPECT_EQ(writtenFiles(directory),
        (QStringList { QStringLiteral("1a8o_") + stamp + "_bound.cif",
            QStringLiteral("structure_fixture_") + stamp + "_bound.pdb" }));
    const std::string cif = fileText(directory, QStringLiteral("1a8o_") + stamp + "_bound.cif");
    EXPECT_EQ(cif.rfind("data_", 0), 0u);
    EXPECT_NE(cif.find("_atom_site.B_iso_or_equiv"), std::string::npos);
}

// Each chosen kind once per format, XML documents first, then tables, then CSV tables.
TEST(ResultFormats, InteractionRunWritesACsvTableOfEachChosenKind)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    cRunVEX run;
    run.setInteractionCriterion(IC_MAXIMUM_DISTANCE, 4.5);
    run.setOutputTypes(false, true);
    run.setCsvOutput(true);
    run.setOutputFileTypes(true, false, true);
    configureAndRun(run, directory);
    EXPECT_EQ(run.failedFileCount(), 0);
    const QString stem = QStringLiteral("structure_fixture_") + stamp;
    EXPECT_EQ(writtenFiles(directory),
        (QStringList { stem + "_binding_status.csv", stem + "_binding_status.tbl", stem + "_contacts.csv",
            stem + "_contacts.tbl" }));
    const tCsvRecords status = readCsv(fileText(directory, stem + "_binding_status.csv"));
    ASSERT_EQ(status.size(), 6u);
    EXPECT_EQ(status[1][0], fixturePath.toStdString());
    EXPECT_EQ(status[1].back(), "MaximumDistance");
    // The peptide and the nucleotide touch: one row per contact of the table, both directions.
    const tCsvRecords contacts = readCsv(fileText(directory, stem + "_contacts.csv"));
    std::istringstream table(fileText(directory, stem + "_contacts.tbl"));
    std::size_t tableRows = 0;
    for (std::string line; std::getline(table, line);)
        tableRows += line.find("MaximumDistance") != std::string::npos;
    EXPECT_GT(tableRows, 0u);
    EXPECT_EQ(contacts.size(), tableRows + 1);
}
