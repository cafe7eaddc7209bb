// SPDX-License-Identifier: GPL-3.0-or-later
#include "configured_run.h"

#include "chain_interfaces.h"
#include "data_location.h"
#include "path_bytes.h"

#include <QFileInfo>

#include <fstream>
#include <set>

namespace {

// A folder opens as a stream on Linux but reads as nothing; it is no parameter file.
bool openParameterFile(const QString& path, std::ifstream& input)
{
    if (!QFileInfo(path).isDir())
        input.open(toLocal8BitPath(path));
    // The stream is never opened for a folder, so a folder and a file that cannot be opened both
    // end as false here and the callers need no separate test.
    return input.is_open() && !input.fail();
}

// Gathers the common fields of a refusal. A path given here ends up in front of the message in
// text(), so it is passed only where the message itself does not name the file or directory.
sRunProblem problem(QString message, QString path = QString(), eSettingField field = eSettingField::none)
{
    sRunProblem result;
    result.message = std::move(message);
    result.path = std::move(path);
    result.field = field;
    return result;
}

// Takes the problem by value and hands it back with the options set, so a check can build and
// return it in one expression.
sRunProblem withOptions(sRunProblem found, const char* options)
{
    found.options = QLatin1String(options);
    return found;
}

sRunProblem notOpened(const QString& path, QString message, eSettingField field)
{
    // The path goes into openFailure and result.path stays empty, since the line about the failed
    // open already names the file.
    sRunProblem result = problem(std::move(message), QString(), field);
    result.openFailure = QStringLiteral("Could not open file ") + path;
    return result;
}

QString missingNamesText(const std::set<std::string>& names)
{
    // The set is ordered, so the names come out sorted, each followed by a space: ALA and GLY give
    // "ALA GLY ".
    QString text;
    for (const std::string& name : names)
        text += QString::fromLatin1(name.c_str()) + QLatin1Char(' ');
    return text;
}

std::optional<sRunProblem> checkOutputDirectory(const QString& directory, const QString& invalidMessage)
{
    // Tested first because an empty path is no directory either and would otherwise get the
    // message about an invalid one. Here nothing has been chosen yet, so no field is named for
    // clearing.
    if (directory.isEmpty())
        return withOptions(problem(QStringLiteral("Please choose an output directory!")), "--output-dir DIR");
    if (!QFileInfo(directory).isDir())
        return problem(invalidMessage, directory, eSettingField::outputDir);
    return std::nullopt;
}

std::optional<sRunProblem> readRadii(const QString& path, tRadiiTable& radii)
{
    if (path.isEmpty())
        return withOptions(problem(QStringLiteral("Please specify a radii file!")), "--radii-filename FILE");
    std::ifstream input;
    if (!openParameterFile(path, input))
        return notOpened(path,
            QStringLiteral("Not a valid radii file path!\nPlease make sure that the path of the "
                           "specified radii file is correct!\n"),
            eSettingField::radiiFile);
    // The reader returns 0 on success; any other value is shown to the user as the number of the
    // line that stopped it.
    if (const int line = getVdWrRadii(input, radii); line != 0)
        return problem(
            QStringLiteral("Radii file not properly formatted!\nError in line: ") + QString::number(line), path);
    return std::nullopt;
}

// A table of one value per amino acid: the standard areas or the hydrophobicity scale.
template <typename tTable, typename tReader>
std::optional<sRunProblem> readAminoAcidTable(const QString& path, tTable& table, tReader reader, const char* kind,
    const QString& formatMessage, const char* missingMessage, eSettingField field)
{
    // Three refusals in order: the file does not open, a line does not parse, or the table lacks a
    // standard amino acid. The reader is a parameter so that both kinds of table share these
    // steps; kind only fills in the text about the path.
    std::ifstream input;
    if (!openParameterFile(path, input))
        return notOpened(path,
            QStringLiteral("Not a valid %1 file path!\nPlease make sure that the path of the specified %1 file is "
                           "correct!\n")
                .arg(QLatin1String(kind)),
            field);
    // formatMessage must contain %1 for the line number, whereas missingMessage below is used as
    // it stands, with the names appended.
    if (const int line = reader(input, table); line != 0)
        return problem(formatMessage.arg(line), path);
    // A file can parse without error and still leave amino acids out, so completeness is checked
    // only once the whole table has been read.
    if (const std::set<std::string> missing = checkForStandardPeptides(table); !missing.empty())
        return problem(QLatin1String(missingMessage) + missingNamesText(missing), path);
    return std::nullopt;
}

// What the value of the structure files needs: the attribute's check box in the window and its key.
struct sStructureValueSource {
    const char* attribute;
    const char* checkBox;
    const char* key;
};

sStructureValueSource structureValueSource(eStructureValue value)
{
    switch (value) {
    case eStructureValue::asa:
        return { "the accessible surface area", "Accessible Surface Area", "calc_asa" };
    case eStructureValue::relativeAsa:
        return { "the relative ASA", "Relative ASA", "calc_rasa" };
    case eStructureValue::depthIndex:
        return { "the depth index", "Depth Index", "calc_dpx" };
    case eStructureValue::protrusionIndex:
        return { "the protrusion index", "Protrusion Index", "calc_cx" };
    // Leaves the switch for the return below it, which also gives the function a result for a
    // value outside the enumeration.
    case eStructureValue::hydrophobicity:
        break;
    }
    return { "the hydrophobicity", "Hydrophobicity", "calc_hydro" };
}

// Pairs each value with the flag that computes it. The pairs must match those of
// structureValueSource, or the refusal would tell the user to select the wrong attribute.
bool structureValueComputed(const sStructureSettings& settings)
{
    switch (settings.structureValue) {
    case eStructureValue::asa:
        return settings.calcAsa;
    case eStructureValue::relativeAsa:
        return settings.calcRasa;
    case eStructureValue::depthIndex:
        return settings.calcDpx;
    case eStructureValue::protrusionIndex:
        return settings.calcCx;
    case eStructureValue::hydrophobicity:
        return settings.calcHydro;
    }
    return false;
}

} // namespace

