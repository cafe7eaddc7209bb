// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the batch tool write the same result files byte for byte (XML documents, tables,
// CSV tables and structure files): the window is driven offscreen, saves its settings with "Create
// Config File" and runs; the batch tool then runs on that configuration file with the window's time
// stamp. The radii file has a non-ASCII name, which
// the documents of both must print alike.
#include "window_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "crunqor_linux.h"
#include "run_vex_linux.h"

namespace {

constexpr int runTimeoutMs = 240000;

QString bundled(const char* name) { return QStringLiteral(ZELKON_SOURCE_DIR "/data/") + QLatin1String(name); }

QStringList inputs(std::initializer_list<const char*> names)
{
    QStringList files;
    for (const char* name : names)
        files << QStringLiteral(ZELKON_TEST_DATA_DIR "/") + QLatin1String(name);
    return files;
}

// The bundled radii under a name with an accented letter, in the fixture's folder.
QString accentedRadii(const cWindowFixture& fixture)
{
    const QString path = fixture.path(QStringLiteral("r\u00e9.radii"));
    QFile::copy(bundled("protor.radii"), path);
    return path;
}

// The stamp of the window's run, from the name of one of its result files.
QString stampOf(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    if (names.isEmpty())
        return QString();
    const QStringList parts = names.first().split(QLatin1Char('_'));
    return parts.size() > 1 ? parts[1] : QString();
}

// Runs the batch tool in the fixture's folder (where the window reads "aa_contacts.txt").
bool runBatchTool(const QStringList& arguments, const QString& workingDirectory, QString& errors)
{
    QProcess tool;
    tool.setWorkingDirectory(workingDirectory);
    tool.start(QStringLiteral(ZELKON_BATCH_TOOL), arguments);
    const bool finished = tool.waitForFinished(runTimeoutMs);
    errors = QString::fromLocal8Bit(tool.readAllStandardError());
    return finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same file names in both folders, with the same bytes.
void compareFolders(const QString& windowFolder, const QString& batchFolder)
{
    const QStringList names = QDir(windowFolder).entryList(QDir::Files, QDir::Name);
    QVERIFY(!names.isEmpty());
    QCOMPARE(QDir(batchFolder).entryList(QDir::Files, QDir::Name), names);
    for (const QString& name : names) {
        const QByteArray expected = fileBytes(windowFolder + QLatin1Char('/') + name);
        const QByteArray actual = fileBytes(batchFolder + QLatin1Char('/') + name);
        if (expected != actual)
            QFAIL(qPrintable(name + QStringLiteral(" differs")));
    }
}

// The radii path as both must print it: a character reference of é in the XML documents, UTF-8
// in the tables. The CSV tables and structure files do not name it.
void checkRadiiPath(const QString& folder, const QString& radiiPath)
{
    QByteArray inXml = radiiPath.toUtf8();
    inXml.replace("\xc3\xa9", "&#233;");
    const QStringList documents { QStringLiteral("*.xml"), QStringLiteral("*.tbl") };
    for (const QString& name : QDir(folder).entryList(documents, QDir::Files, QDir::Name)) {
        const QByteArray bytes = fileBytes(folder + QLatin1Char('/') + name);
        const QByteArray expected = name.endsWith(QLatin1String(".xml")) ? inXml : radiiPath.toUtf8();
        QVERIFY2(bytes.contains(expected), qPrintable(name));
    }
}

// Runs the window's analysis with Run, then the batch tool on the configuration file the window
// saved, into a folder of its own, and compares the two folders.
void runBothAndCompare(cWindowFixture& fixture, QThread* run, QPushButton* runButton, const QString& command,
    const QString& config, const QStringList& files, const QString& radiiPath)
{
    QSignalSpy finished(run, &QThread::finished);
    runButton->click();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, runTimeoutMs);

    const QString windowFolder = fixture.path(QStringLiteral("window"));
    const QString batchFolder = fixture.path(QStringLiteral("batch"));
    QVERIFY(QDir().mkpath(batchFolder));
    QString errors;
    QVERIFY2(runBatchTool(QStringList { command, QStringLiteral("--config"), config, QStringLiteral("--output-dir"),
                              batchFolder, QStringLiteral("--timestamp"), stampOf(windowFolder),
                              QStringLiteral("--jobs"), QStringLiteral("5") }
                     + files,
                 fixture.path(QString()), errors),
        qPrintable(errors));
    compareFolders(windowFolder, batchFolder);
    checkRadiiPath(batchFolder, radiiPath);
}

} // namespace

