// SPDX-License-Identifier: GPL-3.0-or-later
// The form as built, the menus and About box, the message queues feeding the log panes, the
// Delete key on the input lists and opening parameter files.
#include "window_test_support.h"

#include "data_location.h"
#include "structure_value.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <fstream>

// Drives a real main window through its widgets and checks what a user would see, together with
// the lists and thresholds the window itself reports. Each test makes its own cWindowFixture,
// opens the window through it and reaches the widgets through the fixture, so no test relies on
// state left by another. Input goes in as clicks, key presses, scripted dialog answers or direct
// calls. Where the window posts work to its event loop, a test must process events before it reads
// a pane. Tests that send keys to a focused widget first show and activate the window.
class tst_Window : public QObject {
    Q_OBJECT

private slots:
    void initialState();
    // Qt Test pairs a slot ending in _data with the slot of the same name without it and runs the
    // latter once per row, so both have to be renamed together.
    void widgetTexts_data();
    void widgetTexts();
    void spinBoxes_data();
    void spinBoxes();
    void pathEditsRejectTyping();
    void halvikDisablesWriteContacts();
    void menusAndAboutBox();
    void workerMessagesShownOnceInOrder();
    void emptyUpdateAndClear();
    void deleteKeyRemovesSelectedRows();
    void deleteKeyWithoutFocusedList();
    void openInFStreamReportsUnopenablePaths();
};