QString sRunProblem::text() const
{
    // Some messages end in line feeds meant for the window; they are cut from a copy, so message
    // itself stays as the window needs it.
    QString body = message;
    while (body.endsWith(QLatin1Char('\n')))
        body.chop(1);
    // A failed open takes precedence over path. With an empty message, as for the contact table,
    // the result is the openFailure line alone.
    if (!openFailure.isEmpty())
        return body.isEmpty() ? openFailure : openFailure + QLatin1Char('\n') + body;
    return path.isEmpty() ? body : path + QStringLiteral(": ") + body;
}

// Returns the first problem found, or nullopt when the run can start. The checks of the settings
// come before any parameter file is read, and configured is untouched until they pass. After a
// later failure it may be only partly filled, so use it only on nullopt.
std::optional<sRunProblem> configureStructureRun(
    const sStructureSettings& settings, qsizetype fileCount, sConfiguredStructureRun& configured)
{
    if (fileCount == 0)
        return withOptions(problem(QStringLiteral("No files loaded for analysis")), "FILE arguments or --list FILE");
    if (!settings.calcAsa && !settings.calcRasa && !settings.calcDpx && !settings.calcCx && !settings.calcHydro)
        return withOptions(problem(QStringLiteral("No attributes selected for analysis!")),
            "--calc-asa, --calc-rasa, --calc-dpx, --calc-cx or --calc-hydro");
    if (!settings.analyzeUnbound && !settings.analyzeBound)
        return withOptions(
            problem(QStringLiteral("Please choose an analysis type!")), "--analyze-bound or --analyze-unbound");
    if (!settings.writeXml && !settings.writeTable && !settings.writeCsv && !settings.writeStructure)
        return withOptions(problem(QStringLiteral("Please choose an output file format (XML or Table)!")),
            "--write-xml, --write-table, --write-csv or --write-structure");
    // A structure file of a value the run does not compute would hold -1 on every atom.
    if (settings.writeStructure && !structureValueComputed(settings)) {
        // With depthIndex chosen and calcDpx off, for example, the message asks for "Depth Index
        // (calc_dpx)".
        const sStructureValueSource source = structureValueSource(settings.structureValue);
        // All four texts go into one arg call, which replaces the markers in a single pass.
        // QLatin1String reads up to the terminating null, so structureValueText must return
        // null-terminated text.
        return problem(
            QStringLiteral("The structure files are to hold %1 (%2), which is not computed! Please "
                           "select %3 (%4) or choose another value.")
                .arg(QLatin1String(source.attribute), QLatin1String(structureValueText(settings.structureValue).data()),
                    QLatin1String(source.checkBox), QLatin1String(source.key)));
    }
    if (auto found = checkOutputDirectory(settings.outputDir,
            QStringLiteral("The output directory path is invalid! Please specify a valid directory\n")))
        return found;

    // Starts from empty tables, so no entry of an earlier configuration survives in a reused
    // object.
    configured = sConfiguredStructureRun();
    configured.settings = settings;
    if (auto found = readRadii(settings.radiiFilename, configured.radii))
        return found;
    // Without relative ASA the standard areas are not read: the table stays empty, and a wrong
    // path in that setting does not stop the run.
    if (settings.calcRasa) {
        if (auto found = readAminoAcidTable(settings.standardAsa, configured.standardAsa, getStandardAsa,
                "standard asa", QStringLiteral("Standard ASA file not properly formatted!\nError in line: %1\n"),
                "Did not find entries for all 20 standard amino acids in standard asa file! Missing: ",
                eSettingField::standardAsaFile))
            return found;
    }
    if (settings.calcHydro) {
        if (auto found = readAminoAcidTable(settings.hydroFile, configured.hydrophobicities, getHydrophobicity,
                "hydrophobicity", QStringLiteral("Hydrophobicity file not properly formatted!\nError in line: %1"),
                "Did not find entries for all 20 standard amino acids in hydrophobicity file file! Missing: ",
                eSettingField::hydrophobicityFile))
            return found;
    }
    return std::nullopt;
}

