// SPDX-License-Identifier: GPL-3.0-or-later
// The "Interaction Analyser" tab: input files, the contact criterion with the threshold box that
// serves two criteria, and Run (inputs checked in a fixed order) and Stop.
#include "zelkon_linux.h"

#include "addition.h"
#include "contact_table.h"
#include "log_pane.h"
#include "run_vex_linux.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

void zelkon::on_pushButtonVEXLoadFiles_clicked()
{
    addInputFiles(vexFiles, vexInputDirectory, ui.listWidgetVEXFileListDisplay);
}

void zelkon::on_pushButtonVEXRemoveInFiles_clicked()
{
    vexFiles.clear();
    ui.listWidgetVEXFileListDisplay->clear();
}

void zelkon::on_pushButtonVEXRadiiFileBrowse_clicked()
{
    browseForFile(
        ui.lineEditVEXRadiiFile, tr("Choose radii file"), QStringLiteral("Radii files (*.radii);; All files(*.*)"));
}

void zelkon::on_pushButtonVEXOutputDir_clicked()
{
    browseForDirectory(ui.lineEditVEXOutputDir, tr("Choose VEX output directory"));
}

// The maximum-distance and PRISM criteria share one spin box; each keeps its own threshold. The
// guard keeps the range change and the value change (which the box may clamp) from overwriting
// either remembered value.
void zelkon::on_doubleSpinBoxMaxDistPRISMThreshold_valueChanged(double value)
{
    if (thresholdUpdating)
        return;
    if (ui.radioButtonMaxDistance->isChecked())
        maxDistanceThreshold = value;
    else if (ui.radioButtonPRISM->isChecked())
        prismThreshold = value;
}

void zelkon::on_radioButtonPRISM_toggled(bool)
{
    if (!ui.radioButtonPRISM->isChecked())
        return;
    thresholdUpdating = true;
    ui.doubleSpinBoxMaxDistPRISMThreshold->setMinimum(0.0);
    ui.doubleSpinBoxMaxDistPRISMThreshold->setMaximum(5.0);
    ui.doubleSpinBoxMaxDistPRISMThreshold->setSingleStep(0.05);
    ui.doubleSpinBoxMaxDistPRISMThreshold->setValue(prismThreshold);
    thresholdUpdating = false;
}

void zelkon::on_radioButtonMaxDistance_toggled(bool)
{
    if (!ui.radioButtonMaxDistance->isChecked())
        return;
    thresholdUpdating = true;
    ui.doubleSpinBoxMaxDistPRISMThreshold->setMinimum(0.0);
    ui.doubleSpinBoxMaxDistPRISMThreshold->setMaximum(10.0);
    ui.doubleSpinBoxMaxDistPRISMThreshold->setSingleStep(0.05);
    ui.doubleSpinBoxMaxDistPRISMThreshold->setValue(maxDistanceThreshold);
    thresholdUpdating = false;
}

