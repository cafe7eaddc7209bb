// SPDX-License-Identifier: GPL-3.0-or-later
// The "Structure Analyser" tab: input files, parameter files, the ASA check box interplay, and
// Run (inputs checked in a fixed order, parameter files read afresh) and Stop.
#include "zelkon_linux.h"

#include "configured_run.h"
#include "crunqor_linux.h"
#include "data_location.h"
#include "log_pane.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

// Turns the structure tab's widgets and file list into a run of the worker runQOR. The browse and
// add handlers fill the line edits and qorFiles, structureSettings reads the widgets into one
// value, and configureStructureRun either yields a configuration or a problem that
// reportRunProblem shows. Run has to hand the worker its configuration and files before start().
// From then on qorStarted and qorFinished switch the buttons and the progress display, and
// qorStoppedByUser tells qorFinished that Stop has already reported the end.
void zelkon::addInputFiles(QStringList& files, QString& inputDirectory, QListWidget* list)
{
    const QStringList chosen
        = dialogs.openFileNames(this, tr("Choose PDB file(s)"), inputDirectory, structureFileFilter());
    if (chosen.isEmpty())
        return;
    // The next dialog opens in the folder of the first chosen file; first() is valid because an
    // empty choice has already returned.
    inputDirectory = QFileInfo(chosen.first()).path();
    // New paths go behind those already held, with no check for duplicates, so a file picked twice
    // is held twice. The list widget gets the same strings in the same order and so mirrors the
    // list.
    files += chosen;
    list->addItems(chosen);
}

// Puts the chosen path into the line edit; a cancelled dialog returns an empty path and leaves the
// old text standing.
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
    // Inserting leaves the cursor at the end of the text; moving it to the front makes a long path
    // show its beginning.
    lineEdit->setCursorPosition(0);
}

// Folder counterpart of browseForFile, starting from the folder already in the field and keeping
// it when the dialog is cancelled.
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

// Empties the whole list whatever is selected. The paths and their display are cleared together,
// because a run takes qorFiles and not the widget's items.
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
    // The user's own choice is held apart from the box, so it survives being overridden: with the
    // choice off, checking Relative ASA turns the box on, and unchecking it again gives false ||
    // false and turns it off. setChecked emits no clicked signal, so calcASAUserChoice is not
    // overwritten here.
    ui.checkBoxCalcASA->setChecked(calcASAUserChoice || asaNeeded);
    ui.checkBoxWriteASA->setEnabled(asaNeeded);
}

// Runs on a user's click only. With the depth index on, clicking the box off stores the choice as
// false, but updateASACheckBoxes checks the box again at once.
void zelkon::on_checkBoxCalcASA_clicked(bool)
{
    calcASAUserChoice = ui.checkBoxCalcASA->isChecked();
    updateASACheckBoxes();
    // With neither dependent value asked for, the disabled write box copies the ASA box, so an ASA
    // calculated for its own sake is also written.
    if (!ui.checkBoxWriteASA->isEnabled())
        ui.checkBoxWriteASA->setChecked(ui.checkBoxCalcASA->isChecked());
}

// stateChanged also fires when code changes the box, so loading the settings passes through here
// as well.
void zelkon::on_checkBoxCalcRASA_stateChanged(int) { updateASACheckBoxes(); }

void zelkon::on_checkBoxCalcDPX_stateChanged(int) { updateASACheckBoxes(); }

