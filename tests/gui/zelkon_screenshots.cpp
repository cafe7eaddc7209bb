// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the window with the bundled example structures and saves one picture of each tab:
//   zelkon_screenshots OUTPUT_DIR
// The examples and parameter files are copied into a fresh folder under /tmp first, so that the
// pictures show short paths of no particular machine. The structure tab is taken after its run,
// the Results tab with that run's last result and the pointer over an interface residue, the
// interaction tab after its run, and the Results tab with that run's interface summary.
#include "window_test_support.h"

#include "crunqor_linux.h"
#include "interface_view.h"
#include "profile_chart_view.h"
#include "results_tab.h"
#include "run_vex_linux.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScatterSeries>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

namespace {

// Events are processed for 300 ms first, so that pending layout and repaints are done before the
// picture is taken. grab() renders the widget itself, so other windows lying over it do not show.
// The picture format follows from the suffix of the path. A failed write is reported and returned,
// which lets main go on to the remaining tabs.
bool save(zelkon& window, const QString& path)
{
    QTest::qWait(300);
    if (window.grab().save(path))
        return true;
    qWarning("cannot write %s", qPrintable(path));
    return false;
}

// mkpath() also succeeds when the folder already exists, so several files can go into one folder.
// QFile::copy() never overwrites: a second file of the same name makes this return false.
bool copyInto(const QString& source, const QString& folder)
{
    return QDir().mkpath(folder) && QFile::copy(source, folder + QLatin1Char('/') + QFileInfo(source).fileName());
}

// Moves the pointer (as mouse events) onto the first interface mark of the profile.
void pointAtInterface(cProfileChartView* view)
{
    const QScatterSeries* marks = view->interfaceSeries();
    // Without marks the pointer stays where it is, and the index below would have nothing to refer
    // to.
    if (!marks || marks->count() == 0)
        return;
    // A mark a third of the way along is taken: of 30 marks the one at index 10, of one or two
    // marks the one at index 0. The index is always below the count.
    const QPointF value = marks->at(marks->count() / 3);
    // The data value goes through chart and scene coordinates to viewport pixels. The series is
    // passed along so that its own axes are used, and mapToPosition() wants it non-const.
    const QPoint position = view->mapFromScene(
        view->chart()->mapToScene(view->chart()->mapToPosition(value, const_cast<QScatterSeries*>(marks))));
    QCursor::setPos(view->viewport()->mapToGlobal(position));
    // The move is also sent as an event, so that hovering does not depend on the platform
    // reporting the cursor's jump.
    QMouseEvent move(QEvent::MouseMove, QPointF(position), QPointF(view->viewport()->mapToGlobal(position)),
        Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
}

} // namespace

// Returns 2 for a wrong call, 1 when the preparation fails or any of the four pictures is missing,
// and 0 otherwise. A run that exceeds its time limit only causes a warning.
int main(int argc, char* argv[])
{
    // QApplication removes the options it knows from argc and argv, so the count below sees only
    // what is left: "-platform offscreen DIR" still passes as one argument.
    QApplication application(argc, argv);
    if (argc != 2) {
        qWarning("usage: zelkon_screenshots OUTPUT_DIR");
        return 2;
    }
    // Made absolute before the fixture changes the working directory; a relative path would
    // otherwise end up in the fixture's temporary folder.
    const QString outputDirectory = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Declared before the fixture and therefore deleted after the window is gone.
    QTemporaryDir neutral(QStringLiteral("/tmp/zelkon-XXXXXX"));
    const QString source = QStringLiteral(ZELKON_SOURCE_DIR "/data/");
    const QString examples = neutral.filePath(QStringLiteral("examples"));
    const QString parameters = neutral.filePath(QStringLiteral("parameters"));
    const QString results = neutral.filePath(QStringLiteral("results"));
    const QStringList entries { QStringLiteral("1ubq.pdb"), QStringLiteral("1a0q.pdb"), QStringLiteral("1hpv.pdb") };
    // After the first failure the && chain skips all further copying.
    bool copied = neutral.isValid() && QDir().mkpath(results);
    for (const QString& entry : entries)
        copied = copied && copyInto(source + QStringLiteral("examples/") + entry, examples);
    for (const QString& file :
        { QStringLiteral("protor.radii"), QStringLiteral("standard.asa"), QStringLiteral("kyte_doolittle.hpb") })
        copied = copied && copyInto(source + file, parameters);
    if (!copied) {
        qWarning("cannot prepare the example folder %s", qPrintable(neutral.path()));
        return 1;
    }

    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    QFile::copy(source + QStringLiteral("aa_contacts.txt"), fixture.path(QStringLiteral("aa_contacts.txt")));
    // The window's size decides the size of every picture.
    window.resize(1050, 735);
    window.show();

    QStringList inputs;
    for (const QString& entry : entries)
        inputs << examples + QLatin1Char('/') + entry;
    // The answer must be queued before the click that opens the dialog. All three paths form one
    // answer, for one dialog.
    fixture.answer(inputs);
    ui.pushButtonQORFileOpen->click();
    ui.checkBoxCalcRASA->setChecked(true);
    ui.checkBoxCalcDPX->setChecked(true);
    ui.checkBoxCalcCX->setChecked(true);
    ui.checkBoxCalcHydro->setChecked(true);
    ui.checkBoxWriteASA->setChecked(true);
    ui.checkBoxQORAnalyzeBound->setChecked(true);
    ui.checkBoxQORAnalyseChain->setChecked(true);
    ui.checkBoxQORXMLOutput->setChecked(true);
    ui.checkBoxQORTableOutput->setChecked(true);
    ui.checkBoxQORCsvOutput->setChecked(true);
    ui.checkBoxQORStructureOutput->setChecked(true);
    ui.lineEditQOROutputDir->setText(results);
    ui.lineEditRadiiFile->setText(parameters + QStringLiteral("/protor.radii"));
    ui.lineEditStandardASA->setText(parameters + QStringLiteral("/standard.asa"));
    ui.lineEditHydrophobicityFile->setText(parameters + QStringLiteral("/kyte_doolittle.hpb"));
    ui.tabWidgetModuleChoice->setCurrentIndex(0);
    ui.pushButtonQORRUN->click();
    // Both conditions are needed: the worker can be finished before the window has reacted to it.
    // Events are processed while waiting, so that reaction can take place.
    if (!QTest::qWaitFor(
            [&] { return window.structureRun()->isFinished() && ui.pushButtonQORRUN->isEnabled(); }, 120000))
        qWarning("the structure run has not finished");
    const bool structureSaved = save(window, outputDirectory + QStringLiteral("/structure-analyser.png"));

    // The run's last result (1hpv, both modes) in the Results tab.
    cResultsTab* resultsTab = window.resultsView();
    ui.tabWidgetModuleChoice->setCurrentWidget(resultsTab);
    // The mapping in pointAtInterface() uses the chart's current geometry, so the newly shown tab
    // must be laid out first.
    QTest::qWait(300);
    pointAtInterface(resultsTab->chartView());
    const bool resultsSaved
        = !resultsTab->results().isEmpty() && save(window, outputDirectory + QStringLiteral("/results.png"));
    if (resultsTab->results().isEmpty())
        qWarning("the Results tab shows nothing");

    // The interfaces of the seven chains of 1tii, from the test entries.
    copyInto(QStringLiteral(ZELKON_TEST_DATA_DIR "/1tii.pdb"), examples);
    fixture.answer(QStringList { examples + QStringLiteral("/1hpv.pdb"), examples + QStringLiteral("/1tii.pdb") });
    ui.pushButtonVEXLoadFiles->click();
    // click() also emits clicked(), which setChecked() would not.
    ui.radioButtonNYMOskel->click();
    ui.checkBoxWriteContacts->setChecked(true);
    ui.checkBoxWriteHotSpotResidues->setChecked(true);
    ui.checkBoxWriteResiueBindingState->setChecked(true);
    ui.checkBoxVEXXmlOutput->setChecked(true);
    ui.checkBoxVEXTableOutput->setChecked(true);
    ui.checkBoxVEXCsvOutput->setChecked(true);
    ui.checkBoxVEXInterfaceSummary->setChecked(true);
    ui.lineEditVEXOutputDir->setText(results);
    ui.lineEditVEXRadiiFile->setText(parameters + QStringLiteral("/protor.radii"));
    ui.tabWidgetModuleChoice->setCurrentIndex(1);
    ui.pushButtonVEXRun->click();
    if (!QTest::qWaitFor(
            [&] { return window.interactionRun()->isFinished() && ui.pushButtonVEXRun->isEnabled(); }, 120000))
        qWarning("the interaction run has not finished");
    const bool interactionSaved = save(window, outputDirectory + QStringLiteral("/interaction-analyser.png"));

    // The run's interface summary (1tii) in the Results tab, the pointer over the largest pair.
    ui.tabWidgetModuleChoice->setCurrentWidget(resultsTab);
    QTest::qWait(200);
    // Stays false when there is no summary, which makes the exit code 1.
    bool interfacesSaved = false;
    if (resultsTab->showsInterfaces()) {
        cInterfaceView* view = resultsTab->interfaceView();
        cInterfaceMatrixView* matrix = view->matrixView();
        const sInterfacePairRow& pair = view->results().pairs()[static_cast<std::size_t>(view->chosenPair())];
        // The index of side2 comes first: with side1 at body 0 and side2 at body 3 this is
        // cellRect(3, 0).
        const QRect cell = matrix->cellRect(static_cast<int>(view->results().bodies().indexOf(pair.side2)),
            static_cast<int>(view->results().bodies().indexOf(pair.side1)));
        // The position is relative to the matrix widget, which receives the event directly; the
        // real cursor is not moved here.
        QMouseEvent move(QEvent::MouseMove, QPointF(cell.center()), QPointF(matrix->mapToGlobal(cell.center())),
            Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(matrix, &move);
        interfacesSaved = save(window, outputDirectory + QStringLiteral("/interfaces.png"));
    } else {
        qWarning("the Results tab shows no interface summary");
    }
    return structureSaved && resultsSaved && interactionSaved && interfacesSaved ? 0 : 1;
}
