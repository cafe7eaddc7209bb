// SPDX-License-Identifier: GPL-3.0-or-later
// The "Structure Analyser" tab: what Run checks, in which order and with which words; the ASA
// check box interplay; adding files and the Browse buttons.
#include "window_test_support.h"

#include "crunqor_linux.h"
#include "data_location.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <functional>

namespace {

// Everything set for a run that passes every check: files, ASA, bound, XML, an existing output
// directory and a valid radii file.
void readyToRun(cWindowFixture& fixture)
{
    const Ui_zelkonMainWindow& ui = fixture.ui();
    // The answer has to be in place before the click, because the click opens the dialog that
    // takes it.
    fixture.answer(QStringList { QStringLiteral(ZELKON_TEST_DATA_DIR "/1ubq.pdb") });
    ui.pushButtonQORFileOpen->click();
    // A click rather than setChecked(): QCheckBox emits clicked() only for the former, and the tab
    // records a click here as the user's own ASA choice.
    ui.checkBoxCalcASA->click();
    ui.checkBoxQORAnalyzeBound->setChecked(true);
    ui.checkBoxQORXMLOutput->setChecked(true);
    ui.lineEditQOROutputDir->setText(fixture.path(QString()));
    // writeFile() returns the path of the file it wrote, so the line edit ends up naming a real
    // file.
    ui.lineEditRadiiFile->setText(fixture.writeFile(QStringLiteral("test.radii"), radiiFileContents()));
}

// One row of runChecks(). The setup works on a window that is already open and stops short of
// clicking Run, which the test does itself.
struct sRunCase {
    const char* name;
    std::function<void(cWindowFixture&)> setup;
    // The whole pane after Run; {path} stands for the path the case names, if any.
    QString expected;
    // The line edit Run empties, if any.
    const char* emptiedLineEdit = nullptr;
};

// Tail of the message for a radii file that cannot be opened; the line naming the path comes
// before it in the pane.
const QString radiiOpenFailure = QStringLiteral(
    "Not a valid radii file path!\nPlease make sure that the path of the specified radii file is correct!\n");

// The first rows add one setting at a time, so each shows which check comes first: with files
// only, the analysis type is missing too, yet the attributes are reported. The rows built on
// readyToRun() break a passing setup instead, so the message comes from that change.
const std::vector<sRunCase>& runCases()
{
    // Built on the first call and kept, so an index handed out by runChecks_data() still means the
    // same row in runChecks().
    static const std::vector<sRunCase> cases {
        { "no files, nothing set", [](cWindowFixture&) {}, QStringLiteral("No files loaded for analysis") },
        { "files only",
            [](cWindowFixture& f) {
                // No such file is needed: the run stops at the attributes, before any input is
                // read.
                f.answer(QStringList { QStringLiteral("a.pdb") });
                f.ui().pushButtonQORFileOpen->click();
            },
            QStringLiteral("No attributes selected for analysis!") },
        { "files and an attribute",
            [](cWindowFixture& f) {
                f.answer(QStringList { QStringLiteral("a.pdb") });
                f.ui().pushButtonQORFileOpen->click();
                f.ui().checkBoxCalcHydro->setChecked(true);
            },
            QStringLiteral("Please choose an analysis type!") },
        { "no output format",
            [](cWindowFixture& f) {
                readyToRun(f);
                // XML is the one format readyToRun() ticks, so this leaves none.
                f.ui().checkBoxQORXMLOutput->setChecked(false);
            },
            QStringLiteral("Please choose an output file format (XML or Table)!") },
        { "no output directory",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxQORXMLOutput->setChecked(false);
                // Another format has to replace XML, or the format check would answer before the
                // directory check is reached.
                f.ui().checkBoxQORTableOutput->setChecked(true);
                f.ui().lineEditQOROutputDir->clear();
            },
            QStringLiteral("Please choose an output directory!") },
        // CSV tables and structure files are output formats of their own.
        { "CSV output alone, no output directory",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxQORXMLOutput->setChecked(false);
                f.ui().checkBoxQORCsvOutput->setChecked(true);
                f.ui().lineEditQOROutputDir->clear();
            },
            QStringLiteral("Please choose an output directory!") },
        { "structure output alone, no output directory",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxQORXMLOutput->setChecked(false);
                f.ui().checkBoxQORStructureOutput->setChecked(true);
                f.ui().lineEditQOROutputDir->clear();
            },
            QStringLiteral("Please choose an output directory!") },
        { "structure output of a depth index not computed",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxQORStructureOutput->setChecked(true);
                // readyToRun() leaves Depth Index unticked, so the value chosen here would not be
                // computed. The cast relies on the combo box listing its entries in the order of
                // eStructureValue.
                f.ui().comboBoxQORStructureValue->setCurrentIndex(static_cast<int>(eStructureValue::depthIndex));
            },
            QStringLiteral("The structure files are to hold the depth index (dpx), which is not computed! Please "
                           "select Depth Index (calc_dpx) or choose another value.") },
        { "output directory is a regular file",
            [](cWindowFixture& f) {
                readyToRun(f);
                // The path exists but is no directory. Unlike the empty path above, this one is
                // also wiped from its line edit, hence the fourth field.
                f.ui().lineEditQOROutputDir->setText(f.writeFile(QStringLiteral("plain.txt"), "x"));
            },
            QStringLiteral("The output directory path is invalid! Please specify a valid directory\n"),
            "lineEditQOROutputDir" },
        { "no radii file",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().lineEditRadiiFile->clear();
            },
            QStringLiteral("Please specify a radii file!") },
        { "radii file missing",
            [](cWindowFixture& f) {
                readyToRun(f);
                // path() only builds the name; nothing is written there, so opening the file
                // fails.
                f.ui().lineEditRadiiFile->setText(f.path(QStringLiteral("gone.radii")));
            },
            QStringLiteral("Could not open file {dir}/gone.radii\n") + radiiOpenFailure, "lineEditRadiiFile" },
        { "radii line 3 malformed",
            [](cWindowFixture& f) {
                readyToRun(f);
                // Lines count from 1 and the comment line counts too: "# radii" is 1, "ALA_CA
                // 1.87" is 2 and passes, "ALA CA  1.87" without the underscore is 3.
                f.ui().lineEditRadiiFile->setText(
                    f.writeFile(QStringLiteral("bad.radii"), "# radii\nALA_CA  1.87\nALA CA  1.87\n"));
            },
            QStringLiteral("Radii file not properly formatted!\nError in line: 3") },
        { "relative ASA without a standard ASA file",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxCalcRASA->setChecked(true);
                // With an empty path the message still has its "Could not open file " line, with
                // nothing between the space and the line break.
                f.ui().lineEditStandardASA->clear();
            },
            QStringLiteral(
                "Could not open file \nNot a valid standard asa file path!\nPlease make sure that the path of "
                "the specified standard asa file is correct!\n") },
        { "standard ASA line 2 malformed",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxCalcRASA->setChecked(true);
                // ALA has five numbers and passes, GLY has four and fails. Most residues are
                // absent as well, but the malformed line is what gets reported.
                f.ui().lineEditStandardASA->setText(
                    f.writeFile(QStringLiteral("bad.asa"), "ALA 1 2 3 4 5\nGLY 1 2 3 4\n"));
            },
            QStringLiteral("Standard ASA file not properly formatted!\nError in line: 2\n") },
        { "standard ASA lacks GLY and TRP",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxCalcRASA->setChecked(true);
                // The argument lists the residues to leave out. TRP is passed first, yet the
                // message names GLY first, so its order is not taken from the file's making. Each
                // name is followed by a space, including the last.
                f.ui().lineEditStandardASA->setText(f.writeFile(QStringLiteral("short.asa"),
                    standardAsaFileContents({ QStringLiteral("TRP"), QStringLiteral("GLY") })));
            },
            QStringLiteral(
                "Did not find entries for all 20 standard amino acids in standard asa file! Missing: GLY TRP ") },
        { "hydrophobicity file missing",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxCalcHydro->setChecked(true);
                // Ticking hydrophobicity is what brings this file into the checks; the rows above
                // pass without touching it.
                f.ui().lineEditHydrophobicityFile->setText(f.path(QStringLiteral("gone.hpb")));
            },
            QStringLiteral(
                "Could not open file {dir}/gone.hpb\nNot a valid hydrophobicity file path!\nPlease make sure "
                "that the path of the specified hydrophobicity file is correct!\n"),
            "lineEditHydrophobicityFile" },
        { "hydrophobicity line 1 malformed",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxCalcHydro->setChecked(true);
                f.ui().lineEditHydrophobicityFile->setText(f.writeFile(QStringLiteral("bad.hpb"), "ala 1.8\n"));
            },
            QStringLiteral("Hydrophobicity file not properly formatted!\nError in line: 1") },
        { "hydrophobicity lacks ALA",
            [](cWindowFixture& f) {
                readyToRun(f);
                f.ui().checkBoxCalcHydro->setChecked(true);
                f.ui().lineEditHydrophobicityFile->setText(
                    f.writeFile(QStringLiteral("short.hpb"), hydrophobicityFileContents({ QStringLiteral("ALA") })));
            },
            QStringLiteral(
                "Did not find entries for all 20 standard amino acids in hydrophobicity file file! Missing: ALA ") },
    };
    return cases;
}

} // namespace

