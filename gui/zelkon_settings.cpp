// SPDX-License-Identifier: GPL-3.0-or-later
// The window's memory between program runs ("qor_program_settings.set" and
// "vex_program_settings.set" in the working directory, one value per line, meaning by line
// number), the configuration files it exports, and the input file lists (.fls).
#include "zelkon_linux.h"

#include "data_location.h"
#include "run_settings.h"
#include "settings_file.h"
#include "user_preferences.h"

#include <QFileInfo>

#include <tuple>

namespace {

// Keeps the window's state between program runs and writes and reads the files the user asks for.
// The save methods write a fixed number of lines followed by the input files, and the load methods
// assign them back by line number, so a change to one side needs the same change on the other.
// Options without such a line go through the output preferences. applySettingRanges has to run
// before the loading, because it resets the spin boxes to their defaults and a spin box cuts a
// value to its range.
const QString qorSettingsFileName = QStringLiteral("qor_program_settings.set");
const QString vexSettingsFileName = QStringLiteral("vex_program_settings.set");
const QString listFileFilter = QStringLiteral("File List Files (*.fls);; All Files (*.*)");

constexpr int qorFixedLines = 23;
constexpr int vexFixedLines = 21;

// Names under which the preferences are stored. A renamed key no longer finds the saved value, and
// the option falls back to its default.
const QString qorCsvOutputKey = QStringLiteral("structure/csv_output");
const QString qorStructureOutputKey = QStringLiteral("structure/structure_output");
const QString qorStructureValueKey = QStringLiteral("structure/structure_value");
const QString vexCsvOutputKey = QStringLiteral("interaction/csv_output");
const QString vexInterfacesKey = QStringLiteral("interaction/interface_summary");
const QString vexPartnersKey = QStringLiteral("interaction/partners");
const QString vexInterfaceMinDeltaKey = QStringLiteral("interaction/interface_min_delta");

// Takes the common base class, so that check boxes and radio buttons are written alike.
QString flag(const QAbstractButton* button) { return settingsFlagText(button->isChecked()); }

QString number(const QDoubleSpinBox* spinBox) { return settingsNumberText(spinBox->value()); }

} // namespace

void zelkon::saveQORSettings()
{
    QStringList lines;
    lines << flag(ui.checkBoxCalcASA) << settingsFlagText(calcASAUserChoice) << flag(ui.checkBoxCalcRASA)
          << flag(ui.checkBoxCalcDPX) << flag(ui.checkBoxCalcCX) << flag(ui.checkBoxCalcHydro)
          << flag(ui.checkBoxQORAnalyzeBound) << flag(ui.checkBoxQORAnalyseChain) << number(ui.doubleSpinBoxASAZSlice)
          << number(ui.doubleSpinBoxASARSolvent) << flag(ui.checkBoxWriteASA) << number(ui.doubleSpinBoxCxThreshold)
          << number(ui.doubleSpinBoxCXVatom) << ui.lineEditStandardASA->text() << ui.lineEditHydrophobicityFile->text()
          << ui.lineEditRadiiFile->text() << flag(ui.checkBoxQORXMLOutput) << flag(ui.checkBoxQORTableOutput)
          << ui.lineEditQOROutputDir->text() << qorConfigFilename << qorInputDirectory << qorListSaveFilename
          << qorListLoadFilename;
    // The input files have to come last, as their number varies and all lines past the fixed ones
    // are read as files.
    lines += qorFiles;
    writeLatin1Lines(qorSettingsFileName, lines);
}

void zelkon::saveVEXSettings()
{
    QStringList lines;
    lines << flag(ui.radioButtonMaxDistance) << flag(ui.radioButtonPRISM) << flag(ui.radioButtonNYMOskel)
          << flag(ui.radioButtonHalvik) << number(ui.doubleSpinBoxMaxDistPRISMThreshold)
          << settingsNumberText(maxDistanceThreshold) << settingsNumberText(prismThreshold)
          << number(ui.doubleSpinBoxHalvikDeltaASA) << number(ui.doubleSpinBoxHalvikZSlice)
          << number(ui.doubleSpinBoxHalvikRSolvent) << ui.lineEditVEXRadiiFile->text() << flag(ui.checkBoxWriteContacts)
          << flag(ui.checkBoxWriteHotSpotResidues) << flag(ui.checkBoxWriteResiueBindingState)
          << flag(ui.checkBoxVEXXmlOutput) << flag(ui.checkBoxVEXTableOutput) << ui.lineEditVEXOutputDir->text()
          << vexConfigFilename << vexInputDirectory << vexListSaveFilename << vexListLoadFilename;
    lines += vexFiles;
    writeLatin1Lines(vexSettingsFileName, lines);
}

