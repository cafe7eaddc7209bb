// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_run.h"

#include "batch_signals.h"
#include "configured_run.h"
#include "crunqor_linux.h"
#include "data_location.h"
#include "run_vex_linux.h"

#include <QFileInfo>

#include <utility>

namespace {

QString orBundled(const QString& path, const char* bundledName)
{
    return path.isEmpty() ? bundledDataFile(QString::fromLatin1(bundledName)) : path;
}

// Runs one file with the status lines collected, on the calling thread, into resultDirectory.
template <typename tRun, typename tConfigured>
sInputOutcome analyseOne(const tConfigured& configured, const QString& timeStamp, const QString& path,
    QString resultDirectory, unsigned computeThreads, const sStructureReadOptions& readOptions,
    std::vector<cStatusMessage>& lines, const std::function<void()>& computationDone)
{
    tRun run;
    QObject::connect(
        &run, &tRun::sendStatusMessage, &run, [&lines](cStatusMessage& message) { lines.push_back(message); },
        Qt::DirectConnection);
    configured.apply(run, QStringList { path });
    run.setOutputDirectoryName(resultDirectory);
    run.setTimeStamp(timeStamp);
    run.setComputeThreadCount(computeThreads);
    run.setStructureReadOptions(readOptions);
    run.setAppendSystemReasons(true);
    run.setStopFlag(&batchStopFlag());
    run.setComputationDoneHandler(computationDone);
    run.run();
    return run.inputOutcomes().front();
}

class cStructureBatch : public cBatchAnalysis {
public:
    sConfiguredStructureRun configured;
    QString stamp;

    QList<QStringList> resultSuffixes() const override
    {
        const sStructureSettings& settings = configured.settings;
        QList<QStringList> suffixes;
        for (const auto& [wanted, mode] :
            { std::pair { settings.analyzeBound, "_bound" }, std::pair { settings.analyzeUnbound, "_unbound" } }) {
            if (!wanted)
                continue;
            const QString stem = QLatin1String(mode);
            if (settings.writeXml)
                suffixes << QStringList { stem + QStringLiteral(".xml") };
            if (settings.writeTable)
                suffixes << QStringList { stem + QStringLiteral(".tbl") };
            if (settings.writeCsv)
                suffixes << QStringList { stem + QStringLiteral(".csv") };
            if (settings.writeStructure)
                suffixes << QStringList { stem + QStringLiteral(".pdb"), stem + QStringLiteral(".cif") };
        }
        return suffixes;
    }
    QString outputDirectory() const override { return configured.settings.outputDir; }
    QString timeStamp() const override { return stamp; }

    sInputOutcome analyse(const QString& path, const QString& resultDirectory, unsigned computeThreads,
        std::vector<cStatusMessage>& lines, const std::function<void()>& computationDone) const override
    {
        return analyseOne<cRunQOR>(
            configured, stamp, path, resultDirectory, computeThreads, readOptions, lines, computationDone);
    }
};

class cInteractionBatch : public cBatchAnalysis {
public:
    sConfiguredInteractionRun configured;
    QString stamp;

    QList<QStringList> resultSuffixes() const override
    {
        const sInteractionSettings& settings = configured.settings;
        const bool asaChange = settings.contactCriterion == criterionAsaChange;
        QList<QStringList> suffixes;
        // Every XML document first, then every table, then every CSV table, as the run writes them.
        for (const auto& [wanted, format] : { std::pair { settings.writeXml, ".xml" },
                 std::pair { settings.writeTable, ".tbl" }, std::pair { settings.writeCsv, ".csv" } }) {
            if (!wanted)
                continue;
            if (settings.writeContacts && !asaChange)
                suffixes << QStringList { QStringLiteral("_contacts") + QLatin1String(format) };
            if (settings.writeBindingResidues)
                suffixes << QStringList { QStringLiteral("_binding_residues") + QLatin1String(format) };
            if (settings.writeBindingState)
                suffixes << QStringList { QStringLiteral("_binding_status") + QLatin1String(format) };
        }
        return suffixes;
    }
    QString outputDirectory() const override { return configured.settings.outputDir; }
    QString timeStamp() const override { return stamp; }

    sInputOutcome analyse(const QString& path, const QString& resultDirectory, unsigned computeThreads,
        std::vector<cStatusMessage>& lines, const std::function<void()>& computationDone) const override
    {
        return analyseOne<cRunVEX>(
            configured, stamp, path, resultDirectory, computeThreads, readOptions, lines, computationDone);
    }
};

} // namespace

std::unique_ptr<cBatchAnalysis> prepareBatchAnalysis(
    const sBatchInvocation& invocation, const QString& timeStamp, QString& error)
{
    // An empty parameter-file path means the bundled file of that kind.
    std::optional<sRunProblem> problem;
    if (invocation.command == eBatchCommand::structure) {
        sStructureSettings settings = invocation.structure;
        settings.radiiFilename = orBundled(settings.radiiFilename, "protor.radii");
        settings.standardAsa = orBundled(settings.standardAsa, "standard.asa");
        settings.hydroFile = orBundled(settings.hydroFile, "kyte_doolittle.hpb");
        auto batch = std::make_unique<cStructureBatch>();
        batch->stamp = timeStamp;
        batch->readOptions = invocation.readOptions;
        problem = configureStructureRun(settings, invocation.wholeInputCount, batch->configured);
        if (!problem)
            return batch;
    } else {
        sInteractionSettings settings = invocation.interaction;
        settings.radiiFilename = orBundled(settings.radiiFilename, "protor.radii");
        // The window reads the table from the working directory; the bundled one stands in when
        // there is none there.
        QString contactPath = invocation.contactTable;
        if (contactPath.isEmpty()) {
            contactPath = QStringLiteral("aa_contacts.txt");
            if (!QFileInfo::exists(contactPath) && !bundledDataFile(contactPath).isEmpty())
                contactPath = bundledDataFile(contactPath);
        }
        auto batch = std::make_unique<cInteractionBatch>();
        batch->stamp = timeStamp;
        batch->readOptions = invocation.readOptions;
        problem = configureInteractionRun(settings, invocation.wholeInputCount, contactPath, batch->configured);
        if (!problem)
            return batch;
    }
    error = problem->text();
    return nullptr;
}
