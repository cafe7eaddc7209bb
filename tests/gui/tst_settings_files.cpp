// SPDX-License-Identifier: GPL-3.0-or-later
// What the window writes and reads: the two settings files (line by line, applied through the
// widgets), the configuration files and the input file lists.
#include "window_test_support.h"

#include "data_location.h"
#include "settings_file.h"
#include "structure_value.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

// Drives the main window through its widgets and compares what it leaves on disk with expected
// lines. A typical test opens a window on the fixture's folder, changes widgets, closes it so that
// the settings are written, reads the files and opens a new window to see them applied. Meaning in
// the settings files lies in the line position alone: 23 lines for QOR and 21 for VEX, followed by
// one line for each input file. Dialog answers are given before the click that asks for them, and
// the fixture records every call with its caption, filter and start path.
class tst_SettingsFiles : public QObject {
    Q_OBJECT

private slots:
    void lineParsing_data();
    void lineParsing();
    void lineSplitting();
    void firstStartWritesDefaults();
    void threeInputFilesRoundTrip();
    void tenLineQorFile();
    void qorFileReplaysAsaLogic();
    void prismSettingsRestored();
    void criterionLinesAllZero();
    void halvikSettingsDisableWriteContacts();
    void qorConfigFileInitialState();
    void outputOptionsPersistBesideTheSettingsFiles();
    void vexConfigFiles_data();
    void vexConfigFiles();
    void configFileDialogCancelAndFailure();
    void saveListNaming_data();
    void saveListNaming();
    void emptyListRoundTrip();
    void loadListReplaces();
    void savingReplacesLinksAndLeavesNoTemporaryFile();
};

// One text is read in two ways: as a flag, from the whole number at its start, and as a decimal
// number. Both stop at the first character that does not fit, and text without a number gives
// false and 0.
void tst_SettingsFiles::lineParsing_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<double>("number");
    QTest::addRow("one") << QStringLiteral("1") << true << 1.0;
    QTest::addRow("zero") << QStringLiteral("0") << false << 0.0;
    QTest::addRow("leading blanks") << QStringLiteral("  \t2.5") << true << 2.5;
    QTest::addRow("trailing text") << QStringLiteral("7x") << true << 7.0;
    QTest::addRow("no digits") << QStringLiteral("yes") << false << 0.0;
    QTest::addRow("empty") << QString() << false << 0.0;
    QTest::addRow("decimal comma stops") << QStringLiteral("1,25") << true << 1.0;
    // The whole number at the start is 0, so the flag is off although the value is not zero.
    QTest::addRow("fraction below one") << QStringLiteral("0.25") << false << 0.25;
    QTest::addRow("plus sign") << QStringLiteral("+4.5") << true << 4.5;
    QTest::addRow("minus sign") << QStringLiteral("-1") << true << -1.0;
    // The opposite case: the flag reads the 1 and stops at the letter, so it is on although the
    // value is nearly zero.
    QTest::addRow("exponent") << QStringLiteral("1e-05") << true << 1e-05;
    // Read as a decimal this text would be a valid NaN, which must not reach a spin box; it counts
    // as 0.
    QTest::addRow("not finite") << QStringLiteral("nan") << false << 0.0;
}

void tst_SettingsFiles::lineParsing()
{
    QFETCH(QString, line);
    QFETCH(bool, flag);
    QFETCH(double, number);
    QCOMPARE(settingsFlag(line), flag);
    QCOMPARE(settingsNumber(line), number);
}

void tst_SettingsFiles::lineSplitting()
{
    QCOMPARE(splitLatin1Lines(""), QStringList());
    QCOMPARE(splitLatin1Lines("a\n"), QStringList { QStringLiteral("a") });
    QCOMPARE(splitLatin1Lines("a\n\nb"), (QStringList { QStringLiteral("a"), QString(), QStringLiteral("b") }));
    QCOMPARE(splitLatin1Lines("\n"), QStringList { QString() });
    QCOMPARE(splitLatin1Lines("/d/\xe9t\xe9.pdb\n"), QStringList { QStringLiteral("/d/\u00e9t\u00e9.pdb") });
    QCOMPARE(splitLatin1Lines("1\r\n/data/protor.radii\r\n\r\n"),
        (QStringList { QStringLiteral("1"), QStringLiteral("/data/protor.radii"), QString() }));
    QCOMPARE(settingsNumberText(0.25), QStringLiteral("0.25"));
    QCOMPARE(settingsNumberText(10.0), QStringLiteral("10"));
    QCOMPARE(settingsNumberText(20.1), QStringLiteral("20.1"));
    QCOMPARE(settingsNumberText(100.0), QStringLiteral("100"));
    QCOMPARE(settingsNumberText(1234567.0), QStringLiteral("1.23457e+06"));
}

