// SPDX-License-Identifier: GPL-3.0-or-later
// The interface summary as the interaction run writes it: the planned files, their contents
// against golden files, partners that do not fit the structure, and the configuration keys.
#include "../support/golden.h"
#include "configured_run.h"
#include "interface_documents.h"
#include "result_plan.h"
#include "run_vex_linux.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const QString stamp = QStringLiteral("202601021530");

// The text with every occurrence of from replaced, so that a temporary folder does not reach
// the golden files.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

struct sRunResult {
    QStringList files;
    std::vector<QString> redLines;
    int failed = 0;
};

// One interaction run over copies of the entries in a fresh folder, with the bundled radii and
// contact table.
sRunResult runInterfaces(const QTemporaryDir& directory, sInteractionSettings settings, const QStringList& entries)
{
    QStringList inputs;
    for (const QString& entry : entries) {
        const QString input = directory.filePath(entry);
        QFile::copy(QStringLiteral(ZELKON_TEST_DATA_DIR "/") + entry, input);
        inputs << input;
    }
    const QString output = directory.filePath(QStringLiteral("out"));
    QDir().mkpath(output);
    settings.outputDir = output;
    settings.radiiFilename = QStringLiteral(ZELKON_SOURCE_DIR "/data/protor.radii");
    sConfiguredInteractionRun configured;
    const auto problem = configureInteractionRun(
        settings, inputs.size(), QStringLiteral(ZELKON_SOURCE_DIR "/data/aa_contacts.txt"), configured);
    EXPECT_FALSE(problem.has_value()) << (problem ? problem->text().toStdString() : "");
    // The documents print the name as given; the folder differs from machine to machine.
    configured.settings.radiiFilename = QStringLiteral("protor.radii");

    cRunVEX run;
    sRunResult result;
    std::mutex linesLock;
    QObject::connect(
        &run, &cRunVEX::sendStatusMessage, &run,
        [&](cStatusMessage& message) {
            const std::lock_guard lock(linesLock);
            if (message.colour == Qt::red)
                result.redLines.push_back(message.text);
        },
        Qt::DirectConnection);
    run.setConfiguration(std::make_shared<const sConfiguredInteractionRun>(std::move(configured)));
    run.setFilesForAnalysis(inputs);
    run.setTimeStamp(stamp);
    run.setComputeThreadCount(2);
    run.run();
    result.files = QDir(output).entryList(QDir::Files, QDir::Name);
    result.failed = run.failedFileCount();
    return result;
}

sInteractionSettings interfaceSettings()
{
    sInteractionSettings settings;
    settings.contactCriterion = criterionAtomPairs;
    settings.writeInterfaces = true;
    settings.writeXml = true;
    settings.writeTable = true;
    settings.writeCsv = true;
    return settings;
}

} // namespace

TEST(InterfaceOutput, PlannedAfterTheOtherDocumentsOfEachFormat)
{
    sInteractionSettings settings = interfaceSettings();
    settings.writeContacts = true;
    const std::vector<sPlannedResult> expected = {
        { eResultContent::contacts, eResultFormat::xml },
        { eResultContent::interfaces, eResultFormat::xml },
        { eResultContent::contacts, eResultFormat::table },
        { eResultContent::interfaces, eResultFormat::table },
        { eResultContent::contacts, eResultFormat::csv },
        { eResultContent::interfaces, eResultFormat::csv },
        { eResultContent::interfaceResidues, eResultFormat::csv },
    };
    EXPECT_EQ(interactionResultPlan(settings), expected);
    EXPECT_EQ(
        (sPlannedResult { eResultContent::interfaceResidues, eResultFormat::csv }.suffix()), "_interface_residues.csv");
    settings.writeCsv = false;
    EXPECT_EQ(interactionResultPlan(settings).size(), 4u) << "the residue table is a CSV table only";
}

// Every pair of the protease dimer and of the repressor on its two DNA strands, in all four
// files; the folder of the inputs is replaced by INPUT.
TEST(InterfaceOutput, GoldenDocumentsOfEveryPair)
{
    QTemporaryDir directory;
    const sRunResult result
        = runInterfaces(directory, interfaceSettings(), { QStringLiteral("1hpv.pdb"), QStringLiteral("1lcd.pdb") });
    EXPECT_EQ(result.failed, 0);
    EXPECT_TRUE(result.redLines.empty());
    ASSERT_EQ(result.files.size(), 8u) << result.files.join(QLatin1Char(' ')).toStdString();
    const std::string folder = directory.path().toStdString();
    for (const char* entry : { "1hpv", "1lcd" }) {
        for (const char* suffix :
            { "_interfaces.xml", "_interfaces.tbl", "_interfaces.csv", "_interface_residues.csv" }) {
            const std::string name = std::string(entry) + "_202601021530" + suffix;
            const std::string written = readWholeFile(folder + "/out/" + name);
            expectGolden("interaction/" + std::string(entry) + suffix, replaced(written, folder, "INPUT"));
            if (std::string(suffix).ends_with(".xml")) {
                EXPECT_EQ(parseXmlRoot(written), "peptideInterfaces");
            }
        }
    }
}