// Reads the window straight after opening, before any input. Several other tests build on these
// values, such as the empty file lists and the extended selection mode, so a changed default may
// show up here first.
void tst_Window::initialState()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();

    QCOMPARE(window.objectName(), QStringLiteral("zelkonMainWindow"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Zelkon"));
    QCOMPARE(ui.tabWidgetModuleChoice->currentIndex(), 1);
    // Ties the index to the page: index 1 alone would still pass if the two tabs were swapped. The
    // Delete key tests rely on the same order when they switch to tab 0 or 1.
    QCOMPARE(ui.tabWidgetModuleChoice->currentWidget(), ui.tabVEX);
    QCOMPARE(ui.tabWidgetModuleChoice->tabText(0), QStringLiteral("Structure Analyser"));
    QCOMPARE(ui.tabWidgetModuleChoice->tabText(1), QStringLiteral("Interaction Analyser"));
    QVERIFY(ui.radioButtonMaxDistance->isChecked());
    QVERIFY(!ui.radioButtonPRISM->isChecked() && !ui.radioButtonNYMOskel->isChecked()
        && !ui.radioButtonHalvik->isChecked());
    // The idle state: with no run in progress, both Run buttons are enabled and both Stop buttons
    // are disabled.
    QVERIFY(!ui.pushButtonQORStop->isEnabled());
    QVERIFY(!ui.pushButtonVEXStop->isEnabled());
    QVERIFY(ui.pushButtonQORRUN->isEnabled());
    QVERIFY(ui.pushButtonVEXRun->isEnabled());

    // The form's fifteen, the three of the CSV tables and structure files, and the interface
    // summary's.
    const QList<QCheckBox*> checkBoxes = window.findChildren<QCheckBox*>();
    // An exact count, so a check box added to the window fails here until the number is raised.
    // That also brings the new box under the unchecked rule of the loop below.
    QCOMPARE(checkBoxes.size(), 19);
    for (const QCheckBox* checkBox : checkBoxes)
        QVERIFY2(!checkBox->isChecked(), qPrintable(checkBox->objectName()));
    QVERIFY(!ui.comboBoxQORStructureValue->isEnabled());
    // The combo box row is compared with the enumerator's number, so the order of the entries and
    // the order of eStructureValue have to agree at least for this value. The row is already set
    // while the box is still disabled.
    QCOMPARE(ui.comboBoxQORStructureValue->currentIndex(), static_cast<int>(eStructureValue::asa));

    // A first start: the parameter files are the bundled ones, the output folders are not set.
    const std::pair<const QLineEdit*, QString> lineEdits[] = {
        { ui.lineEditStandardASA, bundledDataFile(QStringLiteral("standard.asa")) },
        { ui.lineEditHydrophobicityFile, bundledDataFile(QStringLiteral("kyte_doolittle.hpb")) },
        { ui.lineEditRadiiFile, bundledDataFile(QStringLiteral("protor.radii")) },
        { ui.lineEditQOROutputDir, QString() },
        { ui.lineEditVEXRadiiFile, bundledDataFile(QStringLiteral("protor.radii")) },
        { ui.lineEditVEXOutputDir, QString() },
    };
    for (const auto& [lineEdit, text] : lineEdits) {
        // Read-only is checked for the unset folders as well as for the filled file fields. The
        // object name is printed on failure because the loop would otherwise not tell which field
        // it was.
        QVERIFY2(lineEdit->isReadOnly(), qPrintable(lineEdit->objectName()));
        QCOMPARE(lineEdit->text(), text);
    }
    // Guards the comparisons above: if the lookup gave an empty string and the field were empty
    // too, they would match without a bundled file having been found.
    QVERIFY(!bundledDataFile(QStringLiteral("protor.radii")).isEmpty());
    for (const QTextBrowser* pane : { ui.textBrowserQORDisplay, ui.textBrowserVEXDisplay }) {
        // QFont::family() gives the family that was asked for, not the one the system put in its
        // place, so this holds on machines without the font too.
        QCOMPARE(pane->font().family(), QStringLiteral("Lucida Console"));
        QCOMPARE(pane->font().pointSize(), 9);
        QVERIFY(!pane->font().bold() && !pane->font().italic());
        QCOMPARE(pane->backgroundRole(), QPalette::Base);
        // A palette keeps separate colours for each state of a widget. Inactive and Disabled are
        // checked one by one, because setting the colour for one group leaves the others as they
        // were.
        QCOMPARE(pane->palette().brush(QPalette::Inactive, QPalette::Base).color(), QColor(Qt::lightGray));
        QCOMPARE(pane->palette().brush(QPalette::Disabled, QPalette::Base).color(), QColor(Qt::lightGray));
    }
    for (const QListWidget* list : { ui.listWidgetQORFileListDisplay, ui.listWidgetVEXFileListDisplay }) {
        QCOMPARE(list->font().family(), QStringLiteral("MS Shell Dlg 2"));
        QCOMPARE(list->font().pointSize(), 9);
        // Extended selection lets several rows that are not adjacent be selected at once, which
        // the Delete key test needs for its rows 1, 2 and 4.
        QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(list->count(), 0);
    }
    // One parent group box makes the criteria exclusive.
    for (const QRadioButton* radio : window.findChildren<QRadioButton*>())
        QCOMPARE(radio->parentWidget(), ui.groupBoxVEXContactCriterion);
    // QMainWindow::statusBar() creates a bar when none is set, so a null check would prove
    // nothing. Comparing pointers shows that the form's own bar is the one installed.
    QVERIFY(window.statusBar() == ui.statusBar);
    QVERIFY(window.width() >= 1050 && window.height() >= 735);
    QVERIFY(window.qorInputFiles().isEmpty() && window.vexInputFiles().isEmpty());
    // Each of the two criteria has a remembered threshold of its own. The 4.5 equals the start
    // value of the shared threshold spin box in spinBoxes_data, which fits Maximum Distance being
    // the criterion checked at the start.
    QCOMPARE(window.rememberedMaxDistanceThreshold(), 4.5);
    QCOMPARE(window.rememberedPrismThreshold(), 0.5);
}

// Each row pairs an object name with the text expected on that widget. The object name also serves
// as the row's tag, so a failure names the widget directly.
void tst_Window::widgetTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    const QList<QPair<const char*, const char*>> texts {
        { "checkBoxCalcASA", "Accessible Surface Area" },
        { "checkBoxCalcRASA", "Relative ASA" },
        { "checkBoxCalcDPX", "Depth Index" },
        { "checkBoxCalcCX", "Protrusion Index" },
        { "checkBoxCalcHydro", "Hydrophobicity" },
        { "checkBoxQORAnalyzeBound", "Analyse as Bound" },
        { "checkBoxQORAnalyseChain", "Analyse by Chain" },
        { "labelASAZSlice", "Z_Slice Size" },
        { "labelASARSolventRadius", "Probe Radius" },
        { "checkBoxWriteASA", "Write in output file" },
        { "labelCXThreshold", "Sphere Radius" },
        { "labelCxAtomVolume", "Atom Volume" },
        { "labelRASABrowseFile", "Standard ASA File:" },
        { "pushButtonStandardASABrowse", "Browse" },
        { "labelHydrophobicityFile", "Hydrophobicity File:" },
        { "pushButtonHydrophobicityFile", "Browse" },
        { "checkBoxQORXMLOutput", "XML Output" },
        { "checkBoxQORTableOutput", "Table Output" },
        { "pushButtonQOROutputDir", "Browse" },
        { "labelRadiiFile", "Radii File:" },
        { "pushButtonRadiiFile", "Browse" },
        { "pushButtonQOROutputClear", "Clear" },
        { "pushButtonQORCreateConfigFile", "Create Config File" },
        { "pushButtonQORRUN", "Run" },
        { "pushButtonQORStop", "Stop" },
        { "pushButtonQORFileOpen", "Add File(s)" },
        { "pushButtonQORRemoveInFiles", "Clear List" },
        { "pushButtonQORSaveInputList", "Save File List" },
        { "pushButtonQORLoadFileList", "Load File List" },
        { "radioButtonMaxDistance", "Maximum Distance" },
        { "radioButtonPRISM", "Van der Waals Distance" },
        { "radioButtonNYMOskel", "MERIX" },
        { "radioButtonHalvik", "ASA Change" },
        { "labelMaxDistPRISMThreshold", "Threshold" },
        { "labelHalvikDeltaASA", "Delta ASA" },
        { "labelHalvikZSlice", "Z_Slice Size" },
        { "labelHalvikRSolvent", "Probe Radius" },
        { "labelVEXRadii", "Radii File:" },
        { "pushButtonVEXRadiiFileBrowse", "Browse" },
        { "checkBoxWriteContacts", "Write Contacts" },
        { "checkBoxWriteHotSpotResidues", "Write Binding Residues" },
        { "checkBoxWriteResiueBindingState", "Write Residue Binding State" },
        { "checkBoxVEXXmlOutput", "XML Output" },
        { "checkBoxVEXTableOutput", "Table Output" },
        { "pushButtonVEXOutputDir", "Browse" },
        { "pushButtonVEXClearDisplay", "Clear" },
        { "pushButtonVEXCreateConfigFile", "Create Config File" },
        { "pushButtonVEXRun", "Run" },
        { "pushButtonVEXStop", "Stop" },
        { "pushButtonVEXLoadFiles", "Add File(s)" },
        { "pushButtonVEXRemoveInFiles", "Clear List" },
        { "pushButtonVEXSaveInputList", "Save File List" },
        { "pushButtonVEXLoadFileList", "Load File List" },
        { "groupBoxQORAttributesToCalc", "Attributes for Analysis" },
        { "groupBoxQORAnalysisType", "Analysis Types" },
        { "groupBoxASAAttributes", "ASA Attributes" },
        { "groupBoxCXAttributes", "Protrusion Index Attributes" },
        { "groupBoxRASAAttributes", "Relative ASA Attributes" },
        { "groupBoxHydrophobicityAttributes", "Hydrophobicity Attributes" },
        { "groupBoxQOROutputOptions", "Output Options" },
        { "groupBoxRadii", "Van der Waals Radii" },
        { "groupBoxVEXContactCriterion", "Contact Criterions" },
        { "groupBoxMaxDistancePRISMAttributes", "Maximum and Van der Waals Distance Attributes" },
        { "groupBoxHalvikAttributes", "ASA Change Attributes" },
        { "groupBoxVEXRadii", "Van der Waals Radii" },
        { "groupBoxVEXOutputOptions", "Output Options" },
        { "labelQOROutputDir", "Output Directory:" },
        { "labelVEXOutputDir", "Output Directory:" },
    };
    for (const auto& [name, text] : texts)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text);
}

