// SPDX-License-Identifier: GPL-3.0-or-later
// The per-file loop that the structure and the interaction runs share: it opens and reads each
// input, reports progress and failures, stops when asked, and writes the result files that the
// run plans for the structure it was given.
#pragma once

#include "addition.h"
#include "compute_options.h"
#include "pdb_peptide.h"
#include "result_file.h"
#include "status_message.h"
#include "structure_format.h"
#include "structure_input.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstddef>
#include <functional>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// How one input of a run ended.
enum class eInputStatus {
    ok, // read, analysed, and every result file written
    failed, // not opened, not read, or a result file not written
    stopped, // the run was asked to stop before this input was done
};

struct sInputOutcome {
    QString path; // the entry of the input list, unchanged
    eInputStatus status = eInputStatus::ok;
    QString reason; // the first red line of this input; empty when it is ok
    std::size_t atomCount = 0; // atoms read; 0 when the file was not read
    double seconds = 0; // wall-clock time from opening to the last result file
};

Q_DECLARE_METATYPE(sInputOutcome)

// Where a structure came from: the entry of the input list, unchanged, and the format the
// reader found in it.
struct sInputSource {
    QString path;
    eStructureFormat format = eStructureFormat::pdb;
};

// One result file of an input: its full name and the function that writes the whole document
// into the open file. The loop creates the file, and removes it again unless it was written
// completely.
struct sResultFile {
    QString fileName;
    std::function<void(std::ostream&)> write;
};

// A computation on the structure followed by the result files that show its values. The files
// of one stage are written before the next stage computes (the unbound mode overwrites the
// values of the bound one).
struct sAnalysisStage {
    std::function<void(cPdbPeptide&, const sComputeOptions&)> compute;
    std::vector<sResultFile> resultFiles;
    // Asked after compute: a text fails the input with that red line, and the stage writes
    // nothing (a structure that the settings do not fit). Null, or an empty text: none.
    std::function<QString()> refusal;
};

class cAnalysisRun : public QThread {
    Q_OBJECT

public:
    // The entries of the input list, each a path or a path with ".gz".
    void setInputFiles(const QStringList& files) { filesForAnalysis = files; }
    void setOutputDirectoryName(QString& directory);

    // Beyond the window's settings: a fixed time stamp ("yyyyMMddhhmm"; empty takes the local
    // time at the start of each run) and the threads of the per-atom computations (0: all).
    void setTimeStamp(const QString& stamp);
    void setComputeThreadCount(unsigned threads);
    // Which models of each input are analysed (the first by default).
    void setStructureReadOptions(const sStructureReadOptions& options);
    // A stop seen besides the thread's own interruption (the batch tool's signals): a run called
    // directly on the calling thread cannot be interrupted through QThread. Null: none.
    void setStopFlag(const std::atomic<bool>* flag);
    // Appends the operating system's reason to the red lines of files that could not be opened
    // or created ("...: No space left on device"); the window keeps the bare texts.
    void setAppendSystemReasons(bool append);
    // Called once for each input that reaches its last result file, when every file has been
    // formatted and only their flushing to the disk remains (null: never). A caller that runs
    // several inputs at once lets the next one compute while this one waits for the disk.
    void setComputationDoneHandler(std::function<void()> handler);
    // Files of the last run that were not analysed and written completely, those a stop left
    // unread included.
    int failedFileCount() const;
    // One outcome per entry of the last run's input list, in its order.
    const std::vector<sInputOutcome>& inputOutcomes() const;

    // Also callable directly on the calling thread, with the status signal connected directly.
    void run() override;

signals:
    void sendStatusMessage(cStatusMessage& message);
    // filesDone of filesTotal are complete; currentPath is being analysed (empty at the end).
    void progressChanged(int filesDone, int filesTotal, QString currentPath);
    // The share (0 to 1) of the input at path read so far, sent while a large file is read.
    void readingProgressed(QString path, double share);
    // Sent once per input as soon as it is done, failed or stopped (from the run's thread).
    void inputFinished(const sInputOutcome& outcome);

protected:
    // The status lines that open and close the analysis of one input: analysingPrefix + path
    // + "..." and analyzedPrefix + path + " analyzed".
    cAnalysisRun(QObject* parent, QString analysingPrefix, QString analyzedPrefix);
    // For the destructors of the runs: a run still going is asked to stop and waited for. It
    // returns within a few thousand atoms; destroying a running thread would abort the program.
    void stopAndWait();
    // Safe from any thread: a result file filled on a thread of its own reports its failure
    // here, and a receiver connected directly sees one line at a time.
    void sendStatus(Qt::GlobalColor colour, const QString& text);
    bool stopRequested() const;
    // The threads the per-atom computations of one input may use (at least 1); the writers of
    // large documents format on as many.
    unsigned computeThreads() const;

    // The stages for one structure that was read from source; resultStem is the output
    // directory, the input's base name, "_" and the time stamp, to which each result file adds
    // its suffix.
    virtual std::vector<sAnalysisStage> plan(
        cPdbPeptide& structure, const sInputSource& source, const QString& resultStem)
        = 0;

    // The radii the inputs are read with.
    virtual const tRadiiTable& radiiTable() const = 0;

    QStringList filesForAnalysis;
    QString outputDirectoryName;

private:
    sInputOutcome analyseInput(const QString& path, const QString& timeStamp, const sComputeOptions& options);
    void finishInput(sInputOutcome& outcome);
    // How the writing of one result file ended, and the operating system's reason of a failure.
    struct sCommitted {
        eResultFileOutcome outcome = eResultFileOutcome::written;
        QString reason;
    };
    struct sCommittingFile {
        QString fileName;
        std::future<sCommitted> committed;
    };
    // The result files of one stage being committed, and the status lines that writing them
    // sent while the files of the stage before were still being committed: those lines wait,
    // so that every line of a stage's files comes after the red lines of the stage before.
    struct sCommittingStage {
        std::vector<cStatusMessage> heldLines;
        std::vector<sCommittingFile> files;
        // Whether every file's commit has ended, without waiting.
        bool committed() const;
        // Waits until every file's commit has ended, whatever its outcome.
        void wait() const;
    };
    // Writes the result files of a stage and returns once all their bytes are written; each file
    // is then committed on, and appended to committing. With holdLines, the status lines sent
    // meanwhile go to committing's held lines. False when the run was stopped while they were
    // written.
    bool writeStageFiles(const sAnalysisStage& stage, sCommittingStage& committing, bool holdLines);
    // Sends the stage's held lines, waits for its files, and reports those that could not be
    // created, in the order they were planned.
    void settleStage(sCommittingStage& stage, sInputOutcome& outcome);
    // Settles every stage of the list, oldest first, and empties it.
    void settleStages(std::vector<sCommittingStage>& stages, sInputOutcome& outcome);

    QString analysingPrefix;
    QString analyzedPrefix;
    QString fixedTimeStamp;
    unsigned computeThreadCount = 0;
    sStructureReadOptions readOptions;
    const std::atomic<bool>* stopFlag = nullptr;
    bool appendSystemReasons = false;
    std::function<void()> computationDone;
    int failedFiles = 0;
    std::vector<sInputOutcome> outcomes;
    std::mutex statusMutex;
    // Where sendStatus puts its lines while they wait (guarded by statusMutex); null: sent.
    std::vector<cStatusMessage>* heldLines = nullptr;
};
