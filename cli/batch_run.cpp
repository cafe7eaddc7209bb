// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_run.h"

#include "addition.h"
#include "batch_signals.h"
#include "contact_table.h"
#include "crunqor_linux.h"
#include "data_location.h"
#include "residue_contact.h"
#include "run_common.h"
#include "run_vex_linux.h"

#include <QFileInfo>

#include <fstream>
#include <set>
#include <utility>

namespace {

// Opens a parameter file as the window does; on failure sets its "Could not open file" line.
bool openParameterFile(const QString& path, std::ifstream& input, QString& error)
{
    if (!QFileInfo(path).isDir())
        input.open(toLocal8BitPath(path));
    if (!input.is_open()) {
        error = QStringLiteral("Could not open file ") + path;
        return false;
    }
    return true;
}

QString orBundled(const QString& path, const char* bundledName)
{
    return path.isEmpty() ? bundledDataFile(QString::fromLatin1(bundledName)) : path;
}

QString missingNamesText(const std::set<std::string>& names)
{
    QString text;
    for (const std::string& name : names)
        text += QString::fromLatin1(name.c_str()) + QLatin1Char(' ');
    return text;
}

bool readRadii(const QString& path, tRadiiTable& radii, QString& error)
{
    if (path.isEmpty()) {
        error = QStringLiteral("Please specify a radii file!");
        return false;
    }
    std::ifstream input;
    if (!openParameterFile(path, input, error)) {
        error += QStringLiteral("\nNot a valid radii file path!\n"
                                "Please make sure that the path of the specified radii file is correct!");
        return false;
    }
    if (const int line = getVdWrRadii(input, radii); line != 0) {
        error = path + QStringLiteral(": Radii file not properly formatted!\nError in line: ") + QString::number(line);
        return false;
    }
    return true;
}

bool checkOutputDirectory(const QString& directory, const QString& invalidMessage, QString& error)
{
    if (directory.isEmpty()) {
        error = QStringLiteral("Please choose an output directory!");
        return false;
    }
    if (!QFileInfo(directory).isDir()) {
        error = directory + QStringLiteral(": ") + invalidMessage;
        return false;
    }
    return true;
}

class cStructureBatch : public cBatchAnalysis {
public:
    sStructureSettings settings;
    QString stamp;
    tRadiiTable radii;
    tStandardAsaTable standardAsa;
    tHydrophobicityTable hydrophobicities;
    QString radiiPath;
    QString standardAsaPath;
    QString hydrophobicityPath;

    QStringList resultSuffixes() const override
    {
        QStringList suffixes;
        for (const auto& [wanted, mode] :
            { std::pair { settings.analyzeBound, "_bound" }, std::pair { settings.analyzeUnbound, "_unbound" } }) {
            if (!wanted)
                continue;
            if (settings.writeXml)
                suffixes << QLatin1String(mode) + QStringLiteral(".xml");
            if (settings.writeTable)
                suffixes << QLatin1String(mode) + QStringLiteral(".tbl");
        }
        return suffixes;
    }
    QString outputDirectory() const override { return settings.outputDir; }
    QString timeStamp() const override { return stamp; }

    sInputOutcome analyse(const QString& path, const QString& resultDirectory, unsigned computeThreads,
        std::vector<cStatusMessage>& lines) const override
    {
        cRunQOR run;
        QObject::connect(
            &run, &cRunQOR::sendStatusMessage, &run, [&lines](cStatusMessage& message) { lines.push_back(message); },
            Qt::DirectConnection);
        // The setters take their arguments by reference; each run gets its own copies.
        tRadiiTable radiiCopy = radii;
        QStringList files { path };
        QString outputDirectory = resultDirectory;
        run.setRadii(radiiCopy);
        run.setFilesfForAnalysis(files);
        run.setOutputDirectoryName(outputDirectory);
        run.setOutputTypes(settings.writeXml, settings.writeTable);
        run.setAnalysisTypes(settings.analyzeBound, settings.analyzeUnbound);
        run.setASAAttributes(
            settings.calcAsa, settings.rSolvent, settings.zSlice, settings.writeAsa && settings.calcAsa);
        run.setRadiiFilename(toLocal8BitPath(radiiPath));
        tStandardAsaTable standardAsaCopy;
        if (settings.calcRasa) {
            standardAsaCopy = standardAsa;
            run.setRASAAttributes(true, standardAsaCopy);
            run.setRASAFilename(toLocal8BitPath(standardAsaPath));
        } else {
            run.setRASAAttributes(false, standardAsaCopy);
        }
        run.setDPXAttributes(settings.calcDpx);
        run.setCXAttributes(settings.calcCx, settings.cxThreshold, settings.cxVolume);
        tHydrophobicityTable hydrophobicityCopy;
        if (settings.calcHydro) {
            hydrophobicityCopy = hydrophobicities;
            run.setHydrophobicityAttributes(true, hydrophobicityCopy);
            run.setHydroFilename(toLocal8BitPath(hydrophobicityPath));
        } else {
            run.setHydrophobicityAttributes(false, hydrophobicityCopy);
        }
        run.setTimeStamp(stamp);
        run.setComputeThreadCount(computeThreads);
        run.setStructureReadOptions(readOptions);
        run.setAppendSystemReasons(true);
        run.setStopFlag(&batchStopFlag());
        run.run();
        return run.inputOutcomes().front();
    }
};

class cInteractionBatch : public cBatchAnalysis {
public:
    sInteractionSettings settings;
    QString stamp;
    tRadiiTable radii;
    tContactMap contactMap;
    QString radiiPath;