// The ASA change criterion pairs no residues: residue_contacts is undefined, written as the
// documents write every undefined value (-1 in the XML and the table, an empty CSV cell), and
// the other counts stay.
TEST(InterfaceOutput, ResidueContactsUndefinedUnderTheAsaChangeCriterion)
{
    QTemporaryDir directory;
    sInteractionSettings settings = interfaceSettings();
    settings.contactCriterion = criterionAsaChange;
    const sRunResult result = runInterfaces(directory, settings, { QStringLiteral("1hpv.pdb") });
    EXPECT_EQ(result.failed, 0);
    const std::string out = directory.filePath(QStringLiteral("out/1hpv_202601021530")).toStdString();
    const std::string xml = readWholeFile(out + "_interfaces.xml");
    EXPECT_NE(xml.find("<residue_contacts>-1</residue_contacts>"), std::string::npos);
    EXPECT_NE(xml.find("<ionic_pairs>7</ionic_pairs>"), std::string::npos);

    const std::string table = readWholeFile(out + "_interfaces.tbl");
    const std::string row = table.substr(table.rfind('\n', table.size() - 2) + 1);
    std::istringstream cells(row);
    std::vector<std::string> fields { std::istream_iterator<std::string>(cells), {} };
    ASSERT_EQ(fields.size(), 11u) << row;
    EXPECT_EQ(fields[7], "-1") << row;
    EXPECT_EQ(fields[8], "7") << row;

    const std::string csv = readWholeFile(out + "_interfaces.csv");
    const std::string line = csv.substr(csv.find("\r\n") + 2);
    std::vector<std::string> columns;
    std::size_t start = 0;
    for (std::size_t comma = line.find(','); comma != std::string::npos; comma = line.find(',', start)) {
        columns.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    columns.push_back(line.substr(start, line.find("\r\n", start) - start));
    ASSERT_EQ(columns.size(), std::size(interfaceColumns)) << line;
    EXPECT_EQ(columns[9], "") << line;
    EXPECT_EQ(columns[10], "7") << line;
    EXPECT_EQ(columns[7], "41") << line;
}

// A side of several chains is one body: written as its ids joined with commas, quoted in CSV.
TEST(InterfaceOutput, PartnersAreOneRowWithTheirIdsJoined)
{
    QTemporaryDir directory;
    sInteractionSettings settings = interfaceSettings();
    settings.partners = QStringLiteral("D,E:A,C");
    const sRunResult result = runInterfaces(directory, settings, { QStringLiteral("1tii.pdb") });
    EXPECT_EQ(result.failed, 0);
    const std::string table
        = readWholeFile(directory.filePath(QStringLiteral("out/1tii_202601021530_interfaces.csv")).toStdString());
    const std::size_t rowStart = table.find("\r\n") + 2;
    ASSERT_NE(rowStart, std::string::npos);
    const std::string row = table.substr(rowStart);
    EXPECT_NE(row.find(",1TII,\"D,E\",\"A,C\","), std::string::npos) << row;
    EXPECT_EQ(std::count(row.begin(), row.end(), '\n'), 1) << "one pair";
    const std::string xml
        = readWholeFile(directory.filePath(QStringLiteral("out/1tii_202601021530_interfaces.xml")).toStdString());
    EXPECT_NE(xml.find("<partners>D,E:A,C</partners>"), std::string::npos);
}

// Partners naming a chain the file lacks fail that input with a line naming the chain, and
// leave no result of it; the other inputs are analysed.
TEST(InterfaceOutput, PartnersTheStructureLacksFailTheInput)
{
    QTemporaryDir directory;
    sInteractionSettings settings = interfaceSettings();
    settings.writeContacts = true;
    settings.partners = QStringLiteral("A:C");
    const sRunResult result
        = runInterfaces(directory, settings, { QStringLiteral("1hpv.pdb"), QStringLiteral("1tii.pdb") });
    EXPECT_EQ(result.failed, 1);
    ASSERT_EQ(result.redLines.size(), 1u);
    EXPECT_TRUE(result.redLines[0].endsWith(QStringLiteral("1hpv.pdb: the structure has no chain C (partners A:C)")))
        << result.redLines[0].toStdString();
    for (const QString& file : result.files)
        EXPECT_TRUE(file.startsWith(QStringLiteral("1tii_"))) << file.toStdString();
    EXPECT_EQ(result.files.size(), 7u);
}

// The keys are written only with the interfaces, with the probe and slices they use, and read
// back; partners that cannot be two sides are refused with the place they came from.
TEST(InterfaceOutput, ConfigurationKeys)
{
    sInteractionSettings settings;
    const QStringList plain = configurationLines(settings);
    settings.writeInterfaces = true;
    settings.partners = QStringLiteral("H,L:A");
    settings.interfaceMinDelta = 2.5;
    settings.slice.sliceThickness = 0.1;
    const QStringList lines = configurationLines(settings);
    EXPECT_EQ(lines.mid(0, plain.size()), plain);
    EXPECT_EQ(lines.mid(plain.size()),
        QStringList({ QStringLiteral("write_interfaces:\t1"), QStringLiteral("partners:\tH,L:A"),
            QStringLiteral("interface_min_delta:\t2.5"), QStringLiteral("z_slice:\t0.1"),
            QStringLiteral("r_solvent:\t1.4") }));

    tRawValues values;
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        values[line.left(tab - 1)] = { line.mid(tab + 1), QStringLiteral("vex.cfg:1") };
    }
    sInteractionSettings read;
    QString error;
    ASSERT_TRUE(applySettingValues(values, read, error)) << error.toStdString();
    EXPECT_EQ(read.writeInterfaces, true);
    EXPECT_EQ(read.partners, settings.partners);
    EXPECT_EQ(read.interfaceMinDelta, 2.5);
    EXPECT_EQ(read.slice.sliceThickness, 0.1);

    for (const char* bad : { "H,L", "A:A", "H,:A" }) {
        tRawValues partners { { QStringLiteral("partners"), { QLatin1String(bad), QStringLiteral("vex.cfg:7") } } };
        sInteractionSettings refused;
        EXPECT_FALSE(applySettingValues(partners, refused, error)) << bad;
        EXPECT_TRUE(error.startsWith(QStringLiteral("vex.cfg:7: partners: "))) << error.toStdString();
    }
}