// Qt Test runs the private slots in the order declared here, and runChecks() once per row of
// runChecks_data(). Each test builds its own cWindowFixture, so no window state passes from one to
// the next.
class tst_StructureTab : public QObject {
    Q_OBJECT

private slots:
    void runChecks_data();
    void runChecks();
    void asaCheckBoxFollowsRelativeAsaAndDepth();
    void asaCheckBoxUserChoiceWithoutDependants();
    void addFilesAppendsInDialogOrder();
    void browseButtons();
};

void tst_StructureTab::runChecks_data()
{
    // Only the index travels through the test table, so sRunCase with its std::function need not
    // be a type QFETCH can handle.
    QTest::addColumn<int>("index");
    for (size_t i = 0; i < runCases().size(); ++i)
        QTest::newRow(runCases()[i].name) << int(i);
}

// Each failing check shows its one red line, starts nothing and leaves the list alone.
void tst_StructureTab::runChecks()
{
    QFETCH(int, index);
    const sRunCase& runCase = runCases()[index];
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    // The setup clicks and fills widgets, so the window has to be open by now.
    runCase.setup(fixture);
    // Taken after the setup, which may itself add files; only a change made by Run should show up
    // below.
    const QStringList filesBefore = window.qorInputFiles();
    fixture.ui().pushButtonQORRUN->click();

    const QTextBrowser* pane = fixture.ui().textBrowserQORDisplay;
    QString expected = runCase.expected;
    // The fixture's directory is known only at run time. Rows without the placeholder pass through
    // unchanged.
    expected.replace(QStringLiteral("{dir}"), fixture.path(QString()));
    QCOMPARE(paneText(pane), expected);
    const int lastBlock = pane->document()->blockCount() - 1;
    // A text ending in a line break leaves an empty last block, so the red line is the one before
    // it. The missing radii file gives three lines plus an empty block: lastBlock is 3 and block 2
    // is checked. "Please choose an analysis type!" is block 0 alone.
    QCOMPARE(paneColour(pane, lastBlock - (expected.endsWith(QLatin1Char('\n')) ? 1 : 0)), QColor(Qt::red));
    QVERIFY(!window.structureRun()->isRunning());
    QVERIFY(fixture.ui().pushButtonQORRUN->isEnabled());
    QCOMPARE(window.qorInputFiles(), filesBefore);
    // The string must be the widget's exact object name, since findChild() returns null for an
    // unknown one.
    if (runCase.emptiedLineEdit)
        QVERIFY(window.findChild<QLineEdit*>(QString::fromLatin1(runCase.emptiedLineEdit))->text().isEmpty());
    // The message belongs to this tab's pane only; the other display stays untouched.
    QVERIFY(paneText(fixture.ui().textBrowserVEXDisplay).isEmpty());
}

