// SPDX-License-Identifier: GPL-3.0-or-later
// The "Interaction Analyser" tab: what Run checks and says, the contact definition file of the
// atom-pair criterion, and the threshold box that remembers one value per distance criterion.
#include "window_test_support.h"

#include "run_vex_linux.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>

#include <functional>

namespace {

// Fills in the whole tab so that a case can then spoil one setting and reach the check for it. The
// fixture's window must already be open, since the widgets are used directly.
void readyToRun(cWindowFixture& fixture)
{
    const Ui_zelkonMainWindow& ui = fixture.ui();
    // The answer is queued before the click, because the click opens the file dialog that takes
    // it.
    fixture.answer(QStringList { QStringLiteral(ZELKON_TEST_DATA_DIR "/1tii.pdb") });
    ui.pushButtonVEXLoadFiles->click();
    ui.checkBoxVEXTableOutput->setChecked(true);
    ui.checkBoxWriteContacts->setChecked(true);
    ui.lineEditVEXOutputDir->setText(fixture.path(QString()));
    ui.lineEditVEXRadiiFile->setText(fixture.writeFile(QStringLiteral("test.radii"), radiiFileContents()));
}

// One press of Run that must be refused: how the tab is prepared and what the user then sees.
struct sRunCase {
    const char* name;
    // Runs after the window has opened and before Run is clicked.
    std::function<void(cWindowFixture&)> setup;
    // The complete text of the pane, not a part of it; "{dir}" stands for the fixture's folder,
    // which is known only at run time.
    QString expected;
    // Object name of the line edit that Run must have cleared; null skips that check.
    const char* emptiedLineEdit = nullptr;
    // Whether the last line of text in the pane is red; false demands any other colour.
    bool endsRed = true;
};

const QString noFileType
    = QStringLiteral("Please choose an output file type (Contacts, Binding Residues or Binding State)!");

// Built once, on the first call. The data function and the test both index this same vector, so an
// index means the same case in both.
const std::vector<sRunCase>& runCases()
{
    static const std::vector<sRunCase> cases {
        { "no files, nothing set", [](cWindowFixture&) {}, QStringLiteral("No files loaded for analysis!") },
        { "files only",
            [](cWindowFixture& f) {
                // The name needs no real file behind it, as the expected message is about the
                // output format.
                f.answer(QStringList { QStringLiteral("a.pdb") });
                f.ui().pushButtonVEXLoadFiles->click();
            },
            QStringLiteral("Please choose an output file format (XML or Table)!") },
        { "no result file",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxWriteContacts->setChecked(false);
            },
            noFileType },
        // CSV tables are an output format of their own.
        { "CSV output alone, no result file",
            [](cWindowFixture& f) {
                readyToRun(f);
                // CSV becomes the only ticked format. If it did not count as one, the message
                // about the file format would appear instead of the one about the file type.
                f.ui().checkBoxVEXTableOutput->setChecked(false);
                f.ui().checkBoxVEXCsvOutput->setChecked(true);
                f.ui().checkBoxWriteContacts->setChecked(false);
            },
            noFileType },
        { "ASA change with only contacts asked for",
            [](cWindowFixture& f) {
                readyToRun(f);
                // Contacts stay ticked from readyToRun, yet the message asks for a file type:
                // under this criterion contacts alone are not enough.
                f.ui().radioButtonHalvik->click();
            },
            noFileType },
        { "no output directory",
            [](cWindowFixture& f) {
                readyToRun(f);
                // Binding state replaces contacts as the only file type, which shows that it
                // satisfies that check and lets Run get as far as the directory.
                f.ui().checkBoxWriteContacts->setChecked(false);
                f.ui().checkBoxWriteResiueBindingState->setChecked(true);
                f.ui().lineEditVEXOutputDir->clear();
            },
            QStringLiteral("Please choose an output directory!") },
        { "output directory does not exist",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().lineEditVEXOutputDir->setText(f.path(QStringLiteral("nowhere")));
            },
            QStringLiteral("The output directory path is invalid! Please specify a valid directory!"),
            "lineEditVEXOutputDir" },
        { "no radii file",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().lineEditVEXRadiiFile->clear();
            },
            QStringLiteral("Please specify a radii file!") },
        { "radii file missing",
            [](cWindowFixture& f) {
                readyToRun(f);
                // This message ends with a newline, which leaves an empty last block in the pane;
                // runChecks allows for that when it looks up the colour.
                f.ui().lineEditVEXRadiiFile->setText(f.path(QStringLiteral("gone.radii")));
            },
            QStringLiteral("Could not open file {dir}/gone.radii\nNot a valid radii file path!\nPlease make sure that "
                           "the path of the specified radii file is correct!\n"),
            "lineEditVEXRadiiFile" },
        { "radii line 2 malformed",
            [](cWindowFixture& f) {
                readyToRun(f);
                // The first line is accepted and the second refused, so the reported 2 also shows
                // that lines are counted from 1.
                f.ui().lineEditVEXRadiiFile->setText(
                    f.writeFile(QStringLiteral("bad.radii"), "ALA_CA  1.87\nALA_CB 1.87 \n"));
            },
            QStringLiteral("Radii file not properly formatted!\nError in line: 2") },
        // Read by bare name from the working directory: only the open failure is shown.
        { "MERIX without a contact definition file",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().radioButtonNYMOskel->click();
            },
            QStringLiteral("Could not open file aa_contacts.txt"), nullptr, false },
        { "MERIX with a broken contact definition file",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.writeFile(QStringLiteral("aa_contacts.txt"), "title line\n\nALA CA GLY N\n");
                f.ui().radioButtonNYMOskel->click();
            },
            QStringLiteral("Contact definition file not properly formatted!\nError in line: 3") },
    };
    return cases;
}

} // namespace