// Each line is applied before the next is looked at: setting Relative ASA or Depth Index runs
// the ASA check box logic with the user's choice of line 2 already in place, and line 11 then
// gives "Write in output file" its saved state.
void zelkon::loadQORSettings()
{
    // A first start (no settings file yet) offers the bundled parameter files, so that a first
    // run needs no browsing; from then on the file holds whatever the user chose, empty too.
    if (!QFileInfo::exists(qorSettingsFileName)) {
        ui.lineEditRadiiFile->setText(bundledDataFile(QStringLiteral("protor.radii")));
        ui.lineEditStandardASA->setText(bundledDataFile(QStringLiteral("standard.asa")));
        ui.lineEditHydrophobicityFile->setText(bundledDataFile(QStringLiteral("kyte_doolittle.hpb")));
        return;
    }
    QStringList lines;
    // A file that exists but cannot be read leaves the widgets as they are, without the bundled
    // files being offered.
    if (!readLatin1Lines(qorSettingsFileName, lines))
        return;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        switch (index + 1) {
        case 1:
            ui.checkBoxCalcASA->setChecked(settingsFlag(line));
            break;
        case 2:
            calcASAUserChoice = settingsFlag(line);
            break;
        case 3:
            ui.checkBoxCalcRASA->setChecked(settingsFlag(line));
            break;
        case 4:
            ui.checkBoxCalcDPX->setChecked(settingsFlag(line));
            break;
        case 5:
            ui.checkBoxCalcCX->setChecked(settingsFlag(line));
            break;
        case 6:
            ui.checkBoxCalcHydro->setChecked(settingsFlag(line));
            break;
        case 7:
            ui.checkBoxQORAnalyzeBound->setChecked(settingsFlag(line));
            break;
        case 8:
            ui.checkBoxQORAnalyseChain->setChecked(settingsFlag(line));
            break;
        case 9:
            // setValue cuts the number to the box's range and rounds it to its decimals, so a
            // value out of range in the file ends up at the nearest limit. The same holds for the
            // other spin boxes.
            ui.doubleSpinBoxASAZSlice->setValue(settingsNumber(line));
            break;
        case 10:
            ui.doubleSpinBoxASARSolvent->setValue(settingsNumber(line));
            break;
        case 11:
            // Restores only whether the box is checked; whether it can be changed is up to
            // updateASACheckBoxes.
            ui.checkBoxWriteASA->setChecked(settingsFlag(line));
            break;
        case 12:
            ui.doubleSpinBoxCxThreshold->setValue(settingsNumber(line));
            break;
        case 13:
            ui.doubleSpinBoxCXVatom->setValue(settingsNumber(line));
            break;
        case 14:
            // An empty line is a valid value here and means that no file is chosen.
            ui.lineEditStandardASA->setText(line);
            break;
        case 15:
            ui.lineEditHydrophobicityFile->setText(line);
            break;
        case 16:
            ui.lineEditRadiiFile->setText(line);
            break;
        case 17:
            ui.checkBoxQORXMLOutput->setChecked(settingsFlag(line));
            break;
        case 18:
            ui.checkBoxQORTableOutput->setChecked(settingsFlag(line));
            break;
        case 19:
            ui.lineEditQOROutputDir->setText(line);
            break;
        case 20:
            qorConfigFilename = line;
            break;
        case 21:
            qorInputDirectory = line;
            break;
        case 22:
            qorListSaveFilename = line;
            break;
        case 23:
            qorListLoadFilename = line;
            break;
        default:
            // Stops the build when the constant is changed without this switch, since a new fixed
            // line without a case of its own would be taken for an input file.
            static_assert(qorFixedLines == 23);
            // Goes into both the list and its display, which have to hold the same files in the
            // same order.
            qorFiles << line;
            ui.listWidgetQORFileListDisplay->addItem(line);
            break;
        }
    }
}