class tst_FrontEnds : public QObject {
    Q_OBJECT

private slots:
    void structureResultsAreAlike();
    void interactionResultsAreAlike_data();
    void interactionResultsAreAlike();
};

void tst_FrontEnds::structureResultsAreAlike()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    const QString windowFolder = fixture.path(QStringLiteral("window"));
    QVERIFY(QDir().mkpath(windowFolder));
    const QString radiiPath = accentedRadii(fixture);
    const QStringList files = inputs({ "1ubq.pdb", "1hpv.pdb" });

    fixture.answer(files);
    ui.pushButtonQORFileOpen->click();
    for (QCheckBox* box : { ui.checkBoxCalcASA, ui.checkBoxCalcRASA, ui.checkBoxCalcDPX, ui.checkBoxCalcCX,
             ui.checkBoxCalcHydro, ui.checkBoxQORAnalyzeBound, ui.checkBoxQORAnalyseChain, ui.checkBoxQORXMLOutput,
             ui.checkBoxQORTableOutput, ui.checkBoxQORCsvOutput, ui.checkBoxQORStructureOutput })
        box->setChecked(true);
    ui.comboBoxQORStructureValue->setCurrentIndex(static_cast<int>(eStructureValue::protrusionIndex));
    ui.checkBoxWriteASA->setChecked(true);
    ui.lineEditRadiiFile->setText(radiiPath);
    ui.lineEditStandardASA->setText(bundled("standard.asa"));
    ui.lineEditHydrophobicityFile->setText(bundled("kyte_doolittle.hpb"));
    ui.lineEditQOROutputDir->setText(windowFolder);
    const QString config = fixture.path(QStringLiteral("qor.cfg"));
    fixture.answer(config);
    ui.pushButtonQORCreateConfigFile->click();

    runBothAndCompare(
        fixture, window.structureRun(), ui.pushButtonQORRUN, QStringLiteral("structure"), config, files, radiiPath);
    QCOMPARE(window.structureRun()->failedFileCount(), 0);
}

void tst_FrontEnds::interactionResultsAreAlike_data()
{
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<double>("threshold");
    QTest::addRow("maximum distance") << QStringLiteral("radioButtonMaxDistance") << 4.5;
    QTest::addRow("van der Waals distance") << QStringLiteral("radioButtonPRISM") << 0.5;
    QTest::addRow("ASA change") << QStringLiteral("radioButtonHalvik") << 1.0;
    QTest::addRow("atom-pair table") << QStringLiteral("radioButtonNYMOskel") << 0.0;
}

void tst_FrontEnds::interactionResultsAreAlike()
{
    QFETCH(QString, criterion);
    QFETCH(double, threshold);
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    const QString windowFolder = fixture.path(QStringLiteral("window"));
    QVERIFY(QDir().mkpath(windowFolder));
    // The window reads the contact table by its bare name in its working directory.
    QVERIFY(QFile::copy(bundled("aa_contacts.txt"), fixture.path(QStringLiteral("aa_contacts.txt"))));
    const QString radiiPath = accentedRadii(fixture);
    const QStringList files = inputs({ "1hpv.pdb" });

    fixture.answer(files);
    ui.pushButtonVEXLoadFiles->click();
    window.findChild<QRadioButton*>(criterion)->click();
    if (criterion == QLatin1String("radioButtonHalvik"))
        ui.doubleSpinBoxHalvikDeltaASA->setValue(threshold);
    else if (criterion != QLatin1String("radioButtonNYMOskel"))
        ui.doubleSpinBoxMaxDistPRISMThreshold->setValue(threshold);
    for (QCheckBox* box :
        { ui.checkBoxWriteContacts, ui.checkBoxWriteHotSpotResidues, ui.checkBoxWriteResiueBindingState,
            ui.checkBoxVEXXmlOutput, ui.checkBoxVEXTableOutput, ui.checkBoxVEXCsvOutput })
        box->setChecked(true);
    ui.lineEditVEXRadiiFile->setText(radiiPath);
    ui.lineEditVEXOutputDir->setText(windowFolder);
    const QString config = fixture.path(QStringLiteral("vex.cfg"));
    fixture.answer(config);
    ui.pushButtonVEXCreateConfigFile->click();

    runBothAndCompare(
        fixture, window.interactionRun(), ui.pushButtonVEXRun, QStringLiteral("interaction"), config, files, radiiPath);
    QCOMPARE(window.interactionRun()->failedFileCount(), 0);
}

QTEST_MAIN(tst_FrontEnds)
#include "tst_front_ends.moc"