void zelkon::on_pushButtonVEXRun_clicked()
{
    if (runVEX->isRunning())
        return;

    const QColor error = Qt::red;
    const bool writeContacts = ui.checkBoxWriteContacts->isChecked() && !ui.radioButtonHalvik->isChecked();
    if (vexFiles.isEmpty()) {
        postVEXMessage(error, QStringLiteral("No files loaded for analysis!"));
        return;
    }
    if (!ui.checkBoxVEXXmlOutput->isChecked() && !ui.checkBoxVEXTableOutput->isChecked()) {
        postVEXMessage(error, QStringLiteral("Please choose an output file format (XML or Table)!"));
        return;
    }
    if (!writeContacts && !ui.checkBoxWriteHotSpotResidues->isChecked()
        && !ui.checkBoxWriteResiueBindingState->isChecked()) {
        postVEXMessage(error,
            QStringLiteral("Please choose an output file type (Contacts, Binding Residues or "
                           "Binding State)!"));
        return;
    }
    if (ui.lineEditVEXOutputDir->text().isEmpty()) {
        postVEXMessage(error, QStringLiteral("Please choose an output directory!"));
        return;
    }
    if (!QFileInfo(ui.lineEditVEXOutputDir->text()).isDir()) {
        postVEXMessage(
            error, QStringLiteral("The output directory path is invalid! Please specify a valid directory!"));
        ui.lineEditVEXOutputDir->clear();
        return;
    }
    const QString radiiPath = ui.lineEditVEXRadiiFile->text();
    if (radiiPath.isEmpty()) {
        postVEXMessage(error, QStringLiteral("Please specify a radii file!"));
        return;
    }

    tRadiiTable radii;
    std::ifstream radiiStream;
    if (!openInFStream(radiiStream, radiiPath, ui.textBrowserVEXDisplay)) {
        postVEXMessage(error,
            QStringLiteral("Not a valid radii file path!\nPlease make sure that the path of the "
                           "specified radii file is correct!\n"));
        ui.lineEditVEXRadiiFile->clear();
        return;
    }
    if (const int line = getVdWrRadii(radiiStream, radii); line != 0) {
        postVEXMessage(
            error, QStringLiteral("Radii file not properly formatted!\nError in line: ") + QString::number(line));
        return;
    }
    radiiStream.close();

    QString outputDirectory = ui.lineEditVEXOutputDir->text();
    runVEX->setRadii(radii);
    runVEX->setRadiiFilename(radiiPath.toLatin1().toStdString());
    runVEX->setFilesForAnalysis(vexFiles);
    runVEX->setOutputDirectoryName(outputDirectory);
    runVEX->setOutputTypes(ui.checkBoxVEXXmlOutput->isChecked(), ui.checkBoxVEXTableOutput->isChecked());
    runVEX->setOutputFileTypes(
        writeContacts, ui.checkBoxWriteHotSpotResidues->isChecked(), ui.checkBoxWriteResiueBindingState->isChecked());

    const double threshold = ui.doubleSpinBoxMaxDistPRISMThreshold->value();
    if (ui.radioButtonMaxDistance->isChecked()) {
        runVEX->setInteractionCriterion(IC_MAXIMUM_DISTANCE, threshold);
    } else if (ui.radioButtonPRISM->isChecked()) {
        runVEX->setInteractionCriterion(IC_PRISM, threshold);
    } else if (ui.radioButtonNYMOskel->isChecked()) {
        // Read by its bare name from the working directory.
        const QString contactFileName = QStringLiteral("aa_contacts.txt");
        std::ifstream contactStream;
        if (!openInFStream(contactStream, contactFileName, ui.textBrowserVEXDisplay))
            return;
        tContactMap contactMap;
        // A broken contact definition file would leave the table empty and every structure
        // without contacts: report it and start nothing.
        if (const int line = createStringContactMap(contactStream, contactMap); line != 0) {
            postVEXMessage(error,
                QStringLiteral("Contact definition file not properly formatted!\nError in line: ")
                    + QString::number(line));
            return;
        }
        runVEX->setContactMap(contactMap);
        runVEX->setInteractionCriterion(IC_MERIX, threshold);
    } else {
        runVEX->setInteractionCriterion(IC_HALVIK, ui.doubleSpinBoxHalvikDeltaASA->value());
        runVEX->setAsaParameters(ui.doubleSpinBoxHalvikRSolvent->value(), ui.doubleSpinBoxHalvikZSlice->value());
    }

    runVEX->start();

    ui.textBrowserVEXDisplay->setTextColor(Qt::blue);
    appendParagraph(ui.textBrowserVEXDisplay, QStringLiteral("Analysis started"));
}

void zelkon::on_pushButtonVEXStop_clicked()
{
    vexStoppedByUser = true;
    runVEX->requestInterruption();
    runVEX->wait();
    ui.pushButtonVEXRun->setEnabled(true);
    ui.pushButtonVEXStop->setEnabled(false);
    postVEXMessage(Qt::yellow, QStringLiteral("Analysis stopped by user"));
}

void zelkon::vexStarted()
{
    ui.pushButtonVEXRun->setEnabled(false);
    ui.pushButtonVEXStop->setEnabled(true);
    vexProgress->setRange(0, qMax(static_cast<int>(vexFiles.size()), 1));
    vexProgress->setValue(0);
    vexProgressFile->clear();
    vexProgress->show();
    vexProgressFile->show();
}

void zelkon::vexFinished()
{
    ui.pushButtonVEXRun->setEnabled(true);
    ui.pushButtonVEXStop->setEnabled(false);
    vexProgress->hide();
    vexProgressFile->hide();
    if (vexStoppedByUser) {
        vexStoppedByUser = false;
        return;
    }
    postVEXMessage(Qt::green, QStringLiteral("Analysis finished"));
}