// Checking a criterion reprograms the threshold box from the remembered thresholds (still 4.5
// and 0.5 then); line 5 sets the box, which remembers it for the checked criterion; lines 6 and
// 7 then restore both remembered thresholds. Unchecking a radio button does nothing, so four
// zero criterion lines leave "Maximum Distance" selected.
void zelkon::loadVEXSettings()
{
    if (!QFileInfo::exists(vexSettingsFileName)) {
        // The interaction tab has only one parameter file to offer, the same radii file the
        // structure tab starts with.
        ui.lineEditVEXRadiiFile->setText(bundledDataFile(QStringLiteral("protor.radii")));
        return;
    }
    QStringList lines;
    // As on the structure tab, an unreadable file changes nothing.
    if (!readLatin1Lines(vexSettingsFileName, lines))
        return;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const QString& line = lines.at(index);
        switch (index + 1) {
        case 1:
            // One of the four criterion lines is normally set. A cleared line for a button that is
            // already off changes nothing, so the set one decides.
            ui.radioButtonMaxDistance->setChecked(settingsFlag(line));
            break;
        case 2:
            ui.radioButtonPRISM->setChecked(settingsFlag(line));
            break;
        case 3:
            ui.radioButtonNYMOskel->setChecked(settingsFlag(line));
            break;
        case 4:
            ui.radioButtonHalvik->setChecked(settingsFlag(line));
            break;
        case 5:
            // Has to follow the criterion lines, because checking a criterion sets this box again
            // and would undo the value. With PRISM checked and 0.7 on this line, the box shows 0.7
            // and prismThreshold becomes 0.7.
            ui.doubleSpinBoxMaxDistPRISMThreshold->setValue(settingsNumber(line));
            break;
        case 6:
            maxDistanceThreshold = settingsNumber(line);
            break;
        case 7:
            prismThreshold = settingsNumber(line);
            break;
        case 8:
            ui.doubleSpinBoxHalvikDeltaASA->setValue(settingsNumber(line));
            break;
        case 9:
            ui.doubleSpinBoxHalvikZSlice->setValue(settingsNumber(line));
            break;
        case 10:
            ui.doubleSpinBoxHalvikRSolvent->setValue(settingsNumber(line));
            break;
        case 11:
            ui.lineEditVEXRadiiFile->setText(line);
            break;
        case 12:
            ui.checkBoxWriteContacts->setChecked(settingsFlag(line));
            break;
        case 13:
            ui.checkBoxWriteHotSpotResidues->setChecked(settingsFlag(line));
            break;
        case 14:
            ui.checkBoxWriteResiueBindingState->setChecked(settingsFlag(line));
            break;
        case 15:
            ui.checkBoxVEXXmlOutput->setChecked(settingsFlag(line));
            break;
        case 16:
            ui.checkBoxVEXTableOutput->setChecked(settingsFlag(line));
            break;
        case 17:
            ui.lineEditVEXOutputDir->setText(line);
            break;
        case 18:
            vexConfigFilename = line;
            break;
        case 19:
            vexInputDirectory = line;
            break;
        case 20:
            vexListSaveFilename = line;
            break;
        case 21:
            vexListLoadFilename = line;
            break;
        default:
            static_assert(vexFixedLines == 21);
            vexFiles << line;
            ui.listWidgetVEXFileListDisplay->addItem(line);
            break;
        }
    }
}

void zelkon::loadOutputPreferences()
{
    const std::unique_ptr<QSettings> preferences = userPreferences();
    // An option that was never stored counts as off.
    ui.checkBoxQORCsvOutput->setChecked(preferences->value(qorCsvOutputKey, false).toBool());
    ui.checkBoxQORStructureOutput->setChecked(preferences->value(qorStructureOutputKey, false).toBool());
    // Kept by its configuration word, so that the file reads the same as a configuration file;
    // a word this version does not know leaves the default.
    const std::optional<eStructureValue> value
        = structureValueFromText(preferences->value(qorStructureValueKey).toString().toStdString());
    // The word becomes an enumerator and that an index, which works only while the combo box lists
    // its entries in the enumeration's order. structureSettings and saveOutputPreferences make the
    // same conversion the other way round.
    ui.comboBoxQORStructureValue->setCurrentIndex(static_cast<int>(value.value_or(eStructureValue::asa)));
    ui.checkBoxVEXCsvOutput->setChecked(preferences->value(vexCsvOutputKey, false).toBool());
    ui.checkBoxVEXInterfaceSummary->setChecked(preferences->value(vexInterfacesKey, false).toBool());
    ui.lineEditVEXPartners->setText(preferences->value(vexPartnersKey).toString());
    // The fallback is taken from default-constructed settings, the same source applySettingRanges
    // uses, so the default is defined in one place.
    ui.doubleSpinBoxVEXInterfaceMinDelta->setValue(
        preferences->value(vexInterfaceMinDeltaKey, sInteractionSettings().interfaceMinDelta).toDouble());
}