// A first start offers the bundled parameter files and saves them like a choice of the user's;
// once the files exist they hold, an empty path too (tenLineQorFile shows the same for QOR).
void tst_SettingsFiles::firstStartWritesDefaults()
{
    const QString radii = bundledDataFile(QStringLiteral("protor.radii"));
    const QString standardAsa = bundledDataFile(QStringLiteral("standard.asa"));
    const QString hydrophobicity = bundledDataFile(QStringLiteral("kyte_doolittle.hpb"));
    // Checked first, because an empty path here would otherwise look like an expected empty line
    // further down.
    QVERIFY(!radii.isEmpty() && !standardAsa.isEmpty() && !hydrophobicity.isEmpty());
    cWindowFixture fixture;
    fixture.open();
    fixture.close();
    // Closing the window wrote this. The order is eight flags, slice and solvent radius, one more
    // flag, the two CX numbers, three parameter files, two flags and five paths that are still
    // empty.
    const QStringList qor = fileLines(fixture.path(QStringLiteral("qor_program_settings.set")));
    const QStringList expectedQor { QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0.25"),
        QStringLiteral("1.4"), QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20.1"), standardAsa,
        hydrophobicity, radii, QStringLiteral("0"), QStringLiteral("0"), QString(), QString(), QString(), QString(),
        QString() };
    QCOMPARE(qor, expectedQor);
    // The first four lines are one flag for each contact criterion, with one of them set. The
    // three thresholds, the ASA change, slice and radius follow, then the radii file, five flags
    // and five empty paths.
    const QStringList vex = fileLines(fixture.path(QStringLiteral("vex_program_settings.set")));
    const QStringList expectedVex { QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("4.5"), QStringLiteral("4.5"), QStringLiteral("0.5"), QStringLiteral("1"),
        QStringLiteral("0.25"), QStringLiteral("1.4"), radii, QStringLiteral("0"), QStringLiteral("0"),
        QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QString(), QString(), QString(), QString(),
        QString() };
    QCOMPARE(vex, expectedVex);

    QStringList emptiedRadii = expectedVex;
    emptiedRadii[10].clear();
    fixture.writeFile(QStringLiteral("vex_program_settings.set"), emptiedRadii.join(QLatin1Char('\n')).toLatin1());
    fixture.open();
    // The QOR file was not touched and keeps its path, so emptying the line of one tab leaves the
    // other tab alone.
    QCOMPARE(fixture.ui().lineEditRadiiFile->text(), radii);
    QCOMPARE(fixture.ui().lineEditVEXRadiiFile->text(), QString());
}

void tst_SettingsFiles::threeInputFilesRoundTrip()
{
    cWindowFixture fixture;
    fixture.open();
    // Neither sorted nor in one folder, so the comparisons below would notice a list that was
    // reordered or shortened to file names.
    const QStringList files { QStringLiteral("/data/b.pdb"), QStringLiteral("/data/a.pdb"),
        QStringLiteral("/other/c.ent") };
    fixture.answer(files);
    fixture.ui().pushButtonQORFileOpen->click();
    fixture.answer(files.mid(0, 2));
    fixture.ui().pushButtonVEXLoadFiles->click();
    fixture.ui().checkBoxCalcCX->setChecked(true);
    fixture.ui().doubleSpinBoxCXVatom->setValue(16.3);
    fixture.ui().lineEditRadiiFile->setText(QStringLiteral("/p/protor.radii"));
    fixture.ui().lineEditVEXOutputDir->setText(QStringLiteral("/out"));
    fixture.close();

    const QStringList qor = fileLines(fixture.path(QStringLiteral("qor_program_settings.set")));
    // 23 fixed lines and three inputs. The VEX file has 21 and two, which makes 23.
    QCOMPARE(qor.size(), 26);
    QCOMPARE(qor.mid(23), files);
    QCOMPARE(qor.at(4), QStringLiteral("1"));
    QCOMPARE(qor.at(12), QStringLiteral("16.3"));
    QCOMPARE(qor.at(15), QStringLiteral("/p/protor.radii"));
    QCOMPARE(qor.at(20), QStringLiteral("/data"));
    QCOMPARE(fileLines(fixture.path(QStringLiteral("vex_program_settings.set"))).size(), 23);

    zelkon& window = fixture.open();
    QCOMPARE(window.qorInputFiles(), files);
    QCOMPARE(fixture.ui().listWidgetQORFileListDisplay->count(), 3);
    QCOMPARE(fixture.ui().listWidgetQORFileListDisplay->item(2)->text(), files.at(2));
    QCOMPARE(window.vexInputFiles(), files.mid(0, 2));
    QVERIFY(fixture.ui().checkBoxCalcCX->isChecked());
    // 16.3 has no exact binary form; it survives because the text "16.3" is read back to the same
    // value.
    QCOMPARE(fixture.ui().doubleSpinBoxCXVatom->value(), 16.3);
    QCOMPARE(fixture.ui().lineEditRadiiFile->text(), QStringLiteral("/p/protor.radii"));
    QCOMPARE(fixture.ui().lineEditVEXOutputDir->text(), QStringLiteral("/out"));
    // The remembered input directory came back too.
    fixture.answer(QStringList());
    fixture.ui().pushButtonQORFileOpen->click();
    QCOMPARE(fixture.dialogCalls().last().start, QStringLiteral("/data"));
}

