// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the window with a little example state and saves one picture of each tab:
//   zelkon_screenshots OUTPUT_DIR
#include "window_test_support.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QListWidget>
#include <QLineEdit>
#include <QCheckBox>
#include <QRadioButton>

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
    const QStringList entries{QStringLiteral(ZELKON_TEST_DATA_DIR "/1ubq.pdb"), QStringLiteral(ZELKON_TEST_DATA_DIR "/1hpv.pdb"),
                              QStringLiteral(ZELKON_TEST_DATA_DIR "/1a0q.pdb"), QStringLiteral(ZELKON_TEST_DATA_DIR "/1tii.pdb")};

    fixture.answer(entries);
    ui.pushButtonQORFileOpen->click();
    ui.checkBoxCalcRASA->setChecked(true);
    ui.checkBoxCalcCX->setChecked(true);
    ui.checkBoxQORAnalyzeBound->setChecked(true);
    ui.checkBoxQORXMLOutput->setChecked(true);
    ui.lineEditRadiiFile->setText(data + QStringLiteral("protor.radii"));
    ui.lineEditStandardASA->setText(data + QStringLiteral("standard.asa"));
    ui.lineEditQOROutputDir->setText(QDir::homePath() + QStringLiteral("/results"));
    ui.pushButtonQORRUN->click();

    fixture.answer(entries.mid(1, 2));
    ui.pushButtonVEXLoadFiles->click();
    ui.radioButtonPRISM->click();
    ui.checkBoxWriteContacts->setChecked(true);
    ui.checkBoxWriteHotSpotResidues->setChecked(true);
    ui.checkBoxVEXXmlOutput->setChecked(true);
    ui.checkBoxVEXTableOutput->setChecked(true);
    ui.lineEditVEXRadiiFile->setText(data + QStringLiteral("protor.radii"));
    ui.pushButtonVEXRun->click();

    window.show();
    QTest::qWait(300);
    const char* names[] = {"structure-analyser.png", "interaction-analyser.png"};
    for (int tab = 0; tab < 2; ++tab) {
        ui.tabWidgetModuleChoice->setCurrentIndex(tab);
        QTest::qWait(300);
        const QString path = outputDirectory + QLatin1Char('/') + QString::fromLatin1(names[tab]);
        if (!window.grab().save(path)) {
            qWarning("cannot write %s", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