void tst_StructureTab::asaCheckBoxFollowsRelativeAsaAndDepth()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();

    ui.checkBoxCalcRASA->click();
    QVERIFY(ui.checkBoxCalcASA->isChecked());
    QVERIFY(ui.checkBoxWriteASA->isEnabled());
    // Locked while Relative ASA needs it: the user's click is undone.
    ui.checkBoxCalcASA->click();
    QVERIFY(ui.checkBoxCalcASA->isChecked());
    // The undone click is not recorded either, which matters at the end, when the box returns to
    // the recorded choice.
    QVERIFY(!window.asaUserChoice());

    // Depth is ticked before Relative ASA is unticked, so ASA has a dependant throughout and must
    // stay checked.
    ui.checkBoxCalcDPX->click();
    ui.checkBoxCalcRASA->click();
    QVERIFY(ui.checkBoxCalcASA->isChecked());
    QVERIFY(ui.checkBoxWriteASA->isEnabled());
    ui.checkBoxWriteASA->setChecked(true);

    // Neither left: back to the user's last own setting (unchecked).
    ui.checkBoxCalcDPX->click();
    QVERIFY(!ui.checkBoxCalcASA->isChecked());
    QVERIFY(!ui.checkBoxWriteASA->isEnabled());
    // ASA was released by its dependants here, not clicked off by the user, so the tick set above
    // survives although the box is now disabled.
    QVERIFY(ui.checkBoxWriteASA->isChecked());
}

