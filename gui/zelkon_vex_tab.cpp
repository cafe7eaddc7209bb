// SPDX-License-Identifier: GPL-3.0-or-later
// The "Interaction Analyser" tab: input files, the contact criterion with the threshold box that
// serves two criteria, and Run (inputs checked in a fixed order) and Stop.
#include "zelkon_linux.h"

#include "configured_run.h"
#include "log_pane.h"
#include "run_vex_linux.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

// Slots that tie the tab's widgets to the worker runVEX. The load and remove buttons maintain
// vexFiles, and the browse buttons target line edits that interactionSettings() later reads along
// with the other widgets. Run has those settings checked, then hands runVEX a configuration and
// the file list before starting it. vexStarted() and vexFinished() switch the buttons and progress
// widgets around a run, while vexStoppedByUser carries the news of a manual stop from the Stop
// slot to vexFinished().
void zelkon::on_pushButtonVEXLoadFiles_clicked()
{
    addInputFiles(vexFiles, vexInputDirectory, ui.listWidgetVEXFileListDisplay);
}

void zelkon::on_pushButtonVEXRemoveInFiles_clicked()
{
    // Clear both together: a run takes its files from vexFiles, not from the list widget, so
    // emptying only the widget would leave the old files to be analysed.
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
    // With either of the other two criteria checked, an edit changes neither remembered threshold.
    if (ui.radioButtonMaxDistance->isChecked())
        maxDistanceThreshold = value;
    else if (ui.radioButtonPRISM->isChecked())
        prismThreshold = value;
}

void zelkon::on_radioButtonPRISM_toggled(bool)
{
    // toggled() also fires when the button is switched off; only the switch to on may load this
    // criterion's threshold.
    if (!ui.radioButtonPRISM->isChecked())
        return;
    // This button already counts as checked here. If the box showed 6 and the new maximum were 2,
    // setRange() would emit 2 and, unguarded, that would replace prismThreshold before it is
    // restored below.
    thresholdUpdating = true;
    ui.doubleSpinBoxMaxDistPRISMThreshold->setRange(0.0, sInteractionSettings::maximumThreshold(criterionVanDerWaals));
    ui.doubleSpinBoxMaxDistPRISMThreshold->setValue(prismThreshold);
    thresholdUpdating = false;
}

void zelkon::on_radioButtonMaxDistance_toggled(bool)
{
    if (!ui.radioButtonMaxDistance->isChecked())
        return;
    thresholdUpdating = true;
    ui.doubleSpinBoxMaxDistPRISMThreshold->setRange(
        0.0, sInteractionSettings::maximumThreshold(criterionMaximumDistance));
    // The range must come first, since setValue() clamps to the current one and could cut the
    // remembered distance to the other criterion's maximum.
    ui.doubleSpinBoxMaxDistPRISMThreshold->setValue(maxDistanceThreshold);
    thresholdUpdating = false;
}

sInteractionSettings zelkon::interactionSettings() const
{
    sInteractionSettings settings;
    if (ui.radioButtonPRISM->isChecked())
        settings.contactCriterion = criterionVanDerWaals;
    else if (ui.radioButtonNYMOskel->isChecked())
        settings.contactCriterion = criterionAtomPairs;
    else if (ui.radioButtonHalvik->isChecked())
        settings.contactCriterion = criterionAsaChange;
    else
        settings.contactCriterion = criterionMaximumDistance;
    // Read whichever criterion is chosen; for the two without a threshold of their own it is just
    // what the box last showed.
    settings.threshold = ui.doubleSpinBoxMaxDistPRISMThreshold->value();
    settings.deltaAsa = ui.doubleSpinBoxHalvikDeltaASA->value();
    settings.slice.sliceThickness = ui.doubleSpinBoxHalvikZSlice->value();
    settings.slice.probeRadius = ui.doubleSpinBoxHalvikRSolvent->value();
    settings.radiiFilename = ui.lineEditVEXRadiiFile->text();
    settings.writeContacts = ui.checkBoxWriteContacts->isChecked();
    settings.writeBindingResidues = ui.checkBoxWriteHotSpotResidues->isChecked();
    settings.writeBindingState = ui.checkBoxWriteResiueBindingState->isChecked();
    settings.writeXml = ui.checkBoxVEXXmlOutput->isChecked();
    settings.writeTable = ui.checkBoxVEXTableOutput->isChecked();
    settings.outputDir = ui.lineEditVEXOutputDir->text();
    settings.writeCsv = ui.checkBoxVEXCsvOutput->isChecked();
    settings.writeInterfaces = ui.checkBoxVEXInterfaceSummary->isChecked();
    settings.partners = ui.lineEditVEXPartners->text().trimmed();
    settings.interfaceMinDelta = ui.doubleSpinBoxVEXInterfaceMinDelta->value();
    return settings;
}

void zelkon::on_pushButtonVEXRun_clicked()
{
    if (runVEX->isRunning())
        return;
    // The atom-pair table is read by its bare name from the working directory.
    sConfiguredInteractionRun configured;
    // A returned problem is shown in the tab's text pane and ends the slot before runVEX is
    // touched.
    if (const std::optional<sRunProblem> problem = configureInteractionRun(
            interactionSettings(), vexFiles.size(), QStringLiteral("aa_contacts.txt"), configured)) {
        reportRunProblem(*problem, ui.textBrowserVEXDisplay);
        return;
    }
    // Configuration and files must be in place before start(), as the thread may begin at once.
    // configured is moved from here and must not be read afterwards.
    runVEX->setConfiguration(std::make_shared<const sConfiguredInteractionRun>(std::move(configured)));
    runVEX->setFilesForAnalysis(vexFiles);
    runVEX->start();

    ui.textBrowserVEXDisplay->setTextColor(Qt::blue);
    appendParagraph(ui.textBrowserVEXDisplay, QStringLiteral("Analysis started"));
}

void zelkon::on_pushButtonVEXStop_clicked()
{
    // Set before the interruption so that vexFinished() finds it and leaves out its own message.
    vexStoppedByUser = true;
    // This only raises a flag that the running code has to poll; wait() then blocks the calling
    // thread until the run returns.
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
    // Three files give 0 to 3. The lower limit of 1 avoids the range 0 to 0, which QProgressBar
    // shows as a busy indicator.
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
        // Reset for the next run, whose normal end would otherwise go unreported.
        vexStoppedByUser = false;
        return;
    }
    postVEXMessage(Qt::green, QStringLiteral("Analysis finished"));
}
