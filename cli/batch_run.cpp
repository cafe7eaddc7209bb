// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_run.h"

#include "batch_signals.h"
#include "configured_run.h"
#include "crunqor_linux.h"
#include "data_location.h"
#include "result_plan.h"
#include "run_vex_linux.h"

#include <QFileInfo>

#include <memory>
#include <utility>

namespace {

// Turns the parsed settings of one command into a cBatchAnalysis that can be applied to single
// files. prepareBatchAnalysis fills in empty parameter-file paths, has the settings configured and
// keeps the outcome behind a shared pointer to const. Each analyse call then builds its own run
// object through analyseOne and hands it that same configuration. Calls on one batch therefore
// share the configuration and the stop flag, while the run object and the status lines belong to a
// single call. The structure and interaction classes differ in run type, configuration type and
// result plan.
QString orBundled(const QString& path, const char* bundledName)
{
    return path.isEmpty() ? bundledDataFile(QString::fromLatin1(bundledName)) : path;
}

// Runs one file with the status lines collected, on the calling thread, into resultDirectory.
template <typename tRun, typename tConfigured>
sInputOutcome analyseOne(const std::shared_ptr<const tConfigured>& configured, const QString& timeStamp,
    const QString& path, QString resultDirectory, unsigned computeThreads, const sStructureReadOptions& readOptions,
    std::vector<cStatusMessage>& lines, const std::function<void()>& computationDone)
{
    tRun run;
    // A direct connection runs the lambda inside the emit, so the message can be taken by
    // reference and no event loop is needed to deliver it. With run as sender and context, the
    // connection ends with run and cannot outlive the captured lines.
    QObject::connect(
        &run, &tRun::sendStatusMessage, &run, [&lines](cStatusMessage& message) { lines.push_back(message); },
        Qt::DirectConnection);
    run.setConfiguration(configured);
    run.setInputFiles({ path });
    run.setOutputDirectoryName(resultDirectory);
    run.setTimeStamp(timeStamp);
    run.setComputeThreadCount(computeThreads);
    run.setStructureReadOptions(readOptions);
    run.setAppendSystemReasons(true);
    run.setStopFlag(&batchStopFlag());
    run.setComputationDoneHandler(computationDone);
    run.run();
    // One path went in, so the first outcome is this file's. front() needs the run to have
    // recorded an outcome by now, whether or not the analysis succeeded.
    return run.inputOutcomes().front();
}

// The names a result file can have, one list per planned file; any one of them counts as written.
QList<QStringList> plannedSuffixes(const std::vector<sPlannedResult>& plan)
{
    QList<QStringList> suffixes;
    for (const sPlannedResult& file : plan)
        suffixes << file.possibleSuffixes();
    return suffixes;
}

class cStructureBatch : public cBatchAnalysis {
public:
    // Null until prepareBatchAnalysis sets it, which it does before handing the batch out; the
    // methods below dereference it without a check.
    std::shared_ptr<const sConfiguredStructureRun> configured;
    // The one stamp serves both analyse and timeStamp(), so names built from timeStamp() carry the
    // stamp the run was given.
    QString stamp;

    QList<QStringList> resultSuffixes() const override
    {
        // The plan comes from the configured settings, the same object the runs receive, so the
        // expected names follow what is really run.
        return plannedSuffixes(structureResultPlan(configured->settings));
    }
    QString outputDirectory() const override { return configured->settings.outputDir; }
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
    std::shared_ptr<const sConfiguredInteractionRun> configured;
    QString stamp;

    QList<QStringList> resultSuffixes() const override
    {
        return plannedSuffixes(interactionResultPlan(configured->settings));
    }
    QString outputDirectory() const override { return configured->settings.outputDir; }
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
        // A copy, because the invocation is const and the empty paths are replaced here before the
        // settings are checked.
        sStructureSettings settings = invocation.structure;
        settings.radiiFilename = orBundled(settings.radiiFilename, "protor.radii");
        settings.standardAsa = orBundled(settings.standardAsa, "standard.asa");
        settings.hydroFile = orBundled(settings.hydroFile, "kyte_doolittle.hpb");
        auto batch = std::make_unique<cStructureBatch>();
        batch->stamp = timeStamp;
        batch->readOptions = invocation.readOptions;
        sConfiguredStructureRun configured;
        problem = configureStructureRun(settings, invocation.wholeInputCount, configured);
        if (!problem) {
            // The configuration becomes const only now, after it is filled; from here on calls on
            // several threads only read it.
            batch->configured = std::make_shared<const sConfiguredStructureRun>(std::move(configured));
            return batch;
        }
    } else {
        sInteractionSettings settings = invocation.interaction;
        settings.radiiFilename = orBundled(settings.radiiFilename, "protor.radii");
        // The window reads the table from the working directory; the bundled one stands in when
        // there is none there.
        QString contactPath = invocation.contactTable;
        if (contactPath.isEmpty()) {
            contactPath = QStringLiteral("aa_contacts.txt");
            // With no table in either place the bare name stays, so configureInteractionRun
            // receives aa_contacts.txt and not an empty path.
            if (!QFileInfo::exists(contactPath) && !bundledDataFile(contactPath).isEmpty())
                contactPath = bundledDataFile(contactPath);
        }
        auto batch = std::make_unique<cInteractionBatch>();
        batch->stamp = timeStamp;
        batch->readOptions = invocation.readOptions;
        sConfiguredInteractionRun configured;
        problem = configureInteractionRun(settings, invocation.wholeInputCount, contactPath, configured);
        if (!problem) {
            batch->configured = std::make_shared<const sConfiguredInteractionRun>(std::move(configured));
            return batch;
        }
    }
    // The window's text, and the options that settle it on this command line.
    error = problem->text();
    // A text T with options O becomes "T (O)"; without options the text stands alone.
    if (!problem->options.isEmpty())
        error += QStringLiteral(" (") + problem->options + QLatin1Char(')');
    return nullptr;
}