void tst_SettingsFiles::tenLineQorFile()
{
    cWindowFixture fixture;
    fixture.writeFile(QStringLiteral("qor_program_settings.set"), "0\n0\n0\n0\n1\n1\n1\n0\n0.5\n1.2\n");
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    QVERIFY(!ui.checkBoxCalcASA->isChecked());
    QVERIFY(ui.checkBoxCalcCX->isChecked());
    QVERIFY(ui.checkBoxCalcHydro->isChecked());
    QVERIFY(ui.checkBoxQORAnalyzeBound->isChecked());
    QVERIFY(!ui.checkBoxQORAnalyseChain->isChecked());
    QCOMPARE(ui.doubleSpinBoxASAZSlice->value(), 0.5);
    QCOMPARE(ui.doubleSpinBoxASARSolvent->value(), 1.2);
    // Everything after line 10 keeps its initial state.
    QCOMPARE(ui.doubleSpinBoxCxThreshold->value(), 10.0);
    QCOMPARE(ui.doubleSpinBoxCXVatom->value(), 20.1);
    QVERIFY(!ui.checkBoxWriteASA->isChecked());
    // The file exists, so the bundled radii are not offered even though its line for them is
    // missing.
    QVERIFY(ui.lineEditRadiiFile->text().isEmpty());
    QVERIFY(window.qorInputFiles().isEmpty());
}

void tst_SettingsFiles::qorFileReplaysAsaLogic()
{
    cWindowFixture fixture;
    // Relative ASA on, the user's own ASA choice off, "Write in output file" saved checked; an
    // empty path line and a last line without a line feed.
    fixture.writeFile(QStringLiteral("qor_program_settings.set"),
        "1\n0\n1\n0\n0\n0\n0\n1\n0.3\n1.4\n1\n12.5\n21\n/p/std.asa\n\n/p/r.radii\n0\n1\n/out\n"
        "/cfg\n/in\n/save.fls\n/load.fls\n/in/1.pdb\n\n/in/3.pdb");
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    QVERIFY(ui.checkBoxCalcRASA->isChecked());
    QVERIFY(ui.checkBoxCalcASA->isChecked());
    // Relative areas need the areas themselves, so the box above is ticked, while the user's own
    // choice is kept apart from it as off. Were the two one value, unticking Relative ASA could
    // not restore it.
    QVERIFY(!window.asaUserChoice());
    QVERIFY(ui.checkBoxWriteASA->isEnabled());
    QVERIFY(ui.checkBoxWriteASA->isChecked());
    QCOMPARE(ui.doubleSpinBoxCxThreshold->value(), 12.5);
    QCOMPARE(ui.lineEditStandardASA->text(), QStringLiteral("/p/std.asa"));
    QVERIFY(ui.lineEditHydrophobicityFile->text().isEmpty());
    QVERIFY(ui.checkBoxQORTableOutput->isChecked());
    QCOMPARE(ui.lineEditQOROutputDir->text(), QStringLiteral("/out"));
    QCOMPARE(
        window.qorInputFiles(), (QStringList { QStringLiteral("/in/1.pdb"), QString(), QStringLiteral("/in/3.pdb") }));

    // Unchecking Relative ASA now returns ASA to the loaded user choice.
    ui.checkBoxCalcRASA->click();
    QVERIFY(!ui.checkBoxCalcASA->isChecked());

    fixture.answer(QString());
    ui.pushButtonQORLoadFileList->click();
    QCOMPARE(fixture.dialogCalls().last().start, QStringLiteral("/load.fls"));
}