// Follows the same pattern as configureStructureRun: settings first, then files, with configured
// valid only on nullopt.
std::optional<sRunProblem> configureInteractionRun(const sInteractionSettings& settings, qsizetype fileCount,
    const QString& contactTablePath, sConfiguredInteractionRun& configured)
{
    // The area-change criterion yields no contacts, so writeContacts counts as off for the checks
    // below. If it is the only output type chosen, the run is refused; the copied settings keep
    // the flag as given.
    const bool writeContacts = settings.writeContacts && settings.contactCriterion != criterionAsaChange;
    if (fileCount == 0)
        return withOptions(problem(QStringLiteral("No files loaded for analysis!")), "FILE arguments or --list FILE");
    if (!settings.writeXml && !settings.writeTable && !settings.writeCsv)
        return withOptions(problem(QStringLiteral("Please choose an output file format (XML or Table)!")),
            "--write-xml, --write-table or --write-csv");
    if (!writeContacts && !settings.writeBindingResidues && !settings.writeBindingState && !settings.writeInterfaces)
        return withOptions(problem(QStringLiteral("Please choose an output file type (Contacts, Binding Residues or "
                                                  "Binding State)!")),
            settings.contactCriterion != criterionAsaChange
                ? "--write-contacts, --write-binding-residues, --write-binding-state or --write-interfaces"
                : "--write-binding-residues, --write-binding-state or --write-interfaces (the area-change criterion "
                  "has no contacts)");
    if (auto found = checkOutputDirectory(settings.outputDir,
            QStringLiteral("The output directory path is invalid! Please specify a valid directory!")))
        return found;
    // Parsed here only to refuse a malformed text before the run; both sides are discarded and the
    // settings keep the text. Empty partners are accepted without parsing.
    if (settings.writeInterfaces && !settings.partners.isEmpty()) {
        std::vector<std::string> side1;
        std::vector<std::string> side2;
        std::string reason;
        if (!parseInterfacePartners(settings.partners.toStdString(), side1, side2, reason))
            return problem(QStringLiteral("The partners are not two sides: ") + QString::fromStdString(reason));
    }

    configured = sConfiguredInteractionRun();
    configured.settings = settings;
    if (auto found = readRadii(settings.radiiFilename, configured.radii))
        return found;
    // The interfaces count the table's atom pairs whatever the criterion; without a table of its
    // own there, the bundled one serves them.
    QString tablePath = contactTablePath;
    // Under the atom-pair criterion the given path is kept even if nothing is there, so the open
    // below reports it instead of another table silently taking its place.
    if (settings.contactCriterion != criterionAtomPairs && !QFileInfo::exists(tablePath))
        tablePath = bundledDataFile(QStringLiteral("aa_contacts.txt"));
    // The table is required for atom pairs. For interfaces under another criterion, an empty path
    // skips the reading and leaves contactMap empty.
    if (settings.contactCriterion == criterionAtomPairs || (settings.writeInterfaces && !tablePath.isEmpty())) {
        std::ifstream input;
        // This path comes from the caller and not from a setting, so there is no field to clear,
        // and the line about the failed open says enough without a message.
        if (!openParameterFile(tablePath, input))
            return notOpened(tablePath, QString(), eSettingField::none);
        // A broken contact definition file would leave the table empty and every structure
        // without contacts: report it and start nothing.
        if (const int line = createStringContactMap(input, configured.contactMap); line != 0)
            return problem(QStringLiteral("Contact definition file not properly formatted!\nError in line: ")
                    + QString::number(line),
                tablePath);
    }
    return std::nullopt;
}
