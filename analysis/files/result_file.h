// SPDX-License-Identifier: GPL-3.0-or-later
// The writing of one result file: whole or not at all, with the reason of a failure, and the check
// before a run that its output folder takes files.
#pragma once

#include <QString>

#include <functional>
#include <ostream>

// How the writing of one result file ended. Unless it is written, the file is gone: a truncated
// document would open in other tools as if it were a complete result.
enum class eResultFileOutcome {
    written,
    // Could not be created, or not every byte reached the disk; report couldNotCreateText.
    notCreated,
    // The fill function returned false (the run was asked to stop while it wrote).
    interrupted,
};

// Writes one result file through a temporary file renamed over the final name once `fill` has
// written the whole document (cAtomicFile), and settles the outcome; the final name shows the
// previous file until then, and keeps it when the writing fails or is interrupted. Every result
// file of both runs is written through here. `reason` receives the operating system's reason
// of a failure.
eResultFileOutcome writeResultFile(
    const QString& fileName, const std::function<bool(std::ostream&)>& fill, QString* reason = nullptr);

// True when a file can be created in the folder: a temporary file is created there and removed
// again. Otherwise false, with the operating system's reason.
bool outputFolderIsWritable(const QString& folder, QString& reason);