// The one reading of the tab's widgets, used both for a run and for the exported configuration
// file, so the two agree. Nothing is validated here; that is left to configureStructureRun.
sStructureSettings zelkon::structureSettings() const
{
    sStructureSettings settings;
    settings.analyzeBound = ui.checkBoxQORAnalyzeBound->isChecked();
    settings.analyzeUnbound = ui.checkBoxQORAnalyseChain->isChecked();
    settings.calcAsa = ui.checkBoxCalcASA->isChecked();
    settings.slice.sliceThickness = ui.doubleSpinBoxASAZSlice->value();
    settings.slice.probeRadius = ui.doubleSpinBoxASARSolvent->value();
    settings.writeAsa = ui.checkBoxWriteASA->isChecked();
    settings.calcRasa = ui.checkBoxCalcRASA->isChecked();
    settings.standardAsa = ui.lineEditStandardASA->text();
    settings.calcDpx = ui.checkBoxCalcDPX->isChecked();
    settings.calcCx = ui.checkBoxCalcCX->isChecked();
    settings.cxThreshold = ui.doubleSpinBoxCxThreshold->value();
    settings.cxVolume = ui.doubleSpinBoxCXVatom->value();
    settings.calcHydro = ui.checkBoxCalcHydro->isChecked();
    settings.hydroFile = ui.lineEditHydrophobicityFile->text();
    settings.radiiFilename = ui.lineEditRadiiFile->text();
    settings.writeXml = ui.checkBoxQORXMLOutput->isChecked();
    settings.writeTable = ui.checkBoxQORTableOutput->isChecked();
    settings.outputDir = ui.lineEditQOROutputDir->text();
    settings.writeCsv = ui.checkBoxQORCsvOutput->isChecked();
    settings.writeStructure = ui.checkBoxQORStructureOutput->isChecked();
    // The combo box lists the values in the order of eStructureValue.
    settings.structureValue = static_cast<eStructureValue>(ui.comboBoxQORStructureValue->currentIndex());
    return settings;
}

void zelkon::reportRunProblem(const sRunProblem& problem, QTextBrowser* pane)
{
    // Either text may be empty and is then skipped. The open failure comes first and no colour is
    // set for it here, while the message is posted in red.
    if (!problem.openFailure.isEmpty())
        appendParagraph(pane, problem.openFailure);
    if (!problem.message.isEmpty())
        postMessage(pane, Qt::red, problem.message);
    // Output folder and radii file exist on both tabs, so the pane decides which tab's field is
    // meant. The standard ASA and hydrophobicity files exist on the structure tab alone.
    const bool structureTab = pane == ui.textBrowserQORDisplay;
    QLineEdit* field = nullptr;
    switch (problem.field) {
    case eSettingField::outputDir:
        field = structureTab ? ui.lineEditQOROutputDir : ui.lineEditVEXOutputDir;
        break;
    case eSettingField::radiiFile:
        field = structureTab ? ui.lineEditRadiiFile : ui.lineEditVEXRadiiFile;
        break;
    case eSettingField::standardAsaFile:
        field = ui.lineEditStandardASA;
        break;
    case eSettingField::hydrophobicityFile:
        field = ui.lineEditHydrophobicityFile;
        break;
    case eSettingField::none:
        break;
    }
    // The field stays null when the problem concerns no particular one, and then all entries are
    // kept.
    if (field)
        field->clear();
}

void zelkon::on_pushButtonQORRUN_clicked()
{
    // Between start() and the delivery of started() the button is still enabled; the running
    // worker is neither reconfigured nor restarted.
    if (runQOR->isRunning())
        return;
    sConfiguredStructureRun configured;
    // A returned problem means that nothing has been started: the worker keeps its earlier
    // configuration and the user can correct the entry and press Run again.
    if (const std::optional<sRunProblem> problem
        = configureStructureRun(structureSettings(), qorFiles.size(), configured)) {
        reportRunProblem(*problem, ui.textBrowserQORDisplay);
        return;
    }
    // The configuration is moved into a shared constant object, so nothing can alter it through
    // this pointer while the worker reads it; configured must not be used after this line. This
    // and the file list have to be set before start(), since run() may begin at once.
    runQOR->setConfiguration(std::make_shared<const sConfiguredStructureRun>(std::move(configured)));
    runQOR->setFilesfForAnalysis(qorFiles);
    runQOR->start();

    ui.textBrowserQORDisplay->setTextColor(Qt::blue);
    appendParagraph(ui.textBrowserQORDisplay, QStringLiteral("Analysis started"));
}

void zelkon::on_pushButtonQORStop_clicked()
{
    // Raised before the worker is asked to end, so that qorFinished finds it set and does not add
    // "Analysis finished" to a stopped run.
    qorStoppedByUser = true;
    // This only sets a flag that the worker has to look at; wait() then blocks the window until
    // the worker's run() has returned.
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
    // A range of 0 to 0 would turn the bar into Qt's busy indicator, so the maximum is at least 1:
    // five files give 0 to 5, no files 0 to 1.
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
    // The flag counts for one run only. It is lowered here so that the next run, if it ends by
    // itself, is reported as finished.
    if (qorStoppedByUser) {
        qorStoppedByUser = false;
        return;
    }
    postQORMessage(Qt::green, QStringLiteral("Analysis finished"));
}
