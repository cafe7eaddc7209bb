// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis_run.h"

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

int cAnalysisRun::failedFileCount() const { return failedFiles; }

const std::vector<sInputOutcome>& cAnalysisRun::inputOutcomes() const { return outcomes; }

void cAnalysisRun::sendStatus(const QColor& colour, const QString& text)
{
    cStatusMessage message(colour, text);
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

bool cAnalysisRun::writeStageFiles(const sAnalysisStage& stage, sInputOutcome& outcome)
{
    // The files of a stage only read the structure: they are written side by side, and settled
    // in their order.
    struct sWritten {
        eResultFileOutcome outcome = eResultFileOutcome::written;
        QString reason;
    };
    auto writeOne = [this](const sResultFile& result) {
        sWritten written;
        written.outcome = writeResultFile(
            result.fileName,
            [&](std::ostream& output) {
                result.write(output);
                return !stopRequested();
            },
            &written.reason);
        return written;
    };
    std::vector<std::future<sWritten>> pending;
    for (std::size_t f = 1; f < stage.resultFiles.size(); ++f)
        pending.push_back(std::async(std::launch::async, writeOne, std::cref(stage.resultFiles[f])));
    std::vector<sWritten> results;
    if (!stage.resultFiles.empty())
        results.push_back(writeOne(stage.resultFiles.front()));
    for (std::future<sWritten>& written : pending)
        results.push_back(written.get());

    for (std::size_t f = 0; f < results.size(); ++f) {
        if (results[f].outcome == eResultFileOutcome::interrupted)
            return false;
        if (results[f].outcome == eResultFileOutcome::notCreated) {
            QString text = couldNotCreateText(stage.resultFiles[f].fileName);
            if (appendSystemReasons && !results[f].reason.isEmpty())
                text += QStringLiteral(": ") + results[f].reason;
            sendStatus(Qt::red, text);
            if (outcome.reason.isEmpty())
                outcome.reason = text;
        }
    }
    return true;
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
    for (std::size_t modelIndex = 0; modelIndex < read.models.size(); ++modelIndex) {
        cPdbPeptide& structure = *read.models[modelIndex];
        const QString resultStem = resultFileName(outputDirectoryName, path, timeStamp, QString())
            + modelResultSuffix(readOptions, modelIndex);
        for (sAnalysisStage& stage : plan(structure, source, resultStem)) {
            if (stage.compute)
                stage.compute(structure, options);
            // Stopped inside the computation: its values are incomplete, so nothing is written.
            if (stopRequested() || !writeStageFiles(stage, outcome))
                return settle(eInputStatus::stopped);
        }
        // Each model's atoms are released once its results are written.
        read.models[modelIndex].reset();
    }
    if (!outcome.reason.isEmpty())
        return settle(eInputStatus::failed);
    sendStatus(Qt::black, analyzedPrefix + path + QStringLiteral(" analyzed"));
    return settle(eInputStatus::ok);
}
