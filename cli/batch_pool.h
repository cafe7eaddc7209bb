// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one analysis over many files on a pool of threads and prints each file's status lines
// in the order of the input list, with a progress bar on a terminal.
#pragma once

#include "batch_run.h"

#include <QStringList>

#include <atomic>

struct sPoolOptions {
    unsigned jobs = 1; // threads of the pool, and the budget of the per-atom computations
    bool quiet = false; // only red lines
    bool colour = false; // ANSI colours on the status lines
    bool progress = false; // a progress bar that redraws itself
    const std::atomic<bool>* stop = nullptr; // once set, no further file starts
};

// Returns the number of files that were not analysed and written completely.
int runBatch(const cBatchAnalysis& analysis, const QStringList& files, const sPoolOptions& options);