void tst_StructureTab::asaCheckBoxUserChoiceWithoutDependants()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();

    ui.checkBoxCalcASA->click();
    QVERIFY(window.asaUserChoice());
    QVERIFY(ui.checkBoxCalcASA->isChecked());
    // Disabled "Write in output file" follows the ASA box.
    QVERIFY(!ui.checkBoxWriteASA->isEnabled());
    QVERIFY(ui.checkBoxWriteASA->isChecked());

    // On and off again: once the dependant is gone, ASA returns to the user's recorded choice,
    // which this time is checked.
    ui.checkBoxCalcRASA->click();
    ui.checkBoxCalcRASA->click();
    QVERIFY(ui.checkBoxCalcASA->isChecked());

    ui.checkBoxCalcASA->click();
    QVERIFY(!window.asaUserChoice());
    QVERIFY(!ui.checkBoxCalcASA->isChecked());
    // The user's own click on ASA takes this box along in both directions.
    QVERIFY(!ui.checkBoxWriteASA->isChecked());
}

void tst_StructureTab::addFilesAppendsInDialogOrder()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    // Different directories, and b before a, so sorting the list or taking the wrong file's
    // directory would show.
    const QString first = QStringLiteral("/data/set1/b.pdb");
    const QString second = QStringLiteral("/data/set2/a.cif.gz");
    // Three answers for three clicks, used in order: two files, one file already listed, and an
    // empty list for a cancelled dialog.
    fixture.answer(QStringList { first, second });
    fixture.answer(QStringList { first });
    fixture.answer(QStringList());
    ui.pushButtonQORFileOpen->click();
    ui.pushButtonQORFileOpen->click();
    ui.pushButtonQORFileOpen->click();

    // The repeated file is kept as a second entry, and the cancelled dialog adds nothing.
    const QStringList expected { first, second, first };
    QCOMPARE(window.qorInputFiles(), expected);
    QCOMPARE(ui.listWidgetQORFileListDisplay->count(), 3);
    for (int row = 0; row < 3; ++row)
        QCOMPARE(ui.listWidgetQORFileListDisplay->item(row)->text(), expected.at(row));

    const QList<sDialogScript::sCall>& calls = fixture.dialogCalls();
    QCOMPARE(calls.size(), 3);
    QCOMPARE(calls.at(0).caption, QStringLiteral("Choose PDB file(s)"));
    QCOMPARE(calls.at(0).filter,
        QStringLiteral("Protein Data Bank files (*.pdb *.ent *.cif *.mmcif *.pdb.gz *.ent.gz *.cif.gz *.mmcif.gz);; "
                       "All files(*.*)"));
    QCOMPARE(calls.at(0).start, QString());
    // The first dialog returned files from set1 and set2; the next one starts in the directory of
    // the first file.
    QCOMPARE(calls.at(1).start, QStringLiteral("/data/set1"));
    QCOMPARE(calls.at(2).start, QStringLiteral("/data/set1"));

    // No row is selected beforehand, and the whole list is emptied.
    ui.pushButtonQORRemoveInFiles->click();
    QVERIFY(window.qorInputFiles().isEmpty());
    QCOMPARE(ui.listWidgetQORFileListDisplay->count(), 0);
}

