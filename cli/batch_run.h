// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the batch settings into configured runs: the window's checks, the parameter files, and
// one run object per input file.
#pragma once

#include "analysis_run.h"
#include "batch_settings.h"
#include "status_message.h"
#include "structure_input.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

// One analysis, ready to be applied to single files from any thread.
class cBatchAnalysis {
public:
    virtual ~cBatchAnalysis() = default;
    // Analyses one file with the given number of threads for the per-atom computations, writes
    // its results into resultDirectory (which ends in a separator) and appends its status lines.
    // computationDone, when set, is called once the results are formatted and only wait for the
    // disk (cAnalysisRun::setComputationDoneHandler); a file that fails earlier never calls it.
    virtual sInputOutcome analyse(const QString& path, const QString& resultDirectory, unsigned computeThreads,
        std::vector<cStatusMessage>& lines, const std::function<void()>& computationDone) const = 0;
    // What every result name of an input adds to the input's base name and "_" + stamp, one
    // list per file of the result plan of these settings. A structure file's suffix follows the
    // input's format: such a result has two names, either of which counts.
    virtual QList<QStringList> resultSuffixes() const = 0;
    virtual QString outputDirectory() const = 0;
    virtual QString timeStamp() const = 0;

    sStructureReadOptions readOptions;
};

// Checks the settings in the window's order and reads the parameter files. On failure returns
// null and sets the message (the window's text, preceded by the file's path where there is one).
std::unique_ptr<cBatchAnalysis> prepareBatchAnalysis(
    const sBatchInvocation& invocation, const QString& timeStamp, QString& error);
