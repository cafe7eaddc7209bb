// SPDX-License-Identifier: GPL-3.0-or-later
// The "Structure Analyser" tab: input files, parameter files, the ASA check box interplay, and
// Run (inputs checked in a fixed order, parameter files read afresh) and Stop.
#include "zelkon_linux.h"

#include "addition.h"
#include "crunqor_linux.h"
#include "data_location.h"
#include "log_pane.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

namespace {

const QString pdbFileFilter = QStringLiteral("Protein Data Bank files (*.pdb *.ent);; All files(*.*)");

QString missingNamesText(const std::set<std::string>& names)
{
    QString text;
    for (const std::string& name : names)
        text += QString::fromStdString(name) + QLatin1Char(' ');
    return text;
}

std::string latin1Path(const QString& path) { return path.toLatin1().toStdString(); }

} // namespace

void zelkon::addInputFiles(QStringList& files, QString& inputDirectory, QListWidget* list)
{
    const QStringList chosen = dialogs.openFileNames(this, tr("Choose PDB file(s)"), inputDirectory, pdbFileFilter);
    if (chosen.isEmpty())
        return;
    inputDirectory = QFileInfo(chosen.first()).path();
    files += chosen;
    list->addItems(chosen);
}

void zelkon::browseForFile(QLineEdit* lineEdit, const QString& caption, const QString& filter)
{
    // With no file chosen yet, start where the bundled parameter files are.
    QString start = lineEdit->text();
    if (start.isEmpty())
        start = bundledDataDirectory();
    const QString path = dialogs.openFileName(this, caption, start, filter);
    if (path.isEmpty())
        return;
    lineEdit->clear();
    lineEdit->insert(path);
    lineEdit->setCursorPosition(0);
}

void zelkon::browseForDirectory(QLineEdit* lineEdit, const QString& caption)
{
    const QString directory = dialogs.existingDirectory(this, caption, lineEdit->text());
    if (directory.isEmpty())
        return;
    lineEdit->clear();
    lineEdit->insert(directory);
    lineEdit->setCursorPosition(0);
}

void zelkon::on_pushButtonQORFileOpen_clicked()
{
    addInputFiles(qorFiles, qorInputDirectory, ui.listWidgetQORFileListDisplay);
}

void zelkon::on_pushButtonQORRemoveInFiles_clicked()
{
    qorFiles.clear();
    ui.listWidgetQORFileListDisplay->clear();
}

void zelkon::on_pushButtonStandardASABrowse_clicked()
{
    browseForFile(ui.lineEditStandardASA, tr("Choose standard asa file"),
        QStringLiteral("Standard ASA files (*.asa);; All files(*.*)"));
}

void zelkon::on_pushButtonHydrophobicityFile_clicked()
{
    browseForFile(ui.lineEditHydrophobicityFile, tr("Choose hydrophobicity file"),
        QStringLiteral("Hydrophobicity files (*.hpb);; All files(*.*)"));
}

void zelkon::on_pushButtonRadiiFile_clicked()
{
    browseForFile(
        ui.lineEditRadiiFile, tr("Choose radii file"), QStringLiteral("Radii files (*.radii);; All files(*.*)"));
}

void zelkon::on_pushButtonQOROutputDir_clicked()
{
    browseForDirectory(ui.lineEditQOROutputDir, tr("Choose QOR output directory"));
}

// Relative ASA and the depth index are computed from the atoms' ASA, so either of them holds
// "Accessible Surface Area" on; writing the ASA is a choice only while one of them does.
void zelkon::updateASACheckBoxes()
{
    const bool asaNeeded = ui.checkBoxCalcRASA->isChecked() || ui.checkBoxCalcDPX->isChecked();
    ui.checkBoxCalcASA->setChecked(calcASAUserChoice || asaNeeded);
    ui.checkBoxWriteASA->setEnabled(asaNeeded);
}

void zelkon::on_checkBoxCalcASA_clicked(bool)
{
    calcASAUserChoice = ui.checkBoxCalcASA->isChecked();
    updateASACheckBoxes();
    if (!ui.checkBoxWriteASA->isEnabled())
        ui.checkBoxWriteASA->setChecked(ui.checkBoxCalcASA->isChecked());
}

