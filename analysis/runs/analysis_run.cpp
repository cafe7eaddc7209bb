// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis_run.h"

#include "atomic_file.h"
#include "path_bytes.h"
#include "result_plan.h"
#include "status_texts.h"
#include "stop_polling_output.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Threads that run one task each as soon as it is handed over, then wait for the next: the
// result files of many inputs are written and committed on them, without a thread created and
// torn down for every file (which takes the process's memory-map lock that every other
// thread's page faults take too).
class cTaskThreads {
public:
    static cTaskThreads& shared()
    {
        // Never destroyed: idle threads may still wait on it while the process exits.
        static cTaskThreads* threads = new cTaskThreads;
        return *threads;
    }

    // Runs the task at once on an idle thread, or on a new one when none is idle.
    void start(std::function<void()> task)
    {
        const std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
        if (tasks.size() <= idleThreads) {
            wake.notify_one();
            return;
        }
        try {
            std::thread([this] { serve(); }).detach();
        } catch (...) {
            // No thread for it (as std::async would throw): the task is not run.
            tasks.pop_back();
            throw;
        }
    }

private:
    // An idle thread ends after this long without work.
    static constexpr std::chrono::seconds idleLifetime { 10 };

    void serve()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idleThreads;
            const bool woken = wake.wait_for(lock, idleLifetime, [this] { return !tasks.empty(); });
            --idleThreads;
            if (!woken)
                return;
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::size_t idleThreads = 0;
};

// Runs work on a thread of cTaskThreads; the future holds its result or its exception.
template <typename tWork> auto startTask(tWork&& work)
{
    using tResult = std::invoke_result_t<tWork&>;
    auto task = std::make_shared<std::packaged_task<tResult()>>(std::forward<tWork>(work));
    std::future<tResult> result = task->get_future();
    cTaskThreads::shared().start([task] { (*task)(); });
    return result;
}

} // namespace

cAnalysisRun::cAnalysisRun(QObject* parent, QString analysingPrefix, QString analyzedPrefix)
    : QThread(parent)
    , analysingPrefix(std::move(analysingPrefix))
    , analyzedPrefix(std::move(analyzedPrefix))
{
}

void cAnalysisRun::stopAndWait()
{
    requestInterruption();
    wait();
}

void cAnalysisRun::setOutputDirectoryName(QString& directory) { outputDirectoryName = directory; }

void cAnalysisRun::setTimeStamp(const QString& stamp) { fixedTimeStamp = stamp; }

void cAnalysisRun::setComputeThreadCount(unsigned threads) { computeThreadCount = threads; }

void cAnalysisRun::setStructureReadOptions(const sStructureReadOptions& options) { readOptions = options; }

void cAnalysisRun::setStopFlag(const std::atomic<bool>* flag) { stopFlag = flag; }

void cAnalysisRun::setAppendSystemReasons(bool append) { appendSystemReasons = append; }

void cAnalysisRun::setComputationDoneHandler(std::function<void()> handler) { computationDone = std::move(handler); }

bool cAnalysisRun::stopRequested() const
{
    return isInterruptionRequested() || (stopFlag && stopFlag->load(std::memory_order_relaxed));
}

unsigned cAnalysisRun::computeThreads() const
{
    sComputeOptions options;
    options.threadCount = computeThreadCount;
    return effectiveThreadCount(options);
}

int cAnalysisRun::failedFileCount() const { return failedFiles; }

const std::vector<sInputOutcome>& cAnalysisRun::inputOutcomes() const { return outcomes; }

void cAnalysisRun::sendStatus(Qt::GlobalColor colour, const QString& text)
{
    cStatusMessage message(colour, text);
    const std::lock_guard lock(statusMutex);
    if (heldLines) {
        heldLines->push_back(std::move(message));
        return;
    }
    emit sendStatusMessage(message);
}

void cAnalysisRun::finishInput(sInputOutcome& outcome)
{
    if (outcome.status != eInputStatus::ok)
        ++failedFiles;
    outcomes.push_back(outcome);
    emit inputFinished(outcomes.back());
}