// Looks the widget up by object name as a plain QObject, since the rows mix several kinds, and
// then picks the matching text property by casting. A renamed widget fails at the null check
// before any text is compared.
void tst_Window::widgetTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    QObject* widget = window.findChild<QObject*>(name);
    QVERIFY2(widget, qPrintable(name));
    // QAbstractButton is the common base of push buttons, check boxes and radio buttons, so this
    // one branch serves all three.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QCOMPARE(button->text(), text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        QCOMPARE(group->title(), text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // The output directory labels are rich text in 8-point type.
        if (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())) {
            // Passing the markup through a document leaves the visible words, so the table can
            // hold "Output Directory:" without tags. The type size is then looked up in the raw
            // markup, because the plain text no longer carries it.
            QTextDocument document;
            document.setHtml(label->text());
            QCOMPARE(document.toPlainText(), text);
            QVERIFY(label->text().contains(QStringLiteral("font-size:8pt")));
        } else {
            QCOMPARE(label->text(), text);
        }
    } else {
        // Without this branch, a row naming another kind of widget, such as a line edit, would
        // pass with nothing compared.
        QFAIL("unexpected widget kind");
    }
}

// The values of a row have to follow the order and exact types of the columns: Qt Test does not
// convert, so limits are written as 0.0 or 5.0 for the double columns and the decimals as a plain
// int.
void tst_Window::spinBoxes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::newRow("ASA slice") << QStringLiteral("doubleSpinBoxASAZSlice") << 0.1 << 1.0 << 0.05 << 2 << 0.25;
    QTest::newRow("ASA probe") << QStringLiteral("doubleSpinBoxASARSolvent") << 0.0 << 2.0 << 0.1 << 2 << 1.4;
    QTest::newRow("CX sphere") << QStringLiteral("doubleSpinBoxCxThreshold") << 5.0 << 15.0 << 0.5 << 1 << 10.0;
    QTest::newRow("CX volume") << QStringLiteral("doubleSpinBoxCXVatom") << 15.0 << 25.0 << 0.1 << 1 << 20.1;
    QTest::newRow("threshold") << QStringLiteral("doubleSpinBoxMaxDistPRISMThreshold") << 0.0 << 10.0 << 0.05 << 2
                               << 4.5;
    // A spin box rounds its limits to its number of decimals, so the minimum of 0.05 can only be
    // held with two places. Lowering the decimals to 1 would change the limit as well as the
    // display.
    QTest::newRow("delta ASA") << QStringLiteral("doubleSpinBoxHalvikDeltaASA") << 0.05 << 100.0 << 0.05 << 2 << 1.0;
    QTest::newRow("Halvik slice") << QStringLiteral("doubleSpinBoxHalvikZSlice") << 0.1 << 1.0 << 0.05 << 2 << 0.25;
    // Differs from the "ASA probe" row in the step alone: 0.05 here against 0.1 there, with the
    // same range, decimals and start value.
    QTest::newRow("Halvik probe") << QStringLiteral("doubleSpinBoxHalvikRSolvent") << 0.0 << 2.0 << 0.05 << 2 << 1.4;
}

