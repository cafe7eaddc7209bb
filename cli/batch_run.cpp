// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_run.h"

#include "batch_signals.h"
#include "configured_run.h"
#include "crunqor_linux.h"
#include "data_location.h"
#include "run_vex_linux.h"

#include <QFileInfo>

namespace {

QString orBundled(const QString& path, const char* bundledName)
{
    return path.isEmpty() ? bundledDataFile(QString::fromLatin1(bundledName)) : path;
}

// Runs one file with the status lines collected, on the calling thread.
template <typename tRun, typename tConfigured>
bool analyseOne(const tConfigured& configured, const QString& timeStamp, const QString& path, unsigned computeThreads,
    std::vector<cStatusMessage>& lines)
{
    tRun run;
    QObject::connect(
        &run, &tRun::sendStatusMessage, &run, [&lines](cStatusMessage& message) { lines.push_back(message); },
        Qt::DirectConnection);
    configured.apply(run, QStringList { path });
    run.setTimeStamp(timeStamp);
    run.setComputeThreadCount(computeThreads);
    run.setAppendSystemReasons(true);
    run.setStopFlag(&batchStopFlag());
    run.run();
    return run.failedFileCount() == 0;
}

class cStructureBatch : public cBatchAnalysis {
public:
    sConfiguredStructureRun configured;
    QString timeStamp;

    bool analyse(const QString& path, unsigned computeThreads, std::vector<cStatusMessage>& lines) const override
    {
        return analyseOne<cRunQOR>(configured, timeStamp, path, computeThreads, lines);
    }
};

class cInteractionBatch : public cBatchAnalysis {
public:
    sConfiguredInteractionRun configured;
    QString timeStamp;

    bool analyse(const QString& path, unsigned computeThreads, std::vector<cStatusMessage>& lines) const override
    {
        return analyseOne<cRunVEX>(configured, timeStamp, path, computeThreads, lines);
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
        batch->timeStamp = timeStamp;
        problem = configureStructureRun(settings, invocation.inputFiles.size(), batch->configured);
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
        batch->timeStamp = timeStamp;
        problem = configureInteractionRun(settings, invocation.inputFiles.size(), contactPath, batch->configured);
        if (!problem)
            return batch;
    }
    error = problem->text();
    return nullptr;
}