void zelkon::on_checkBoxCalcRASA_stateChanged(int) { updateASACheckBoxes(); }

void zelkon::on_checkBoxCalcDPX_stateChanged(int) { updateASACheckBoxes(); }

void zelkon::on_pushButtonQORRUN_clicked()
{
    // Between start() and the delivery of started() the button is still enabled; the running
    // worker is neither reconfigured nor restarted.
    if (runQOR->isRunning())
        return;

    const QColor error = Qt::red;
    if (qorFiles.isEmpty()) {
        postQORMessage(error, QStringLiteral("No files loaded for analysis"));
        return;
    }
    if (!ui.checkBoxCalcASA->isChecked() && !ui.checkBoxCalcRASA->isChecked() && !ui.checkBoxCalcDPX->isChecked()
        && !ui.checkBoxCalcCX->isChecked() && !ui.checkBoxCalcHydro->isChecked()) {
        postQORMessage(error, QStringLiteral("No attributes selected for analysis!"));
        return;
    }
    if (!ui.checkBoxQORAnalyseChain->isChecked() && !ui.checkBoxQORAnalyzeBound->isChecked()) {
        postQORMessage(error, QStringLiteral("Please choose an analysis type!"));
        return;
    }
    if (!ui.checkBoxQORXMLOutput->isChecked() && !ui.checkBoxQORTableOutput->isChecked()) {
        postQORMessage(error, QStringLiteral("Please choose an output file format (XML or Table)!"));
        return;
    }
    if (ui.lineEditQOROutputDir->text().isEmpty()) {
        postQORMessage(error, QStringLiteral("Please choose an output directory!"));
        return;
    }
    if (!QFileInfo(ui.lineEditQOROutputDir->text()).isDir()) {
        postQORMessage(
            error, QStringLiteral("The output directory path is invalid! Please specify a valid directory\n"));
        ui.lineEditQOROutputDir->clear();
        return;
    }
    const QString radiiPath = ui.lineEditRadiiFile->text();
    if (radiiPath.isEmpty()) {
        postQORMessage(error, QStringLiteral("Please specify a radii file!"));
        return;
    }

    tRadiiTable radii;
    tStandardAsaTable standardAsa;
    tHydrophobicityTable hydrophobicities;

    std::ifstream radiiStream;
    if (!openInFStream(radiiStream, radiiPath, ui.textBrowserQORDisplay)) {
        postQORMessage(error,
            QStringLiteral("Not a valid radii file path!\nPlease make sure that the path of the "
                           "specified radii file is correct!\n"));
        ui.lineEditRadiiFile->clear();
        return;
    }
    if (const int line = getVdWrRadii(radiiStream, radii); line != 0) {
        postQORMessage(
            error, QStringLiteral("Radii file not properly formatted!\nError in line: ") + QString::number(line));
        return;
    }
    radiiStream.close();

    QString outputDirectory = ui.lineEditQOROutputDir->text();
    runQOR->setRadii(radii);
    runQOR->setFilesfForAnalysis(qorFiles);
    runQOR->setOutputDirectoryName(outputDirectory);
    runQOR->setOutputTypes(ui.checkBoxQORXMLOutput->isChecked(), ui.checkBoxQORTableOutput->isChecked());
    runQOR->setAnalysisTypes(ui.checkBoxQORAnalyzeBound->isChecked(), ui.checkBoxQORAnalyseChain->isChecked());
    runQOR->setASAAttributes(ui.checkBoxCalcASA->isChecked(), ui.doubleSpinBoxASARSolvent->value(),
        ui.doubleSpinBoxASAZSlice->value(), ui.checkBoxWriteASA->isChecked() && ui.checkBoxCalcASA->isChecked());
    runQOR->setRadiiFilename(latin1Path(radiiPath));

    if (ui.checkBoxCalcRASA->isChecked()) {
        const QString standardAsaPath = ui.lineEditStandardASA->text();
        std::ifstream standardAsaStream;
        if (!openInFStream(standardAsaStream, standardAsaPath, ui.textBrowserQORDisplay)) {
            postQORMessage(error,
                QStringLiteral("Not a valid standard asa file path!\nPlease make sure that the path "
                               "of the specified standard asa file is correct!\n"));
            ui.lineEditStandardASA->clear();
            return;
        }
        if (const int line = getStandardAsa(standardAsaStream, standardAsa); line != 0) {
            postQORMessage(error,
                QStringLiteral("Standard ASA file not properly formatted!\nError in line: ") + QString::number(line)
                    + QLatin1Char('\n'));
            return;
        }
        if (const std::set<std::string> missing = checkForStandardPeptides(standardAsa); !missing.empty()) {
            postQORMessage(error,
                QStringLiteral("Did not find entries for all 20 standard amino acids in standard asa "
                               "file! Missing: ")
                    + missingNamesText(missing));
            return;
        }
        runQOR->setRASAAttributes(true, standardAsa);
        runQOR->setRASAFilename(latin1Path(standardAsaPath));
        standardAsaStream.close();
    } else {
        runQOR->setRASAAttributes(false, standardAsa);
    }

    runQOR->setDPXAttributes(ui.checkBoxCalcDPX->isChecked());
    runQOR->setCXAttributes(
        ui.checkBoxCalcCX->isChecked(), ui.doubleSpinBoxCxThreshold->value(), ui.doubleSpinBoxCXVatom->value());

    if (ui.checkBoxCalcHydro->isChecked()) {
        const QString hydrophobicityPath = ui.lineEditHydrophobicityFile->text();
        std::ifstream hydrophobicityStream;
        if (!openInFStream(hydrophobicityStream, hydrophobicityPath, ui.textBrowserQORDisplay)) {
            postQORMessage(error,
                QStringLiteral("Not a valid hydrophobicity file path!\nPlease make sure that the "
                               "path of the specified hydrophobicity file is correct!\n"));
            ui.lineEditHydrophobicityFile->clear();
            return;
        }
        if (const int line = getHydrophobicity(hydrophobicityStream, hydrophobicities); line != 0) {
            postQORMessage(error,
                QStringLiteral("Hydrophobicity file not properly formatted!\nError in line: ") + QString::number(line));
            return;
        }
        if (const std::set<std::string> missing = checkForStandardPeptides(hydrophobicities); !missing.empty()) {
            postQORMessage(error,
                QStringLiteral("Did not find entries for all 20 standard amino acids in "
                               "hydrophobicity file file! Missing: ")
                    + missingNamesText(missing));
            return;
        }
        runQOR->setHydrophobicityAttributes(true, hydrophobicities);
        runQOR->setHydroFilename(latin1Path(hydrophobicityPath));
        hydrophobicityStream.close();
    } else {
        runQOR->setHydrophobicityAttributes(false, hydrophobicities);
    }

    runQOR->start();

    ui.textBrowserQORDisplay->setTextColor(Qt::blue);
    appendParagraph(ui.textBrowserQORDisplay, QStringLiteral("Analysis started"));
}

void zelkon::on_pushButtonQORStop_clicked()
{
    qorStoppedByUser = true;
    runQOR->requestInterruption();
    runQOR->wait();
    ui.pushButtonQORRUN->setEnabled(true);
    ui.pushButtonQORStop->setEnabled(false);
    postQORMessage(Qt::yellow, QStringLiteral("Analysis stopped by user"));
}

void zelkon::qorStarted()
{
    ui.pushButtonQORRUN->setEnabled(false);
    ui.pushButtonQORStop->setEnabled(true);
    qorProgress->setRange(0, qMax(static_cast<int>(qorFiles.size()), 1));
    qorProgress->setValue(0);
    qorProgressFile->clear();
    qorProgress->show();
    qorProgressFile->show();
}

void zelkon::qorFinished()
{
    ui.pushButtonQORRUN->setEnabled(true);
    ui.pushButtonQORStop->setEnabled(false);
    qorProgress->hide();
    qorProgressFile->hide();
    if (qorStoppedByUser) {
        qorStoppedByUser = false;
        return;
    }
    postQORMessage(Qt::green, QStringLiteral("Analysis finished"));
}