void tst_SettingsFiles::prismSettingsRestored()
{
    cWindowFixture fixture;
    {
        fixture.open();
        fixture.ui().radioButtonPRISM->click();
        // Two criteria share this spin box and each remembers its own threshold. 1.25 is entered
        // under PRISM and 6 under maximum distance, and the last click goes back to PRISM.
        fixture.ui().doubleSpinBoxMaxDistPRISMThreshold->setValue(1.25);
        fixture.ui().radioButtonMaxDistance->click();
        fixture.ui().doubleSpinBoxMaxDistPRISMThreshold->setValue(6.0);
        fixture.ui().radioButtonPRISM->click();
        fixture.close();
    }
    const QStringList vex = fileLines(fixture.path(QStringLiteral("vex_program_settings.set")));
    QCOMPARE(vex.mid(0, 7),
        (QStringList { QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"),
            QStringLiteral("1.25"), QStringLiteral("6"), QStringLiteral("1.25") }));

    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    QVERIFY(ui.radioButtonPRISM->isChecked());
    QCOMPARE(ui.doubleSpinBoxMaxDistPRISMThreshold->value(), 1.25);
    // The range changes with the criterion. A spin box clamps what is outside its range, so a 6
    // put in while PRISM is active would turn into 5; the distance threshold is therefore
    // remembered elsewhere.
    QCOMPARE(ui.doubleSpinBoxMaxDistPRISMThreshold->maximum(), 5.0);
    QCOMPARE(window.rememberedMaxDistanceThreshold(), 6.0);
    ui.radioButtonMaxDistance->click();
    // The wider range has to be set before the value for the 6 to arrive unclamped.
    QCOMPARE(ui.doubleSpinBoxMaxDistPRISMThreshold->value(), 6.0);
    QCOMPARE(ui.doubleSpinBoxMaxDistPRISMThreshold->maximum(), 10.0);
}

void tst_SettingsFiles::criterionLinesAllZero()
{
    cWindowFixture fixture;
    fixture.writeFile(QStringLiteral("vex_program_settings.set"), "0\n0\n0\n0\n3.5\n3.5\n0.5\n");
    zelkon& window = fixture.open();
    // With no flag set the window falls back to maximum distance, so one button is still checked.
    // The 3.5 differs from the initial 4.5 and shows that the numbers of the file were applied.
    QVERIFY(fixture.ui().radioButtonMaxDistance->isChecked());
    QCOMPARE(fixture.ui().doubleSpinBoxMaxDistPRISMThreshold->value(), 3.5);
    QCOMPARE(window.rememberedMaxDistanceThreshold(), 3.5);
}

void tst_SettingsFiles::halvikSettingsDisableWriteContacts()
{
    cWindowFixture fixture;
    fixture.writeFile(QStringLiteral("vex_program_settings.set"),
        "0\n0\n0\n1\n4.5\n4.5\n0.5\n2.5\n0.2\n1.5\n/r.radii\n1\n0\n1\n1\n0\n/out\n/c\n/i\n/s\n/l\n");
    fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    QVERIFY(ui.radioButtonHalvik->isChecked());
    QVERIFY(!ui.checkBoxWriteContacts->isEnabled());
    QVERIFY(ui.checkBoxWriteContacts->isChecked());
    QCOMPARE(ui.doubleSpinBoxHalvikDeltaASA->value(), 2.5);
    QCOMPARE(ui.doubleSpinBoxHalvikZSlice->value(), 0.2);
    QCOMPARE(ui.doubleSpinBoxHalvikRSolvent->value(), 1.5);
    QCOMPARE(ui.lineEditVEXRadiiFile->text(), QStringLiteral("/r.radii"));
    QVERIFY(ui.checkBoxWriteResiueBindingState->isChecked());
    QVERIFY(ui.checkBoxVEXXmlOutput->isChecked());
    QVERIFY(!ui.checkBoxVEXTableOutput->isChecked());
}