void tst_StructureTab::browseButtons()
{
    struct sBrowse {
        QPushButton* button;
        QLineEdit* lineEdit;
        QString caption;
        QString filter;
    };
    cWindowFixture fixture;
    fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    // The rows hold plain pointers to the window's widgets, so the list can be built only once the
    // window is open.
    const QList<sBrowse> browses {
        { ui.pushButtonStandardASABrowse, ui.lineEditStandardASA, QStringLiteral("Choose standard asa file"),
            QStringLiteral("Standard ASA files (*.asa);; All files(*.*)") },
        { ui.pushButtonHydrophobicityFile, ui.lineEditHydrophobicityFile, QStringLiteral("Choose hydrophobicity file"),
            QStringLiteral("Hydrophobicity files (*.hpb);; All files(*.*)") },
        { ui.pushButtonRadiiFile, ui.lineEditRadiiFile, QStringLiteral("Choose radii file"),
            QStringLiteral("Radii files (*.radii);; All files(*.*)") },
        { ui.pushButtonQOROutputDir, ui.lineEditQOROutputDir, QStringLiteral("Choose QOR output directory"),
            QString() },
    };
    for (const sBrowse& browse : browses) {
        // Empty, as a settings file may leave it (a first start shows the bundled file).
        browse.lineEdit->clear();
        // The fixture keeps one call list for the whole loop. Each pass adds two calls, so the
        // second pass starts at 2 and looks at calls 2 and 3.
        const qsizetype callsBefore = fixture.dialogCalls().size();
        // The caption makes the path different for each button, so a button wired to another line
        // edit would be noticed.
        const QString chosen = QStringLiteral("/a/long/path/to/the/chosen/file/of/") + browse.caption;
        fixture.answer(chosen);
        browse.button->click();
        QCOMPARE(browse.lineEdit->text(), chosen);
        // QLineEdit::setText() leaves the cursor at the end; position 0 keeps the start of a long
        // path in view.
        QCOMPARE(browse.lineEdit->cursorPosition(), 0);
        // Cancelled: nothing changes; the next dialog starts at the current path.
        fixture.answer(QString());
        browse.button->click();
        QCOMPARE(browse.lineEdit->text(), chosen);

        const QList<sDialogScript::sCall>& calls = fixture.dialogCalls();
        QCOMPARE(calls.size(), callsBefore + 2);
        QCOMPARE(calls.at(callsBefore).caption, browse.caption);
        QCOMPARE(calls.at(callsBefore).filter, browse.filter);
        // Parameter files start where the bundled ones are while nothing is chosen.
        const bool directory = browse.filter.isEmpty();
        // An empty filter marks the directory chooser, which has no bundled default to start from.
        QCOMPARE(calls.at(callsBefore).start, directory ? QString() : bundledDataDirectory());
        // The start is the full chosen path, file name included, whereas the add-files dialog is
        // given only a directory.
        QCOMPARE(calls.at(callsBefore + 1).start, chosen);
    }
}

// Supplies main() with the application object that widgets need. The moc output is included below
// it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(tst_StructureTab)
#include "tst_structure_tab.moc"
