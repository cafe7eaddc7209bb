// SPDX-License-Identifier: GPL-3.0-or-later
// Real runs from the window: Run to "Analysis finished" with the result files on disk, Stop in
// the middle of a long run, a second Run click while the worker is busy, closing the window
// during a run.
#include "window_test_support.h"

#include "crunqor_linux.h"
#include "run_vex_linux.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// Set explicitly by the tests, so a run reads this file whatever path the form starts with.
const QString bundledRadii = QStringLiteral(ZELKON_SOURCE_DIR "/data/protor.radii");
// Four minutes is an upper limit for slow machines, not a delay: the QTRY macros return as soon as
// their condition holds.
constexpr int runTimeoutMs = 240000;

// Returns bare file names sorted by name. A pattern without a match gives an empty list, so
// callers compare the size.
QStringList resultFiles(const QString& directory, const QString& pattern)
{
    return QDir(directory).entryList(QStringList(pattern), QDir::Files, QDir::Name);
}

// A long input: the largest test entry many times over.
// 400 links to one entry under names of their own: a run refuses inputs that share a base name.
QStringList longInput()
{
    // Both are static so that the links are made once and shared by the tests. The folder is
    // removed only when the program ends; a local one would take the links away while a worker
    // still reads them.
    static QTemporaryDir folder;
    static QStringList files;
    if (files.isEmpty())
        for (int i = 0; i < 400; ++i) {
            // The number is padded to three digits, so i = 7 gives c007.1hpv.pdb. The names differ
            // before the first dot, yet each contains "1hpv.pdb", the text stopDuringLongRun()
            // looks for in the pane.
            const QString link = folder.filePath(QStringLiteral("c%1.1hpv.pdb").arg(i, 3, 10, QLatin1Char('0')));
            QFile::link(QStringLiteral(ZELKON_TEST_DATA_DIR "/1hpv.pdb"), link);
            files << link;
        }
    return files;
}

// Fills in the structure tab but does not click Run, so the caller can attach its signal spies
// first.
void prepareStructureRun(cWindowFixture& fixture, const QStringList& files, const QString& outputDirectory)
{
    const Ui_zelkonMainWindow& ui = fixture.ui();
    fixture.answer(files);
    ui.pushButtonQORFileOpen->click();
    ui.checkBoxCalcDPX->setChecked(true);
    ui.checkBoxQORAnalyzeBound->setChecked(true);
    ui.checkBoxQORXMLOutput->setChecked(true);
    ui.checkBoxQORTableOutput->setChecked(true);
    ui.lineEditQOROutputDir->setText(outputDirectory);
    ui.lineEditRadiiFile->setText(bundledRadii);
}

QStringList paneLines(const QTextBrowser* pane) { return paneText(pane).split(QLatin1Char('\n')); }

} // namespace

// Runs the real worker threads behind both tabs and follows them through their signals, the
// buttons and the log pane. The QTRY macros keep the event loop turning, which delivers the
// workers' messages and button updates to the window. Tests that need a worker caught in mid-run
// feed it longInput() and end it through Stop or by closing the window.
class tst_WindowRuns : public QObject {
    Q_OBJECT

private slots:
    void structureRunToFinished();
    void interactionRunToFinished();
    void stopDuringLongRun_data();
    void stopDuringLongRun();
    void runClickWhileBusyIgnored();
    void closeDuringRun();
};