void tst_SettingsFiles::qorConfigFileInitialState()
{
    cWindowFixture fixture;
    fixture.open();
    const QString path = fixture.path(QStringLiteral("qor.cfg"));
    fixture.answer(path);
    fixture.ui().pushButtonQORCreateConfigFile->click();
    // Each line is a key, a colon, a tab and the value. The whole file is compared, so the order
    // of the keys and those with an empty value, such as output_dir, are covered too.
    const QStringList expected {
        QStringLiteral("analyze_bound:\t0"),
        QStringLiteral("analyze_unbound:\t0"),
        QStringLiteral("calc_asa:\t0"),
        QStringLiteral("z_slice:\t0.25"),
        QStringLiteral("r_solvent:\t1.4"),
        QStringLiteral("write_asa:\t0"),
        QStringLiteral("calc_rasa:\t0"),
        QStringLiteral("standard_asa:\t") + bundledDataFile(QStringLiteral("standard.asa")),
        QStringLiteral("calc_dpx:\t0"),
        QStringLiteral("calc_cx:\t0"),
        QStringLiteral("cx_threshold:\t10"),
        QStringLiteral("cx_volume:\t20.1"),
        QStringLiteral("calc_hydro:\t0"),
        QStringLiteral("hydro_file:\t") + bundledDataFile(QStringLiteral("kyte_doolittle.hpb")),
        QStringLiteral("radii_filename:\t") + bundledDataFile(QStringLiteral("protor.radii")),
        QStringLiteral("write_xml:\t0"),
        QStringLiteral("write_table:\t0"),
        QStringLiteral("output_dir:\t"),
        QStringLiteral("write_csv:\t0"),
        QStringLiteral("write_structure:\t0"),
        QStringLiteral("structure_value:\tasa"),
    };
    QCOMPARE(fileLines(path), expected);
    QCOMPARE(paneText(fixture.ui().textBrowserQORDisplay), QStringLiteral("Configuration file created"));
    // Black marks a success; a failure is written in red, as configFileDialogCancelAndFailure
    // shows.
    QCOMPARE(paneColour(fixture.ui().textBrowserQORDisplay, 0), QColor(Qt::black));
    QCOMPARE(fixture.dialogCalls().at(0).caption, QStringLiteral("Save QOR configuration file as"));
    QCOMPARE(fixture.dialogCalls().at(0).start, QString());

    // The next dialog starts at the last file.
    fixture.answer(QString());
    fixture.ui().pushButtonQORCreateConfigFile->click();
    // The path was remembered from the save; the very first dialog had none and started empty.
    QCOMPARE(fixture.dialogCalls().at(1).start, path);
}

// The CSV and structure file options have no line in the settings files, whose lines stay as
// they were; QSettings keeps them for the next window.
void tst_SettingsFiles::outputOptionsPersistBesideTheSettingsFiles()
{
    // A window in which nothing was changed gives the settings files to compare with.
    cWindowFixture plain;
    plain.open();
    plain.close();

    cWindowFixture fixture;
    fixture.open();
    // A pointer and not a reference, because opening the fixture again makes a new window and the
    // widgets have to be looked up anew.
    const Ui_zelkonMainWindow* ui = &fixture.ui();
    QVERIFY(!ui->comboBoxQORStructureValue->isEnabled());
    ui->checkBoxQORCsvOutput->setChecked(true);
    ui->checkBoxQORStructureOutput->setChecked(true);
    // The enumerator serves as the index, so the entries of the combo box have to stand in the
    // order of eStructureValue.
    ui->comboBoxQORStructureValue->setCurrentIndex(static_cast<int>(eStructureValue::protrusionIndex));
    ui->checkBoxVEXCsvOutput->setChecked(true);
    fixture.close();
    for (const char* name : { "qor_program_settings.set", "vex_program_settings.set" })
        QCOMPARE(fileLines(fixture.path(QLatin1String(name))), fileLines(plain.path(QLatin1String(name))));
    // Just the two settings files: the new options have not added a file to this folder.
    QCOMPARE(QDir(fixture.path(QString())).entryList(QDir::Files).size(), 2);

    fixture.open();
    ui = &fixture.ui();
    QVERIFY(ui->checkBoxQORCsvOutput->isChecked());
    QVERIFY(ui->checkBoxQORStructureOutput->isChecked());
    QVERIFY(ui->comboBoxQORStructureValue->isEnabled());
    QCOMPARE(ui->comboBoxQORStructureValue->currentIndex(), static_cast<int>(eStructureValue::protrusionIndex));
    QVERIFY(ui->checkBoxVEXCsvOutput->isChecked());
    const QString qorPath = fixture.path(QStringLiteral("qor.cfg"));
    fixture.answer(qorPath);
    ui->pushButtonQORCreateConfigFile->click();
    // The configuration file has 21 lines, so leaving out 18 gives the last three. The value is
    // written as the short name "cx" and not as the index.
    QCOMPARE(fileLines(qorPath).mid(18),
        (QStringList { QStringLiteral("write_csv:\t1"), QStringLiteral("write_structure:\t1"),
            QStringLiteral("structure_value:\tcx") }));
    const QString vexPath = fixture.path(QStringLiteral("vex.cfg"));
    fixture.answer(vexPath);
    ui->pushButtonVEXCreateConfigFile->click();
    QCOMPARE(fileLines(vexPath).last(), QStringLiteral("write_csv:\t1"));

    // Unticked again, they stay so.
    ui->checkBoxQORStructureOutput->setChecked(false);
    fixture.close();
    fixture.open();
    ui = &fixture.ui();
    QVERIFY(!ui->checkBoxQORStructureOutput->isChecked());
    QVERIFY(!ui->comboBoxQORStructureValue->isEnabled());
    // The choice is kept while its box is disabled, so ticking the structure output again brings
    // it back.
    QCOMPARE(ui->comboBoxQORStructureValue->currentIndex(), static_cast<int>(eStructureValue::protrusionIndex));
}