// Finds the box by name and type, so a missing box or one of another class gives null and stops
// the test. QCOMPARE compares doubles with a small relative tolerance, so values such as 0.05 need
// not match to the last bit.
void tst_Window::spinBoxes()
{
    QFETCH(QString, name);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, step);
    QFETCH(int, decimals);
    QFETCH(double, value);
    cWindowFixture fixture;
    const auto* spinBox = fixture.open().findChild<QDoubleSpinBox*>(name);
    QVERIFY(spinBox);
    QCOMPARE(spinBox->minimum(), minimum);
    QCOMPARE(spinBox->maximum(), maximum);
    QCOMPARE(spinBox->singleStep(), step);
    QCOMPARE(spinBox->decimals(), decimals);
    QCOMPARE(spinBox->value(), value);
}

// Sends letters and a Backspace to one filled and one empty field and expects the text to stay as
// it was.
void tst_Window::pathEditsRejectTyping()
{
    cWindowFixture fixture;
    fixture.open();
    // setText() works on a read-only edit, since the flag blocks only the user's editing. The
    // field is filled so that Backspace has a character it could remove.
    fixture.ui().lineEditRadiiFile->setText(QStringLiteral("/data/protor.radii"));
    for (QLineEdit* lineEdit : { fixture.ui().lineEditRadiiFile, fixture.ui().lineEditVEXOutputDir }) {
        const QString before = lineEdit->text();
        QTest::keyClicks(lineEdit, QStringLiteral("typed"));
        QTest::keyClick(lineEdit, Qt::Key_Backspace);
        QCOMPARE(lineEdit->text(), before);
    }
}