void tst_WindowRuns::structureRunToFinished()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    const QString output = fixture.path(QStringLiteral("results"));
    QVERIFY(QDir().mkpath(output));
    prepareStructureRun(fixture, { QStringLiteral(ZELKON_TEST_DATA_DIR "/1ubq.pdb") }, output);

    // The spy must exist before the click; a signal emitted earlier would not be counted.
    QSignalSpy finished(window.structureRun(), &QThread::finished);
    ui.pushButtonQORRUN->click();
    // No events have been processed since the click, so only the line written by the click itself
    // can be in the pane.
    QCOMPARE(paneText(ui.textBrowserQORDisplay), QStringLiteral("Analysis started"));
    QCOMPARE(paneColour(ui.textBrowserQORDisplay, 0), QColor(Qt::blue));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, runTimeoutMs);
    // The spy counts finished() as it is emitted, which may be before the window has handled it on
    // the GUI thread. The closing line therefore needs a wait of its own.
    QTRY_COMPARE(paneLines(ui.textBrowserQORDisplay).last(), QStringLiteral("Analysis finished"));
    QVERIFY(ui.pushButtonQORRUN->isEnabled());
    QVERIFY(!ui.pushButtonQORStop->isEnabled());

    const QStringList lines = paneLines(ui.textBrowserQORDisplay);
    QCOMPARE(lines.last(), QStringLiteral("Analysis finished"));
    QCOMPARE(paneColour(ui.textBrowserQORDisplay, int(lines.size()) - 1), QColor(Qt::green));
    QCOMPARE(lines.count(QStringLiteral("Analysis finished")), 1);
    QVERIFY(!lines.contains(QStringLiteral("Analysis stopped by user")));
    QCOMPARE(resultFiles(output, QStringLiteral("1ubq_*_bound.xml")).size(), 1);
    QCOMPARE(resultFiles(output, QStringLiteral("1ubq_*_bound.tbl")).size(), 1);
    QCOMPARE(window.structureRun()->failedFileCount(), 0);
    QVERIFY(!window.findChild<QProgressBar*>(QStringLiteral("progressBarQOR"))->isVisible());
}

void tst_WindowRuns::interactionRunToFinished()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    // The bundled contact definition file, by bare name in the working directory.
    QVERIFY(QFile::copy(
        QStringLiteral(ZELKON_SOURCE_DIR "/data/aa_contacts.txt"), fixture.path(QStringLiteral("aa_contacts.txt"))));
    fixture.answer(QStringList { QStringLiteral(ZELKON_TEST_DATA_DIR "/1tii.pdb") });
    ui.pushButtonVEXLoadFiles->click();
    ui.radioButtonNYMOskel->click();
    ui.checkBoxWriteContacts->setChecked(true);
    ui.checkBoxWriteHotSpotResidues->setChecked(true);
    ui.checkBoxVEXXmlOutput->setChecked(true);
    // The output goes to the folder that also holds the copied contact file; the patterns below
    // start with 1tii_ and so leave that file out.
    ui.lineEditVEXOutputDir->setText(fixture.path(QString()));
    ui.lineEditVEXRadiiFile->setText(bundledRadii);

    QSignalSpy finished(window.interactionRun(), &QThread::finished);
    ui.pushButtonVEXRun->click();
    QCOMPARE(paneText(ui.textBrowserVEXDisplay), QStringLiteral("Analysis started"));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, runTimeoutMs);
    QTRY_COMPARE(paneLines(ui.textBrowserVEXDisplay).last(), QStringLiteral("Analysis finished"));
    QCOMPARE(window.interactionRun()->failedFileCount(), 0);
    QCOMPARE(resultFiles(fixture.path(QString()), QStringLiteral("1tii_*_contacts.xml")).size(), 1);
    QCOMPARE(resultFiles(fixture.path(QString()), QStringLiteral("1tii_*_binding_residues.xml")).size(), 1);
    // Table output was left unticked, so only the XML files may appear.
    QVERIFY(resultFiles(fixture.path(QString()), QStringLiteral("1tii_*.tbl")).isEmpty());
}

void tst_WindowRuns::stopDuringLongRun_data()
{
    QTest::addColumn<bool>("structure");
    QTest::addRow("structure") << true;
    QTest::addRow("interaction") << false;
}