// The rows differ in the lines at the top of the file: the number of the criterion and the
// parameters it needs. The first column is the object name of a radio button, so renaming one in
// the form breaks its row.
void tst_SettingsFiles::vexConfigFiles_data()
{
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<QString>("writeContacts");
    QTest::addRow("maximum distance") << QStringLiteral("radioButtonMaxDistance")
                                      << QStringList { QStringLiteral("contact_criterion:\t1"),
                                             QStringLiteral("threshold:\t4.5") }
                                      << QStringLiteral("1");
    QTest::addRow("PRISM") << QStringLiteral("radioButtonPRISM")
                           << QStringList { QStringLiteral("contact_criterion:\t2"), QStringLiteral("threshold:\t0.5") }
                           << QStringLiteral("1");
    QTest::addRow("MERIX, no threshold line")
        << QStringLiteral("radioButtonNYMOskel") << QStringList { QStringLiteral("contact_criterion:\t4") }
        << QStringLiteral("1");
    // Write Contacts is ticked in this row as in the others, yet 0 is expected, because this
    // criterion has no contacts to write.
    QTest::addRow("ASA change, no contacts")
        << QStringLiteral("radioButtonHalvik")
        << QStringList { QStringLiteral("contact_criterion:\t3"), QStringLiteral("delta_asa:\t1"),
               QStringLiteral("z_slice:\t0.25"), QStringLiteral("r_solvent:\t1.4") }
        << QStringLiteral("0");
}

void tst_SettingsFiles::vexConfigFiles()
{
    QFETCH(QString, criterion);
    QFETCH(QStringList, head);
    QFETCH(QString, writeContacts);
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    window.findChild<QRadioButton*>(criterion)->click();
    // Set after the criterion was chosen, so a tick on the disabled box is covered as well.
    ui.checkBoxWriteContacts->setChecked(true);
    ui.checkBoxVEXTableOutput->setChecked(true);
    ui.lineEditVEXRadiiFile->setText(QStringLiteral("/p/protor.radii"));
    ui.lineEditVEXOutputDir->setText(QStringLiteral("/out"));
    const QString path = fixture.path(QStringLiteral("vex.cfg"));
    fixture.answer(path);
    ui.pushButtonVEXCreateConfigFile->click();

    // What follows the criterion's own lines is the same for the four rows apart from
    // write_contacts.
    const QStringList expected = head
        + QStringList { QStringLiteral("radii_filename:\t/p/protor.radii"),
              QStringLiteral("write_contacts:\t") + writeContacts, QStringLiteral("write_binding_residues:\t0"),
              QStringLiteral("write_binding_state:\t0"), QStringLiteral("write_xml:\t0"),
              QStringLiteral("write_table:\t1"), QStringLiteral("output_dir:\t/out"), QStringLiteral("write_csv:\t0") };
    QCOMPARE(fileLines(path), expected);
    QCOMPARE(paneText(ui.textBrowserVEXDisplay), QStringLiteral("Configuration file created"));
}