// Choosing Halvik has to grey out the box without clearing it, so that the user's choice is back
// when another criterion is picked. The box is checked first, because a cleared box would look the
// same as one that was never checked.
void tst_Window::halvikDisablesWriteContacts()
{
    cWindowFixture fixture;
    fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    ui.checkBoxWriteContacts->setChecked(true);
    ui.radioButtonHalvik->click();
    QVERIFY(!ui.checkBoxWriteContacts->isEnabled());
    QVERIFY(ui.checkBoxWriteContacts->isChecked());
    ui.radioButtonNYMOskel->click();
    QVERIFY(ui.checkBoxWriteContacts->isEnabled());
    QVERIFY(ui.checkBoxWriteContacts->isChecked());
}

// Checks the menu texts, then triggers both actions for real. The count of two menus is compared
// before at(1) is used, as at() must not be called past the end.
void tst_Window::menusAndAboutBox()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const QList<QAction*> menus = window.menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("&Help"));
    // Exit closes the File menu, below the results entries.
    QAction* exitAction = menus.at(0)->menu()->actions().value(menus.at(0)->menu()->actions().size() - 1);
    QAction* aboutAction = menus.at(1)->menu()->actions().value(0);
    // value() returns a null pointer for an index outside the list, so an empty menu ends here in
    // a plain failure instead of a crash on the lines below.
    QVERIFY(exitAction && aboutAction);
    QCOMPARE(exitAction->text(), QStringLiteral("E&xit"));
    QCOMPARE(exitAction->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    QCOMPARE(exitAction->statusTip(), QStringLiteral("Exit the application"));
    QCOMPARE(aboutAction->text(), QStringLiteral("&About"));
    QCOMPARE(aboutAction->statusTip(), QStringLiteral("Show the application's About box"));

    QString title;
    QString text;
    // Has to be set up before the trigger, which returns only once the box is closed. The timer
    // fires inside the box's own event loop, copies the texts and accepts the box. If the active
    // modal widget is no message box, both strings stay empty and the comparisons fail.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    aboutAction->trigger();
    QCOMPARE(title, QStringLiteral("About Menu"));
    QCOMPARE(text, QStringLiteral("<b>ZELKON</b> - Zelkon <b>Version: 1.0</b>"));

    // The window has to be visible first, or the check after Exit would pass without the action
    // doing anything.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    exitAction->trigger();
    QVERIFY(!window.isVisible());
}

