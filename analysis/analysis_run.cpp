// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis_run.h"

#include "atomic_file.h"
#include "run_common.h"

#include <QElapsedTimer>

#include <functional>
#include <future>
#include <vector>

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

void cAnalysisRun::setRadii(tRadiiTable& table) { radii = table; }

void cAnalysisRun::setRadiiFilename(std::string filename) { radiiFilename = std::move(filename); }

void cAnalysisRun::setTimeStamp(const QString& stamp) { fixedTimeStamp = stamp; }

void cAnalysisRun::setComputeThreadCount(unsigned threads) { computeThreadCount = threads; }

void cAnalysisRun::setStructureReadOptions(const sStructureReadOptions& options) { readOptions = options; }

void cAnalysisRun::setStopFlag(const std::atomic<bool>* flag) { stopFlag = flag; }

void cAnalysisRun::setAppendSystemReasons(bool append) { appendSystemReasons = append; }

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

void cAnalysisRun::sendStatus(const QColor& colour, const QString& text)
{
    cStatusMessage message(colour, text);
    const std::lock_guard lock(statusMutex);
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

bool cAnalysisRun::writeStageFiles(const sAnalysisStage& stage, std::vector<sCommittingFile>& committing)
{
    // The files of a stage only read the structure: they are written side by side. Each is
    // committed (flushed to the disk and renamed) on its own thread while the next stage
    // computes; this waits only until every byte has been handed to its file.
    std::vector<std::future<bool>> filled;
    for (const sResultFile& result : stage.resultFiles) {
        std::promise<bool> complete;
        filled.push_back(complete.get_future());
        committing.push_back({ result.fileName,
            std::async(std::launch::async, [this, &result, complete = std::move(complete)]() mutable {
                sCommitted committed;
                cAtomicFile file;
                if (!file.open(toLocal8BitPath(result.fileName))) {
                    complete.set_value(true);
                    committed.outcome = eResultFileOutcome::notCreated;
                    committed.reason = QString::fromStdString(file.errorText());
                    return committed;
                }
                try {
                    result.write(file.stream());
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

void cAnalysisRun::settleCommittedFiles(std::vector<sCommittingFile>& committing, sInputOutcome& outcome)
{
    // Reported in the order the files were planned, whichever finished first.
    for (sCommittingFile& file : committing) {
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
    committing.clear();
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

    sInputRead read = readInput(
        path, radii, [&] { sendStatus(Qt::black, analysingPrefix + path + QStringLiteral("...")); }, readOptions);
    if (read.models.empty()) {
        if (appendSystemReasons && !read.reason.isEmpty())
            read.error += QStringLiteral(": ") + read.reason;
        sendStatus(Qt::red, read.error);
        outcome.reason = read.error;
        return settle(eInputStatus::failed);
    }
    for (const auto& model : read.models)
        outcome.atomCount += model->atoms.size();
    if (!read.radiiNotFound.empty())
        sendStatus(Qt::yellow, missingRadiiText(read.radiiNotFound));

    const sInputSource source { path, read.format };
    // The files of the previous stage, still being committed. Their red lines come before any
    // line of the next stage's files, as if each stage had been written to the end in turn.
    std::vector<sCommittingFile> committing;
    for (std::size_t modelIndex = 0; modelIndex < read.models.size(); ++modelIndex) {
        cPdbPeptide& structure = *read.models[modelIndex];
        const QString resultStem = resultFileName(outputDirectoryName, path, timeStamp, QString())
            + modelResultSuffix(readOptions, modelIndex);
        for (sAnalysisStage& stage : plan(structure, source, resultStem)) {
            if (stage.compute)
                stage.compute(structure, options);
            settleCommittedFiles(committing, outcome);
            // Stopped inside the computation: its values are incomplete, so nothing is written.
            if (stopRequested() || !writeStageFiles(stage, committing)) {
                settleCommittedFiles(committing, outcome);
                return settle(eInputStatus::stopped);
            }
        }
        // Each model's atoms are released once its results are written.
        read.models[modelIndex].reset();
    }
    settleCommittedFiles(committing, outcome);
    if (!outcome.reason.isEmpty())
        return settle(eInputStatus::failed);
    sendStatus(Qt::black, analyzedPrefix + path + QStringLiteral(" analyzed"));
    return settle(eInputStatus::ok);
}