void tst_SettingsFiles::configFileDialogCancelAndFailure()
{
    cWindowFixture fixture;
    fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    // None of these folders exists, so the file cannot be created whatever rights the test runs
    // with.
    const QString unwritable = fixture.path(QStringLiteral("no/such/folder/vex.cfg"));
    fixture.answer(unwritable);
    ui.pushButtonVEXCreateConfigFile->click();
    QCOMPARE(paneText(ui.textBrowserVEXDisplay), QStringLiteral("Could not open file ") + unwritable);
    QCOMPARE(paneColour(ui.textBrowserVEXDisplay, 0), QColor(Qt::red));

    // A cancel forgets the remembered path: the next dialog starts empty.
    fixture.answer(QString());
    ui.pushButtonVEXCreateConfigFile->click();
    fixture.answer(QString());
    ui.pushButtonVEXCreateConfigFile->click();
    const QList<sDialogScript::sCall>& calls = fixture.dialogCalls();
    // The path is remembered even though writing to it failed; the user can correct it in the next
    // dialog. Call 0 was the failed save, 1 the first cancel and 2 the second.
    QCOMPARE(calls.at(1).start, unwritable);
    QCOMPARE(calls.at(2).start, QString());
    // Cancelling writes nothing to the pane, so the earlier message is still the whole text.
    QCOMPARE(paneText(ui.textBrowserVEXDisplay), QStringLiteral("Could not open file ") + unwritable);
}

void tst_SettingsFiles::saveListNaming_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addRow("no suffix") << QStringLiteral("mylist") << QStringLiteral("mylist.fls");
    QTest::addRow("own suffix") << QStringLiteral("mylist.txt") << QStringLiteral("mylist.txt");
    // A dot with nothing behind it does not count as a suffix. The ending is added whole, which
    // gives two dots.
    QTest::addRow("nothing after the dot") << QStringLiteral("mylist.") << QStringLiteral("mylist..fls");
    // The suffix is looked for in the file name alone; a dot in the folder name must not stop the
    // ending from being added.
    QTest::addRow("dot in the folder only") << QStringLiteral("lists.d/mylist") << QStringLiteral("lists.d/mylist.fls");
}

void tst_SettingsFiles::saveListNaming()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    // Both tabs follow the same rules. Each round has its own fixture, so the first round leaves
    // no file or remembered path for the second.
    for (const bool qor : { true, false }) {
        cWindowFixture fixture;
        // Needed by the row with a folder in its name; saving is not expected to create folders.
        QDir(fixture.path(QString())).mkdir(QStringLiteral("lists.d"));
        fixture.open();
        const Ui_zelkonMainWindow& ui = fixture.ui();
        const QStringList files { QStringLiteral("/in/1.pdb"), QStringLiteral("/in/2.pdb") };
        fixture.answer(files);
        (qor ? ui.pushButtonQORFileOpen : ui.pushButtonVEXLoadFiles)->click();
        fixture.answer(fixture.path(chosen));
        // Used by the second save dialog further down, which is cancelled.
        fixture.answer(QString());
        (qor ? ui.pushButtonQORSaveInputList : ui.pushButtonVEXSaveInputList)->click();
        QTextBrowser* pane = qor ? ui.textBrowserQORDisplay : ui.textBrowserVEXDisplay;
        QCOMPARE(paneText(pane), QStringLiteral("Input list file created"));
        QCOMPARE(paneColour(pane, 0), QColor(Qt::black));
        QCOMPARE(fileLines(fixture.path(written)), files);
        // The list must not also be left under the name as typed.
        if (chosen != written)
            QVERIFY(!QFile::exists(fixture.path(chosen)));

        (qor ? ui.pushButtonQORSaveInputList : ui.pushButtonVEXSaveInputList)->click();
        const QList<sDialogScript::sCall>& calls = fixture.dialogCalls();
        QCOMPARE(calls.at(1).caption, QStringLiteral("Save input file list as"));
        QCOMPARE(calls.at(1).filter, QStringLiteral("File List Files (*.fls);; All Files (*.*)"));
        // The completed name is remembered, not the one typed. Call 0 was the dialog that chose
        // the inputs, so the two saves are 1 and 2.
        QCOMPARE(calls.at(2).start, fixture.path(written));
    }
}