// Messages sent from a worker thread through the direct connection arrive in order, each once,
// in its colour, however many one display update takes out of the queue.
void tst_Window::workerMessagesShownOnceInOrder()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    constexpr int messageCount = 500;
    const QList<Qt::GlobalColor> colours { Qt::black, Qt::red, Qt::yellow };
    QThread* sender = QThread::create([&window, &colours] {
        for (int i = 0; i < messageCount; ++i) {
            cStatusMessage message(colours.at(i % 3), QStringLiteral("line %1").arg(i));
            window.receiveVEXStatusMessage(message);
        }
    });
    sender->start();
    // The GUI thread blocks here and handles no events, so nothing is drawn while messages arrive.
    // All 500 are sent before the first display update can run. The wait also keeps the window and
    // the colours, captured by reference, in use only while they exist.
    QVERIFY(sender->wait(30000));
    delete sender;
    QCoreApplication::processEvents();

    const QTextBrowser* pane = fixture.ui().textBrowserVEXDisplay;
    const QStringList lines = paneText(pane).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), messageCount);
    for (int i = 0; i < messageCount; ++i) {
        QCOMPARE(lines.at(i), QStringLiteral("line %1").arg(i));
        QCOMPARE(paneColour(pane, i), QColor(colours.at(i % 3)));
    }
    // The other pane has to stay empty, which shows that the two message paths do not mix.
    QVERIFY(paneText(fixture.ui().textBrowserQORDisplay).isEmpty());
}

// Follows one pane through a message, an update with nothing new, a clear and another message, so
// that text shown once neither repeats nor returns.
void tst_Window::emptyUpdateAndClear()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const QTextBrowser* pane = fixture.ui().textBrowserQORDisplay;
    cStatusMessage first(Qt::red, QStringLiteral("first"));
    window.receiveQORStatusMessage(first);
    QCoreApplication::processEvents();
    QCOMPARE(paneText(pane), QStringLiteral("first"));

    // The message has already been shown, so this extra update finds nothing to add and "first"
    // must still stand there once. The slot is called by name, and invokeMethod() returns false if
    // no such slot exists.
    QVERIFY(QMetaObject::invokeMethod(&window, "updateQORDisplay"));
    QCOMPARE(paneText(pane), QStringLiteral("first"));

    fixture.ui().pushButtonQOROutputClear->click();
    QVERIFY(paneText(pane).isEmpty());
    cStatusMessage second(Qt::black, QStringLiteral("second"));
    window.receiveQORStatusMessage(second);
    QCoreApplication::processEvents();
    QCOMPARE(paneText(pane), QStringLiteral("second"));
    // The earlier message was red, so black here shows that its colour does not carry over to the
    // text after a clear.
    QCOMPARE(paneColour(pane, 0), QColor(Qt::black));

    fixture.ui().textBrowserVEXDisplay->append(QStringLiteral("x"));
    fixture.ui().pushButtonVEXClearDisplay->click();
    QVERIFY(paneText(fixture.ui().textBrowserVEXDisplay).isEmpty());
}