void zelkon::saveOutputPreferences() const
{
    const std::unique_ptr<QSettings> preferences = userPreferences();
    preferences->setValue(qorCsvOutputKey, ui.checkBoxQORCsvOutput->isChecked());
    preferences->setValue(qorStructureOutputKey, ui.checkBoxQORStructureOutput->isChecked());
    const auto value = static_cast<eStructureValue>(ui.comboBoxQORStructureValue->currentIndex());
    // Stores the word and not the index, so a reordered enumeration does not change what a saved
    // preference means. QLatin1String reads up to the terminating null, so the text behind data()
    // has to be null-terminated.
    preferences->setValue(qorStructureValueKey, QLatin1String(structureValueText(value).data()));
    preferences->setValue(vexCsvOutputKey, ui.checkBoxVEXCsvOutput->isChecked());
    preferences->setValue(vexInterfacesKey, ui.checkBoxVEXInterfaceSummary->isChecked());
    // Spaces around the entry are dropped before storing, so the field may come back slightly
    // shorter than it was typed.
    preferences->setValue(vexPartnersKey, ui.lineEditVEXPartners->text().trimmed());
    preferences->setValue(vexInterfaceMinDeltaKey, ui.doubleSpinBoxVEXInterfaceMinDelta->value());
}

// Built from the same settings value as a run, so an exported file describes what Run would use at
// that moment.
QStringList zelkon::qorConfigLines() const { return configurationLines(structureSettings()); }

QStringList zelkon::vexConfigLines() const { return configurationLines(interactionSettings()); }

void zelkon::applySettingRanges()
{
    // Default-constructed settings supply the start values, while the table of keys supplies
    // limits and steps.
    const sStructureSettings structure;
    const sInteractionSettings interaction;
    // Each entry joins a box to its key and default. The key is held by reference, so settingKey
    // has to return an entry that outlives the loop.
    const std::tuple<QDoubleSpinBox*, const sSettingKey&, double> boxes[] = {
        { ui.doubleSpinBoxASAZSlice, settingKey(eAnalysisKind::structure, "z_slice"), structure.slice.sliceThickness },
        { ui.doubleSpinBoxASARSolvent, settingKey(eAnalysisKind::structure, "r_solvent"), structure.slice.probeRadius },
        { ui.doubleSpinBoxCxThreshold, settingKey(eAnalysisKind::structure, "cx_threshold"), structure.cxThreshold },
        { ui.doubleSpinBoxCXVatom, settingKey(eAnalysisKind::structure, "cx_volume"), structure.cxVolume },
        { ui.doubleSpinBoxHalvikDeltaASA, settingKey(eAnalysisKind::interaction, "delta_asa"), interaction.deltaAsa },
        { ui.doubleSpinBoxHalvikZSlice, settingKey(eAnalysisKind::interaction, "z_slice"),
            interaction.slice.sliceThickness },
        { ui.doubleSpinBoxHalvikRSolvent, settingKey(eAnalysisKind::interaction, "r_solvent"),
            interaction.slice.probeRadius },
        { ui.doubleSpinBoxVEXInterfaceMinDelta, settingKey(eAnalysisKind::interaction, "interface_min_delta"),
            interaction.interfaceMinDelta },
    };
    for (const auto& [box, key, value] : boxes) {
        // The range comes before the value, because setValue cuts to the range in force: a box
        // still at Qt's default maximum of 99.99 would turn 150 into 99.99.
        box->setRange(key.minimum, key.maximum);
        box->setSingleStep(key.step);
        box->setValue(value);
    }
    // Two criteria share this box and differ in limit and default, so it cannot be a row of the
    // table above. If PRISM is not checked, the limits of the maximum distance apply.
    const int criterion = ui.radioButtonPRISM->isChecked() ? criterionVanDerWaals : criterionMaximumDistance;
    ui.doubleSpinBoxMaxDistPRISMThreshold->setRange(0.0, sInteractionSettings::maximumThreshold(criterion));
    ui.doubleSpinBoxMaxDistPRISMThreshold->setSingleStep(settingKey(eAnalysisKind::interaction, "threshold").step);
    ui.doubleSpinBoxMaxDistPRISMThreshold->setValue(sInteractionSettings::defaultThreshold(criterion));
}