// Each test opens its own cWindowFixture, so no settings or files carry over from one to the next.
class tst_InteractionTab : public QObject {
    Q_OBJECT

private slots:
    void runChecks_data();
    void runChecks();
    void thresholdRememberedPerCriterion();
    void thresholdEditsUnderOtherCriteriaForgotten();
    void addFilesAndBrowse();
};

void tst_InteractionTab::runChecks_data()
{
    QTest::addColumn<int>("index");
    // Only the index travels through the test table; the case itself holds a std::function and is
    // fetched again from runCases(). The row name is what a failure report shows.
    for (size_t i = 0; i < runCases().size(); ++i)
        QTest::newRow(runCases()[i].name) << int(i);
}

void tst_InteractionTab::runChecks()
{
    QFETCH(int, index);
    const sRunCase& runCase = runCases()[index];
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    runCase.setup(fixture);
    // Taken after the setup, which may load files, so the later comparison shows that a refused
    // Run leaves the list alone.
    const QStringList filesBefore = window.vexInputFiles();
    fixture.ui().pushButtonVEXRun->click();

    const QTextBrowser* pane = fixture.ui().textBrowserVEXDisplay;
    QString expected = runCase.expected;
    expected.replace(QStringLiteral("{dir}"), fixture.path(QString()));
    QCOMPARE(paneText(pane), expected);
    const int lastBlock = pane->document()->blockCount() - 1;
    // Picks the last block that holds text. The missing radii file message has three lines, each
    // ending in a newline, hence four blocks: lastBlock is 3, and block 2 is the one whose colour
    // counts.
    const QColor last = paneColour(pane, lastBlock - (expected.endsWith(QLatin1Char('\n')) ? 1 : 0));
    if (runCase.endsRed)
        QCOMPARE(last, QColor(Qt::red));
    else
        QVERIFY(last != QColor(Qt::red));
    // The click is handled synchronously, so a refused Run can be checked at once: no thread is
    // running and the button can be pressed again.
    QVERIFY(!window.interactionRun()->isRunning());
    QVERIFY(fixture.ui().pushButtonVEXRun->isEnabled());
    QCOMPARE(window.vexInputFiles(), filesBefore);
    if (runCase.emptiedLineEdit)
        QVERIFY(window.findChild<QLineEdit*>(QString::fromLatin1(runCase.emptiedLineEdit))->text().isEmpty());
    // Messages of this tab must not leak into the pane of the other one.
    QVERIFY(paneText(fixture.ui().textBrowserQORDisplay).isEmpty());
}

// PRISM 1.25, Maximum Distance 6.0, back and forth: each criterion gets its own value back, and
// the box its own range.
void tst_InteractionTab::thresholdRememberedPerCriterion()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    QDoubleSpinBox* threshold = ui.doubleSpinBoxMaxDistPRISMThreshold;

    ui.radioButtonPRISM->click();
    // Before any edit, this criterion shows 0.5 in a range that ends at 5.0.
    QCOMPARE(threshold->value(), 0.5);
    QCOMPARE(threshold->maximum(), 5.0);
    threshold->setValue(1.25);

    ui.radioButtonMaxDistance->click();
    QCOMPARE(threshold->value(), 4.5);
    QCOMPARE(threshold->maximum(), 10.0);
    QCOMPARE(threshold->minimum(), 0.0);
    QCOMPARE(threshold->singleStep(), 0.05);
    // 6.0 lies above the 5.0 maximum of the other criterion on purpose. It can only come back
    // later if it is kept outside the box and the range is widened before the value is set;
    // otherwise it would be clamped to 5.0.
    threshold->setValue(6.0);

    ui.radioButtonPRISM->click();
    QCOMPARE(threshold->value(), 1.25);
    QCOMPARE(threshold->maximum(), 5.0);
    ui.radioButtonMaxDistance->click();
    QCOMPARE(threshold->value(), 6.0);
    QCOMPARE(window.rememberedMaxDistanceThreshold(), 6.0);
    QCOMPARE(window.rememberedPrismThreshold(), 1.25);
}