// Runs the same steps for both lists, with a new window each time so that no files carry over from
// the first pass.
void tst_Window::deleteKeyRemovesSelectedRows()
{
    for (const bool qor : { true, false }) {
        cWindowFixture fixture;
        zelkon& window = fixture.open();
        const QStringList six { QStringLiteral("1.pdb"), QStringLiteral("2.pdb"), QStringLiteral("3.pdb"),
            QStringLiteral("4.pdb"), QStringLiteral("5.pdb"), QStringLiteral("6.pdb") };
        // The answer has to be in place before the click, because the click itself asks for the
        // files and the six rows are expected as soon as it returns.
        fixture.answer(six);
        QListWidget* list = qor ? fixture.ui().listWidgetQORFileListDisplay : fixture.ui().listWidgetVEXFileListDisplay;
        (qor ? fixture.ui().pushButtonQORFileOpen : fixture.ui().pushButtonVEXLoadFiles)->click();
        QCOMPARE(list->count(), 6);
        // Rows 1, 2 and 4 hold 2.pdb, 3.pdb and 5.pdb. The gap matters: removing by these numbers
        // from the top without allowing for the shift would take 2.pdb, then 4.pdb, and then find
        // no row 4.
        for (const int row : { 1, 2, 4 })
            list->item(row)->setSelected(true);
        fixture.ui().tabWidgetModuleChoice->setCurrentIndex(qor ? 0 : 1);
        window.show();
        window.activateWindow();
        // A widget has keyboard focus only in the active window and on a visible page, hence the
        // tab switch, the activation and this wait before setFocus().
        QVERIFY(QTest::qWaitForWindowActive(&window));
        list->setFocus();
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Delete);

        const QStringList remaining { QStringLiteral("1.pdb"), QStringLiteral("4.pdb"), QStringLiteral("6.pdb") };
        // The window's own file list and the rows on screen are compared separately, since a
        // deletion that reached only one of them would leave the display and the files to be
        // analysed apart.
        QCOMPARE(qor ? window.qorInputFiles() : window.vexInputFiles(), remaining);
        QStringList shown;
        for (int row = 0; row < list->count(); ++row)
            shown << list->item(row)->text();
        QCOMPARE(shown, remaining);
    }
}

// The counterpart of the test above: every row is selected, but the focus is on the Run button, so
// Delete must leave both files in place. Without the selection there would be nothing to remove
// and the test would prove little.
void tst_Window::deleteKeyWithoutFocusedList()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    fixture.answer(QStringList { QStringLiteral("a.pdb"), QStringLiteral("b.pdb") });
    fixture.ui().pushButtonQORFileOpen->click();
    fixture.ui().listWidgetQORFileListDisplay->selectAll();
    fixture.ui().tabWidgetModuleChoice->setCurrentIndex(0);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    fixture.ui().pushButtonQORRUN->setFocus();
    QTest::keyClick(fixture.ui().pushButtonQORRUN, Qt::Key_Delete);
    QCOMPARE(window.qorInputFiles().size(), 2);
    QCOMPARE(fixture.ui().listWidgetQORFileListDisplay->count(), 2);
}

// Tries a readable file, a missing path and a folder in turn on the same pane, so the text at the
// end also shows that success prints nothing.
void tst_Window::openInFStreamReportsUnopenablePaths()
{
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    QTextBrowser* pane = fixture.ui().textBrowserQORDisplay;

    const QString readable = fixture.writeFile(QStringLiteral("r\xe4dii.txt"), "ALA_CA  1.87\n");
    std::ifstream stream;
    QVERIFY(window.openInFStream(stream, readable, pane));
    std::string line;
    // Reading the first line from the returned stream shows that it is still at the start of the
    // file and that the check for a usable path has not used up any input.
    QVERIFY(std::getline(stream, line));
    QCOMPARE(QString::fromStdString(line), QStringLiteral("ALA_CA  1.87"));
    QVERIFY(paneText(pane).isEmpty());
    stream.close();

    const QString missing = fixture.path(QStringLiteral("missing.radii"));
    std::ifstream missingStream;
    QVERIFY(!window.openInFStream(missingStream, missing, pane));
    QVERIFY(!missingStream.is_open());
    // A folder opens as a stream on Linux but is no parameter file.
    std::ifstream folderStream;
    QVERIFY(!window.openInFStream(folderStream, fixture.path(QString()), pane));
    // One line per failed call, in call order, each with the path as it was passed in.
    QCOMPARE(paneText(pane),
        QStringLiteral("Could not open file ") + missing + QLatin1Char('\n') + QStringLiteral("Could not open file ")
            + fixture.path(QString()));
}

// Supplies main() with the QApplication that widgets need and runs the private slots. The moc file
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(tst_Window)
#include "tst_window.moc"