void cAnalysisRun::run()
{
    failedFiles = 0;
    outcomes.clear();
    if (filesForAnalysis.isEmpty())
        return;
    const QString timeStamp = fixedTimeStamp.isEmpty() ? currentTimeStamp() : fixedTimeStamp;
    // Settled once for the whole run; the field keeps the separator for the next run.
    ensureTrailingSeparator(outputDirectoryName);
    sComputeOptions options;
    options.threadCount = computeThreadCount;
    options.cancelRequested = [this] { return stopRequested(); };

    const int fileCount = static_cast<int>(filesForAnalysis.size());
    // Two inputs of one base name would write the same files, the later one over the earlier,
    // or both at once under several threads: the run refuses before any work.
    if (const QString shared = sharedResultNamesText(filesForAnalysis); !shared.isEmpty()) {
        sendStatus(Qt::red, shared);
        for (const QString& path : std::as_const(filesForAnalysis)) {
            sInputOutcome outcome { path, eInputStatus::failed, shared };
            finishInput(outcome);
        }
        emit progressChanged(0, fileCount, QString());
        return;
    }
    int filesDone = 0;
    for (const QString& path : std::as_const(filesForAnalysis)) {
        if (stopRequested()) {
            // Not reached: counted as failed, since it has no results.
            sInputOutcome outcome { path, eInputStatus::stopped, QStringLiteral("The run was stopped") };
            finishInput(outcome);
            continue;
        }
        emit progressChanged(filesDone, fileCount, path);
        sInputOutcome outcome = analyseInput(path, timeStamp, options);
        finishInput(outcome);
        if (outcome.status != eInputStatus::stopped)
            ++filesDone;
    }
    emit progressChanged(filesDone, fileCount, QString());
}

bool cAnalysisRun::writeStageFiles(const sAnalysisStage& stage, sCommittingStage& committing, bool holdLines)
{
    // The files of a stage only read the structure: they are written side by side. Each is
    // committed (flushed to the disk and renamed) on its own thread while the next stage
    // computes and writes; this waits only until every byte has been handed to its file.
    if (holdLines) {
        const std::lock_guard lock(statusMutex);
        heldLines = &committing.heldLines;
    }
    struct sHoldEnd {
        cAnalysisRun& run;
        ~sHoldEnd()
        {
            const std::lock_guard lock(run.statusMutex);
            run.heldLines = nullptr;
        }
    } holdEnd { *this };
    std::vector<std::future<bool>> filled;
    for (const sResultFile& result : stage.resultFiles) {
        std::promise<bool> complete;
        filled.push_back(complete.get_future());
        committing.files.push_back(
            { result.fileName, startTask([this, &result, complete = std::move(complete)]() mutable {
                 sCommitted committed;
                 cAtomicFile file;
                 if (!file.open(toLocal8BitPath(result.fileName))) {
                     complete.set_value(true);
                     committed.outcome = eResultFileOutcome::notCreated;
                     committed.reason = QString::fromStdString(file.errorText());
                     return committed;
                 }
                 try {
                     // A stop request ends the document's writing within a few dozen kilobytes.
                     cStopPollingOutput output(file.stream(), [this] { return stopRequested(); });
                     result.write(output.stream());
                     output.finish();
                 } catch (const sDocumentStopped&) {
                     file.abandon();
                     complete.set_value(false);
                     committed.outcome = eResultFileOutcome::interrupted;
                     return committed;
                 } catch (...) {
                     file.abandon();
                     complete.set_exception(std::current_exception());
                     throw;
                 }
                 // From here on the file no longer reads the structure.
                 const bool whole = !stopRequested();
                 complete.set_value(whole);
                 if (!whole) {
                     file.abandon();
                     committed.outcome = eResultFileOutcome::interrupted;
                 } else if (!file.commit()) {
                     committed.outcome = eResultFileOutcome::notCreated;
                     committed.reason = QString::fromStdString(file.errorText());
                 }
                 return committed;
             }) });
    }
    // Every file is done with the structure before an exception of one leaves the stage.
    for (std::future<bool>& complete : filled)
        complete.wait();
    bool whole = true;
    for (std::future<bool>& complete : filled)
        whole = complete.get() && whole;
    return whole;
}