void tst_SettingsFiles::emptyListRoundTrip()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    fixture.answer(fixture.path(QStringLiteral("empty")));
    ui.pushButtonQORSaveInputList->click();
    QCOMPARE(paneText(ui.textBrowserQORDisplay), QStringLiteral("Input list file created"));
    QFile saved(fixture.path(QStringLiteral("empty.fls")));
    QVERIFY(saved.exists());
    // Not even a line feed may be written: it would be read back as one empty path.
    QCOMPARE(saved.size(), 0);

    // One input is chosen first, so that the empty list afterwards shows a replacement and not a
    // window that never had files.
    fixture.answer(QStringList { QStringLiteral("/in/1.pdb") });
    ui.pushButtonQORFileOpen->click();
    fixture.answer(saved.fileName());
    ui.pushButtonQORLoadFileList->click();
    QVERIFY(window.qorInputFiles().isEmpty());
    QCOMPARE(ui.listWidgetQORFileListDisplay->count(), 0);
}

void tst_SettingsFiles::loadListReplaces()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    // An empty line in the middle and no line feed at the end. As in the settings files, the empty
    // line becomes an entry, which makes three.
    const QString list = fixture.writeFile(QStringLiteral("set.fls"), "/a/1.pdb\n\n/b/2.pdb");
    fixture.answer(QStringList { QStringLiteral("/old/x.pdb"), QStringLiteral("/old/y.pdb") });
    ui.pushButtonVEXLoadFiles->click();
    fixture.answer(list);
    ui.pushButtonVEXLoadFileList->click();
    const QStringList expected { QStringLiteral("/a/1.pdb"), QString(), QStringLiteral("/b/2.pdb") };
    QCOMPARE(window.vexInputFiles(), expected);
    QCOMPARE(ui.listWidgetVEXFileListDisplay->count(), 3);
    QCOMPARE(ui.listWidgetVEXFileListDisplay->item(2)->text(), expected.at(2));
    QCOMPARE(fixture.dialogCalls().at(1).caption, QStringLiteral("Choose PDB file(s)"));
    QCOMPARE(fixture.dialogCalls().at(1).filter, QStringLiteral("File List Files (*.fls);; All Files (*.*)"));

    // Cancel changes nothing and keeps the remembered path.
    fixture.answer(QString());
    ui.pushButtonVEXLoadFileList->click();
    QCOMPARE(window.vexInputFiles(), expected);
    // The path of the list loaded before. This is the third dialog, after the choice of files and
    // the first list.
    QCOMPARE(fixture.dialogCalls().at(2).start, list);

    // An unreadable list empties the tab's list without a message.
    fixture.answer(fixture.path(QStringLiteral("gone.fls")));
    ui.pushButtonVEXLoadFileList->click();
    // The former entries go even though nothing could be read; they do not stay as they do after a
    // cancel.
    QVERIFY(window.vexInputFiles().isEmpty());
    QCOMPARE(ui.listWidgetVEXFileListDisplay->count(), 0);
    QVERIFY(paneText(ui.textBrowserVEXDisplay).isEmpty());
}

// The settings are saved through a temporary file renamed over the name: a link there is
// replaced, its target outside the folder stays as it was, and nothing else is left behind.
void tst_SettingsFiles::savingReplacesLinksAndLeavesNoTemporaryFile()
{
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString target = elsewhere.filePath(QStringLiteral("kept.set"));
    {
        // The file is closed when the block ends, so its text is on disk before the window follows
        // the link to it.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not the window's\n");
    }
    cWindowFixture fixture;
    const QString settings = fixture.path(QStringLiteral("qor_program_settings.set"));
    // The link is made before the window opens, so the window finds a settings file at this name
    // and has to replace it on closing.
    QVERIFY(QFile::link(target, settings));
    fixture.open();
    fixture.close();
    QVERIFY(!QFileInfo(settings).isSymLink());
    // The file it read had one line; what it wrote is complete again.
    QCOMPARE(fileLines(settings).size(), 23);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Writing in place would have gone through the link and changed this file.
    QCOMPARE(kept.readAll(), QByteArray("not the window's\n"));
    // Hidden files are listed too, so a temporary file whose name starts with a dot would not go
    // unnoticed. Sorting by name fixes the order for the comparison.
    const QStringList names
        = QDir(fixture.path(QString())).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(names,
        (QStringList { QStringLiteral("qor_program_settings.set"), QStringLiteral("vex_program_settings.set") }));
}

QTEST_MAIN(tst_SettingsFiles)
#include "tst_settings_files.moc"
