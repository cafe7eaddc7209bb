// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT and SIGTERM in the batch tool. The first is a stop: no new file starts, the file being
// written is abandoned (its temporary file removed) and the tool ends with 128 + the signal's
// number. A second one ends the process at once; the temporary files being written are removed
// first, so that no final name is ever left half-written.
#pragma once

#include <atomic>

void installStopSignals();

// Set by the first signal; the runs and the pool poll it.
const std::atomic<bool>& batchStopFlag();

// The number of the signal that asked for the stop; 0 when none came.
int stopSignalNumber();