// The name is passed by reference to the member, so whatever is chosen becomes the start path of
// the next dialog and is saved with the settings.
void zelkon::createConfigFile(
    QString& configFilename, const QString& caption, const QStringList& lines, QTextBrowser* pane)
{
    // Remembered at once: a cancelled dialog leaves the start path empty next time.
    configFilename = dialogs.saveFileName(this, caption, configFilename, QString());
    if (configFilename.isEmpty())
        return;
    // On failure the name is kept although no file was written, so a second attempt starts from
    // the same path.
    if (!writeConfigurationFile(configFilename, lines)) {
        const QString text = QStringLiteral("Could not open file ") + configFilename;
        postMessage(pane, Qt::red, text);
        return;
    }
    const QString text = QStringLiteral("Configuration file created");
    postMessage(pane, Qt::black, text);
}

// The configuration lines are built before the dialog opens and so hold the tab's state at the
// moment of the click.
void zelkon::on_pushButtonQORCreateConfigFile_clicked()
{
    createConfigFile(
        qorConfigFilename, tr("Save QOR configuration file as"), qorConfigLines(), ui.textBrowserQORDisplay);
}

void zelkon::on_pushButtonVEXCreateConfigFile_clicked()
{
    createConfigFile(
        vexConfigFilename, tr("Save VEX configuration file as"), vexConfigLines(), ui.textBrowserVEXDisplay);
}

void zelkon::saveInputList(const QStringList& files, QString& listSaveFilename, QTextBrowser* pane)
{
    // The result is stored even when the dialog is cancelled, which forgets the earlier name;
    // loadInputList keeps its name in that case.
    listSaveFilename = dialogs.saveFileName(this, tr("Save input file list as"), listSaveFilename, listFileFilter);
    if (listSaveFilename.isEmpty())
        return;
    // "mylist" and "mylist." become "mylist.fls"-style names; "mylist.txt" stays as it is.
    if (QFileInfo(listSaveFilename).completeSuffix().isEmpty())
        listSaveFilename += QStringLiteral(".fls");
    // Writes one path per line in the order of the list, the form loadInputList reads back. A
    // failed write is reported with the completed name, suffix included.
    if (!writeLatin1Lines(listSaveFilename, files)) {
        const QString text = QStringLiteral("Could not open file ") + listSaveFilename;
        postMessage(pane, Qt::red, text);
        return;
    }
    const QString text = QStringLiteral("Input list file created");
    postMessage(pane, Qt::black, text);
}

// Replaces the current input files with those of the list file, whereas addInputFiles appends to
// them. Cancelling changes neither the files nor the remembered path.
void zelkon::loadInputList(QStringList& files, QString& listLoadFilename, QListWidget* list)
{
    const QString path = dialogs.openFileName(this, tr("Choose PDB file(s)"), listLoadFilename, listFileFilter);
    if (path.isEmpty())
        return;
    // Remembered before the file is read, so the next dialog starts here even if reading fails.
    listLoadFilename = path;
    // Cleared before the read as well: a list file that cannot be read leaves the tab with no
    // input files, not with the earlier ones, and no message is posted here.
    files.clear();
    list->clear();
    QStringList lines;
    if (!readLatin1Lines(path, lines))
        return;
    // The paths are taken as they stand in the file; whether they exist is not checked here.
    files = lines;
    list->addItems(lines);
}

// Saving and loading remember their paths in separate members, so each of the two dialogs starts
// from its own last file.
void zelkon::on_pushButtonQORSaveInputList_clicked()
{
    saveInputList(qorFiles, qorListSaveFilename, ui.textBrowserQORDisplay);
}

void zelkon::on_pushButtonVEXSaveInputList_clicked()
{
    saveInputList(vexFiles, vexListSaveFilename, ui.textBrowserVEXDisplay);
}

void zelkon::on_pushButtonQORLoadFileList_clicked()
{
    loadInputList(qorFiles, qorListLoadFilename, ui.listWidgetQORFileListDisplay);
}

// Fills vexFiles and its display together, so the interaction tab's list and widget stay in step
// as on the structure tab.
void zelkon::on_pushButtonVEXLoadFileList_clicked()
{
    loadInputList(vexFiles, vexListLoadFilename, ui.listWidgetVEXFileListDisplay);
}