// Values typed while a criterion without a remembered threshold is selected must be dropped, not
// stored for either of the two that have one.
void tst_InteractionTab::thresholdEditsUnderOtherCriteriaForgotten()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    QDoubleSpinBox* threshold = ui.doubleSpinBoxMaxDistPRISMThreshold;

    // A maximum distance above PRISM's range is clamped in the box, not in the memory.
    threshold->setValue(8.0);
    ui.radioButtonPRISM->click();
    QCOMPARE(threshold->value(), 0.5);

    // The first pass comes from PRISM, with 0.5 and a maximum of 5.0; the second comes from
    // Maximum Distance, with 8.0 and its wider range. Selecting the other criterion must leave
    // both value and range untouched either way.
    for (QRadioButton* other : { ui.radioButtonHalvik, ui.radioButtonNYMOskel }) {
        const double shown = threshold->value();
        const double maximum = threshold->maximum();
        other->click();
        QCOMPARE(threshold->value(), shown);
        QCOMPARE(threshold->maximum(), maximum);
        // 3.3 fits both ranges, so it is not clamped and would be recognisable if it were stored
        // by mistake.
        threshold->setValue(3.3);
        ui.radioButtonMaxDistance->click();
        QCOMPARE(threshold->value(), 8.0);
    }
    // Maximum Distance was checked inside the loop; this shows that 3.3 did not end up in the
    // PRISM memory either.
    QCOMPARE(window.rememberedPrismThreshold(), 0.5);
}

void tst_InteractionTab::addFilesAndBrowse()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    // Answers are used in the order they are queued, one per dialog, and dialogCalls() records the
    // dialogs in that same order: 0 and 1 load files, 2 is the radii file, 3 and 4 the output
    // directory.
    fixture.answer(QStringList { QStringLiteral("/x/y/1.pdb"), QStringLiteral("/z/2.pdb") });
    fixture.answer(QStringList { QStringLiteral("/x/y/1.pdb") });
    ui.pushButtonVEXLoadFiles->click();
    ui.pushButtonVEXLoadFiles->click();
    // Loading appends, and a file chosen twice is listed twice.
    const QStringList expected { QStringLiteral("/x/y/1.pdb"), QStringLiteral("/z/2.pdb"),
        QStringLiteral("/x/y/1.pdb") };
    QCOMPARE(window.vexInputFiles(), expected);
    QCOMPARE(ui.listWidgetVEXFileListDisplay->count(), 3);
    // The second dialog starts in the folder of the first file chosen before, /x/y, not in that of
    // the last one, /z.
    QCOMPARE(fixture.dialogCalls().at(1).start, QStringLiteral("/x/y"));
    QCOMPARE(fixture.dialogCalls().at(1).caption, QStringLiteral("Choose PDB file(s)"));

    fixture.answer(QStringLiteral("/p/protor.radii"));
    ui.pushButtonVEXRadiiFileBrowse->click();
    QCOMPARE(ui.lineEditVEXRadiiFile->text(), QStringLiteral("/p/protor.radii"));
    QCOMPARE(fixture.dialogCalls().at(2).caption, QStringLiteral("Choose radii file"));
    QCOMPARE(fixture.dialogCalls().at(2).filter, QStringLiteral("Radii files (*.radii);; All files(*.*)"));

    fixture.answer(QStringLiteral("/results"));
    ui.pushButtonVEXOutputDir->click();
    QCOMPARE(ui.lineEditVEXOutputDir->text(), QStringLiteral("/results"));
    QCOMPARE(fixture.dialogCalls().at(3).caption, QStringLiteral("Choose VEX output directory"));
    // An empty answer acts as a cancelled dialog, which must keep the directory already entered.
    fixture.answer(QString());
    ui.pushButtonVEXOutputDir->click();
    QCOMPARE(ui.lineEditVEXOutputDir->text(), QStringLiteral("/results"));
    QCOMPARE(fixture.dialogCalls().at(4).start, QStringLiteral("/results"));

    ui.pushButtonVEXRemoveInFiles->click();
    // The stored paths and the visible list are separate, so both are checked after removal.
    QVERIFY(window.vexInputFiles().isEmpty());
    QCOMPARE(ui.listWidgetVEXFileListDisplay->count(), 0);
}

QTEST_MAIN(tst_InteractionTab)
#include "tst_interaction_tab.moc"
