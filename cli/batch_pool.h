// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one analysis over many files on a pool of threads and prints each file's status lines
// in the order of the input list, with a progress bar on a terminal.
#pragma once

#include "batch_run.h"
#include "output_layout.h"
#include "status_report.h"

#include <QDateTime>
#include <QStringList>

#include <atomic>

struct sPoolOptions {
    unsigned jobs = 1; // threads of the pool, and the budget of the per-atom computations
    bool quiet = false; // only red lines
    bool colour = false; // ANSI colours on the status lines
    bool progress = false; // a progress bar that redraws itself
    eOutputLayout layout = eOutputLayout::flat;
    bool skipExisting = false; // skip inputs whose result files all exist under their final names
    const std::atomic<bool>* stop = nullptr; // once set, no further file starts
    bool dryRun = false; // with skipExisting: inputs without all their results are not started
    QDateTime runStart; // temporary files older than this are no run's
};

// Removes the temporary files of an input's results (".PREFIX_....tmp-XXXXXX", resultPrefix
// being the base name, "_" and the stamp) in directory that were last written before `before`:
// those a killed run left behind.
void removeStaleTemporaryFiles(const QString& directory, const QString& resultPrefix, const QDateTime& before);

// Whether every result file of the input for the analysis's settings and stamp exists in
// resultDirectory, of every model of the file when every model is read. Result files appear
// under their final names only when complete.
bool resultsExist(const cBatchAnalysis& analysis, const QString& resultDirectory, const QString& path);

// Analyses every file and reports each one's outcome to the report in list order, as soon as it
// and all files before it are done; the report holds the counts at the end.
void runBatch(
    const cBatchAnalysis& analysis, const QStringList& files, const sPoolOptions& options, cStatusReport& report);