    QStringList resultSuffixes() const override
    {
        const bool halvik = settings.contactCriterion == IC_HALVIK;
        QStringList suffixes;
        // Every XML document first, then every table, as the run writes them.
        for (const char* format : { ".xml", ".tbl" }) {
            if (!(QLatin1String(format) == QLatin1String(".xml") ? settings.writeXml : settings.writeTable))
                continue;
            if (settings.writeContacts && !halvik)
                suffixes << QStringLiteral("_contacts") + QLatin1String(format);
            if (settings.writeBindingResidues)
                suffixes << QStringLiteral("_binding_residues") + QLatin1String(format);
            if (settings.writeBindingState)
                suffixes << QStringLiteral("_binding_status") + QLatin1String(format);
        }
        return suffixes;
    }
    QString outputDirectory() const override { return settings.outputDir; }
    QString timeStamp() const override { return stamp; }

    sInputOutcome analyse(const QString& path, const QString& resultDirectory, unsigned computeThreads,
        std::vector<cStatusMessage>& lines) const override
    {
        cRunVEX run;
        QObject::connect(
            &run, &cRunVEX::sendStatusMessage, &run, [&lines](cStatusMessage& message) { lines.push_back(message); },
            Qt::DirectConnection);
        tRadiiTable radiiCopy = radii;
        QStringList files { path };
        QString outputDirectory = resultDirectory;
        const bool halvik = settings.contactCriterion == IC_HALVIK;
        run.setRadii(radiiCopy);
        run.setRadiiFilename(toLocal8BitPath(radiiPath));
        run.setFilesForAnalysis(files);
        run.setOutputDirectoryName(outputDirectory);
        run.setOutputTypes(settings.writeXml, settings.writeTable);
        run.setOutputFileTypes(
            settings.writeContacts && !halvik, settings.writeBindingResidues, settings.writeBindingState);
        switch (settings.contactCriterion) {
        case IC_MAXIMUM_DISTANCE:
            run.setInteractionCriterion(IC_MAXIMUM_DISTANCE, settings.threshold);
            break;
        case IC_PRISM:
            run.setInteractionCriterion(IC_PRISM, settings.threshold);
            break;
        case IC_MERIX: {
            tContactMap contactMapCopy = contactMap;
            run.setContactMap(contactMapCopy);
            run.setInteractionCriterion(IC_MERIX, settings.threshold);
            break;
        }
        default:
            run.setInteractionCriterion(IC_HALVIK, settings.deltaAsa);
            run.setAsaParameters(settings.rSolvent, settings.zSlice);
            break;
        }
        run.setTimeStamp(stamp);
        run.setComputeThreadCount(computeThreads);
        run.setStructureReadOptions(readOptions);
        run.setAppendSystemReasons(true);
        run.setStopFlag(&batchStopFlag());
        run.run();
        return run.inputOutcomes().front();
    }
};

// The checks of the structure tab's Run, in its order, then the parameter files.
std::unique_ptr<cBatchAnalysis> prepareStructure(
    const sBatchInvocation& invocation, const QString& timeStamp, QString& error)
{
    const sStructureSettings& settings = invocation.structure;
    if (invocation.inputFiles.isEmpty()) {
        error = QStringLiteral("No files loaded for analysis");
        return nullptr;
    }
    if (!settings.calcAsa && !settings.calcRasa && !settings.calcDpx && !settings.calcCx && !settings.calcHydro) {
        error = QStringLiteral("No attributes selected for analysis!");
        return nullptr;
    }
    if (!settings.analyzeUnbound && !settings.analyzeBound) {
        error = QStringLiteral("Please choose an analysis type!");
        return nullptr;
    }
    if (!settings.writeXml && !settings.writeTable) {
        error = QStringLiteral("Please choose an output file format (XML or Table)!");
        return nullptr;
    }
    if (!checkOutputDirectory(settings.outputDir,
            QStringLiteral("The output directory path is invalid! Please specify a valid directory"), error))
        return nullptr;

    auto batch = std::make_unique<cStructureBatch>();
    batch->settings = settings;
    batch->readOptions = invocation.readOptions;
    batch->stamp = timeStamp;
    batch->radiiPath = orBundled(settings.radiiFilename, "protor.radii");
    if (!readRadii(batch->radiiPath, batch->radii, error))
        return nullptr;

    if (settings.calcRasa) {
        batch->standardAsaPath = orBundled(settings.standardAsa, "standard.asa");
        std::ifstream input;
        if (!openParameterFile(batch->standardAsaPath, input, error)) {
            error += QStringLiteral("\nNot a valid standard asa file path!\n"
                                    "Please make sure that the path of the specified standard asa file is correct!");
            return nullptr;
        }
        if (const int line = getStandardAsa(input, batch->standardAsa); line != 0) {
            error = batch->standardAsaPath
                + QStringLiteral(": Standard ASA file not properly formatted!\nError in line: ")
                + QString::number(line);
            return nullptr;
        }
        if (const std::set<std::string> missing = checkForStandardPeptides(batch->standardAsa); !missing.empty()) {
            error = batch->standardAsaPath
                + QStringLiteral(
                    ": Did not find entries for all 20 standard amino acids in standard asa file! Missing: ")
                + missingNamesText(missing);
            return nullptr;
        }
    }
    if (settings.calcHydro) {
        batch->hydrophobicityPath = orBundled(settings.hydroFile, "kyte_doolittle.hpb");
        std::ifstream input;
        if (!openParameterFile(batch->hydrophobicityPath, input, error)) {
            error += QStringLiteral("\nNot a valid hydrophobicity file path!\n"
                                    "Please make sure that the path of the specified hydrophobicity file is correct!");
            return nullptr;
        }
        if (const int line = getHydrophobicity(input, batch->hydrophobicities); line != 0) {
            error = batch->hydrophobicityPath
                + QStringLiteral(": Hydrophobicity file not properly formatted!\nError in line: ")
                + QString::number(line);
            return nullptr;
        }
        if (const std::set<std::string> missing = checkForStandardPeptides(batch->hydrophobicities); !missing.empty()) {
            error = batch->hydrophobicityPath
                + QStringLiteral(": Did not find entries for all 20 standard amino acids in hydrophobicity file file! "
                                 "Missing: ")
                + missingNamesText(missing);
            return nullptr;
        }
    }
    return batch;
}

// The checks of the interaction tab's Run, in its order, then the parameter files.
std::unique_ptr<cBatchAnalysis> prepareInteraction(
    const sBatchInvocation& invocation, const QString& timeStamp, QString& error)
{
    const sInteractionSettings& settings = invocation.interaction;
    const bool halvik = settings.contactCriterion == IC_HALVIK;
    if (invocation.inputFiles.isEmpty()) {
        error = QStringLiteral("No files loaded for analysis!");
        return nullptr;
    }
    if (!settings.writeXml && !settings.writeTable) {
        error = QStringLiteral("Please choose an output file format (XML or Table)!");
        return nullptr;
    }
    if (!(settings.writeContacts && !halvik) && !settings.writeBindingResidues && !settings.writeBindingState) {
        error = QStringLiteral("Please choose an output file type (Contacts, Binding Residues or Binding State)!");
        return nullptr;
    }
    if (!checkOutputDirectory(settings.outputDir,
            QStringLiteral("The output directory path is invalid! Please specify a valid directory!"), error))
        return nullptr;

    auto batch = std::make_unique<cInteractionBatch>();
    batch->settings = settings;
    batch->readOptions = invocation.readOptions;
    batch->stamp = timeStamp;
    batch->radiiPath = orBundled(settings.radiiFilename, "protor.radii");
    if (!readRadii(batch->radiiPath, batch->radii, error))
        return nullptr;

    if (settings.contactCriterion == IC_MERIX) {
        // The window reads the table from the working directory; the bundled one stands in when
        // there is none there.
        QString contactPath = invocation.contactTable;
        if (contactPath.isEmpty()) {
            contactPath = QStringLiteral("aa_contacts.txt");
            if (!QFileInfo::exists(contactPath) && !bundledDataFile(contactPath).isEmpty())
                contactPath = bundledDataFile(contactPath);
        }
        std::ifstream input;
        if (!openParameterFile(contactPath, input, error))
            return nullptr;
        // A malformed table would silently leave every structure without contacts.
        if (const int line = createStringContactMap(input, batch->contactMap); line != 0) {
            error = contactPath + QStringLiteral(": Contact definition file not properly formatted!\nError in line: ")
                + QString::number(line);
            return nullptr;
        }
    }
    return batch;
}

} // namespace

std::unique_ptr<cBatchAnalysis> prepareBatchAnalysis(
    const sBatchInvocation& invocation, const QString& timeStamp, QString& error)
{
    if (invocation.command == eBatchCommand::structure)
        return prepareStructure(invocation, timeStamp, error);
    return prepareInteraction(invocation, timeStamp, error);
}
