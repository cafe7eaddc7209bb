// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the window with an example state and saves one picture of each tab:
//   zelkon_screenshots OUTPUT_DIR
// The structure tab is taken during a run (progress in the status bar), the interaction tab
// after a finished run.
#include "window_test_support.h"

#include "crunqor_linux.h"
#include "run_vex_linux.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

namespace {

bool save(zelkon& window, const QString& path)
{
    QTest::qWait(200);
    if (window.grab().save(path))
        return true;
    qWarning("cannot write %s", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 2) {
        qWarning("usage: zelkon_screenshots OUTPUT_DIR");
        return 2;
    }
    const QString outputDirectory = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    cWindowFixture fixture;
    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& ui = fixture.ui();
    const QString data = QStringLiteral(ZELKON_SOURCE_DIR "/data/");
    const QString entries = QStringLiteral(ZELKON_TEST_DATA_DIR "/");
    QDir().mkpath(fixture.path(QStringLiteral("results")));
    QFile::copy(data + QStringLiteral("aa_contacts.txt"), fixture.path(QStringLiteral("aa_contacts.txt")));
    window.resize(1050, 735);
    window.show();

    fixture.answer(QStringList { entries + QStringLiteral("1ubq.pdb"), entries + QStringLiteral("1hpv.pdb"),
        entries + QStringLiteral("1a0q.pdb"), entries + QStringLiteral("1tii.pdb") });
    ui.pushButtonQORFileOpen->click();
    ui.checkBoxCalcRASA->click();
    ui.checkBoxCalcDPX->click();
    ui.checkBoxCalcCX->click();
    ui.checkBoxCalcHydro->click();
    ui.checkBoxQORAnalyzeBound->click();
    ui.checkBoxQORAnalyseChain->click();
    ui.checkBoxQORXMLOutput->click();
    ui.checkBoxQORTableOutput->click();
    ui.lineEditQOROutputDir->setText(fixture.path(QStringLiteral("results")));
    ui.lineEditRadiiFile->setText(data + QStringLiteral("protor.radii"));
    ui.lineEditStandardASA->setText(data + QStringLiteral("standard.asa"));
    ui.lineEditHydrophobicityFile->setText(data + QStringLiteral("kyte_doolittle.hpb"));
    ui.tabWidgetModuleChoice->setCurrentIndex(0);
    ui.pushButtonQORRUN->click();
    if (!QTest::qWaitFor([&] { return paneText(ui.textBrowserQORDisplay).count(QLatin1Char('\n')) >= 3; }, 60000))
        qWarning("the structure run has not got far");
    const bool structureSaved = save(window, outputDirectory + QStringLiteral("/structure-analyser.png"));
    ui.pushButtonQORStop->click();

    fixture.answer(QStringList { entries + QStringLiteral("1tii.pdb"), entries + QStringLiteral("1a0q.pdb") });
    ui.pushButtonVEXLoadFiles->click();
    ui.radioButtonNYMOskel->click();
    ui.checkBoxWriteContacts->click();
    ui.checkBoxWriteHotSpotResidues->click();
    ui.checkBoxWriteResiueBindingState->click();
    ui.checkBoxVEXXmlOutput->click();
    ui.checkBoxVEXTableOutput->click();
    ui.lineEditVEXOutputDir->setText(fixture.path(QStringLiteral("results")));
    ui.lineEditVEXRadiiFile->setText(data + QStringLiteral("protor.radii"));
    ui.tabWidgetModuleChoice->setCurrentIndex(1);
    ui.pushButtonVEXRun->click();
    if (!QTest::qWaitFor(
            [&] { return window.interactionRun()->isFinished() && ui.pushButtonVEXRun->isEnabled(); }, 120000))
        qWarning("the interaction run has not finished");
    const bool interactionSaved = save(window, outputDirectory + QStringLiteral("/interaction-analyser.png"));
    return structureSaved && interactionSaved ? 0 : 1;
}