bool cAnalysisRun::sCommittingStage::committed() const
{
    return std::all_of(files.begin(), files.end(), [](const sCommittingFile& file) {
        return file.committed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

void cAnalysisRun::sCommittingStage::wait() const
{
    for (const sCommittingFile& file : files)
        file.committed.wait();
}

void cAnalysisRun::settleStage(sCommittingStage& stage, sInputOutcome& outcome)
{
    {
        const std::lock_guard lock(statusMutex);
        for (cStatusMessage& line : stage.heldLines)
            emit sendStatusMessage(line);
    }
    stage.heldLines.clear();
    // Reported in the order the files were planned, whichever finished first.
    for (sCommittingFile& file : stage.files) {
        const sCommitted committed = file.committed.get();
        if (committed.outcome != eResultFileOutcome::notCreated)
            continue;
        QString text = couldNotCreateText(file.fileName);
        if (appendSystemReasons && !committed.reason.isEmpty())
            text += QStringLiteral(": ") + committed.reason;
        sendStatus(Qt::red, text);
        if (outcome.reason.isEmpty())
            outcome.reason = text;
    }
    stage.files.clear();
}

void cAnalysisRun::settleStages(std::vector<sCommittingStage>& stages, sInputOutcome& outcome)
{
    for (sCommittingStage& stage : stages)
        settleStage(stage, outcome);
    stages.clear();
}

sInputOutcome cAnalysisRun::analyseInput(const QString& path, const QString& timeStamp, const sComputeOptions& options)
{
    QElapsedTimer timer;
    timer.start();
    sInputOutcome outcome;
    outcome.path = path;
    auto settle = [&](eInputStatus status) {
        outcome.status = status;
        if (status == eInputStatus::stopped)
            outcome.reason = QStringLiteral("The run was stopped");
        outcome.seconds = static_cast<double>(timer.nsecsElapsed()) * 1e-9;
        return outcome;
    };

    sStructureReadOptions reading = readOptions;
    reading.compute = options;
    reading.compute.progressed = [this, &path](double share) { emit readingProgressed(path, share); };
    sStructureModels read = readInput(
        path, radiiTable(), [&] { sendStatus(Qt::black, analysingPrefix + path + QStringLiteral("...")); }, reading);
    if (read.models.empty() && stopRequested())
        return settle(eInputStatus::stopped);
    if (read.models.empty()) {
        if (appendSystemReasons && !read.reason.isEmpty())
            read.error += QStringLiteral(": ") + read.reason;
        sendStatus(Qt::red, read.error);
        outcome.reason = read.error;
        return settle(eInputStatus::failed);
    }
    for (const auto& model : read.models)
        outcome.atomCount += model->atoms.size();
    for (const QString& warning : read.warnings)
        sendStatus(Qt::yellow, warning);
    if (!read.radiiNotFound.empty())
        sendStatus(Qt::yellow, missingRadiiText(read.radiiNotFound));

    const sInputSource source { path, read.format };
    // The stages whose files are still being committed, oldest first: one computes and writes
    // while the files of the stage before reach the disk.
    std::vector<sCommittingStage> committing;
    try {
        for (std::size_t modelIndex = 0; modelIndex < read.models.size(); ++modelIndex) {
            cPdbPeptide& structure = *read.models[modelIndex];
            const QString resultStem = resultFileName(outputDirectoryName, path, timeStamp, QString())
                + modelResultSuffix(readOptions, modelIndex);
            for (sAnalysisStage& stage : plan(structure, source, resultStem)) {
                if (stage.compute)
                    stage.compute(structure, options);
                // At most one earlier stage stays unsettled while this one writes.
                while (committing.size() > 1 || (!committing.empty() && committing.front().committed())) {
                    settleStage(committing.front(), outcome);
                    committing.erase(committing.begin());
                }
                // Stopped inside the computation: its values are incomplete, so nothing is written.
                if (stopRequested()) {
                    settleStages(committing, outcome);
                    return settle(eInputStatus::stopped);
                }
                if (const QString refused = stage.refusal ? stage.refusal() : QString(); !refused.isEmpty()) {
                    settleStages(committing, outcome);
                    sendStatus(Qt::red, refused);
                    if (outcome.reason.isEmpty())
                        outcome.reason = refused;
                    return settle(eInputStatus::failed);
                }
                committing.emplace_back();
                if (!writeStageFiles(stage, committing.back(), committing.size() > 1)) {
                    settleStages(committing, outcome);
                    return settle(eInputStatus::stopped);
                }
            }
            // Each model's atoms are released once its results are written.
            read.models[modelIndex].reset();
        }
    } catch (...) {
        // No file is left being written once the exception leaves the input.
        for (const sCommittingStage& stage : committing)
            stage.wait();
        throw;
    }
    if (computationDone)
        computationDone();
    settleStages(committing, outcome);
    if (!outcome.reason.isEmpty())
        return settle(eInputStatus::failed);
    sendStatus(Qt::black, analyzedPrefix + path + QStringLiteral(" analyzed"));
    return settle(eInputStatus::ok);
}