// The Stop button asks the worker to end and waits for it: the last line says so in yellow,
// "Analysis finished" never appears, and the tab is idle again.
void tst_WindowRuns::stopDuringLongRun()
{
    QFETCH(bool, structure);
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    // The two workers are of different classes, and the conditional operator needs a common type.
    // Casting one branch to QThread* lets the other convert by itself.
    QThread* worker = structure ? static_cast<QThread*>(window.structureRun()) : window.interactionRun();
    QPushButton* run = structure ? ui.pushButtonQORRUN : ui.pushButtonVEXRun;
    QPushButton* stop = structure ? ui.pushButtonQORStop : ui.pushButtonVEXStop;
    QTextBrowser* pane = structure ? ui.textBrowserQORDisplay : ui.textBrowserVEXDisplay;
    QProgressBar* progress = window.findChild<QProgressBar*>(
        structure ? QStringLiteral("progressBarQOR") : QStringLiteral("progressBarVEX"));
    if (structure) {
        prepareStructureRun(fixture, longInput(), fixture.path(QString()));
    } else {
        fixture.answer(longInput());
        ui.pushButtonVEXLoadFiles->click();
        ui.radioButtonHalvik->click();
        // Write Contacts is disabled under the ASA change criterion, so this run asks for the
        // binding state instead.
        ui.checkBoxWriteResiueBindingState->setChecked(true);
        ui.checkBoxVEXTableOutput->setChecked(true);
        ui.lineEditVEXOutputDir->setText(fixture.path(QString()));
        ui.lineEditVEXRadiiFile->setText(bundledRadii);
    }
    // isVisible() is true only if the parents are shown as well, so the progress bar check below
    // needs a visible window.
    window.show();

    run->click();
    QTRY_VERIFY(stop->isEnabled());
    QVERIFY(!run->isEnabled());
    QVERIFY(progress->isVisible());
    // Wait until the worker is inside its first structure.
    QTRY_VERIFY_WITH_TIMEOUT(paneText(pane).contains(QStringLiteral("1hpv.pdb")), runTimeoutMs);
    QVERIFY(worker->isRunning());

    stop->click();
    // No events are processed between the click and this check, so the waiting has to happen
    // inside the click handler.
    QVERIFY(worker->isFinished());
    QVERIFY(run->isEnabled());
    QVERIFY(!stop->isEnabled());
    QStringList lines = paneLines(pane);
    QCOMPARE(lines.last(), QStringLiteral("Analysis stopped by user"));
    QCOMPARE(paneColour(pane, int(lines.size()) - 1), QColor(Qt::yellow));

    // The worker's finished notification arrives afterwards and adds nothing.
    QTest::qWait(200);
    lines = paneLines(pane);
    QCOMPARE(lines.last(), QStringLiteral("Analysis stopped by user"));
    QVERIFY(!lines.contains(QStringLiteral("Analysis finished")));
    QVERIFY(!progress->isVisible());
    QVERIFY(run->isEnabled());
    QVERIFY(!stop->isEnabled());
}

// Between start() and the delivery of started() Run is still enabled; a second click there
// neither reconfigures nor restarts the worker.
void tst_WindowRuns::runClickWhileBusyIgnored()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    prepareStructureRun(fixture, longInput(), fixture.path(QString()));
    QSignalSpy started(window.structureRun(), &QThread::started);
    ui.pushButtonQORRUN->click();
    // The event loop has not run since the first click, so started() is still undelivered and the
    // next click really reaches the handler.
    QVERIFY(ui.pushButtonQORRUN->isEnabled());
    ui.pushButtonQORRUN->click();
    QCOMPARE(paneText(ui.textBrowserQORDisplay), QStringLiteral("Analysis started"));
    QTRY_VERIFY(ui.pushButtonQORStop->isEnabled());
    // Stop becomes enabled once the window has handled started(), so by now a second start would
    // have been counted.
    QCOMPARE(started.count(), 1);
    ui.pushButtonQORStop->click();
    QCOMPARE(paneLines(ui.textBrowserQORDisplay).count(QStringLiteral("Analysis started")), 1);
}

// Closing the window stops the run, waits for it, saves both settings files.
void tst_WindowRuns::closeDuringRun()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    prepareStructureRun(fixture, longInput(), fixture.path(QString()));
    fixture.ui().pushButtonQORRUN->click();
    QTRY_VERIFY(fixture.ui().pushButtonQORStop->isEnabled());
    QVERIFY(window.structureRun()->isRunning());
    fixture.close();
    const QStringList settings = fileLines(fixture.path(QStringLiteral("qor_program_settings.set")));
    // The file has 23 lines besides the input list, plus one line for each of the 400 files from
    // longInput().
    QCOMPARE(settings.size(), 23 + 400);
    QCOMPARE(settings.at(3), QStringLiteral("1"));
    QVERIFY(QFile::exists(fixture.path(QStringLiteral("vex_program_settings.set"))));
}

QTEST_MAIN(tst_WindowRuns)
#include "tst_window_runs.moc"
