// SPDX-License-Identifier: GPL-3.0-or-later
// How the per-atom computations may use the machine, and how a caller stops them early.
#pragma once

#include <functional>

struct sComputeOptions {
    // Worker threads of one computation: 0 means all hardware threads, 1 the plain
    // sequential path. Results are bit-identical for every count.
    unsigned threadCount = 0;
    // Polled every few thousand atoms; when it returns true the computation returns
    // promptly and leaves the remaining atoms as they were. Empty: never cancelled.
    std::function<bool()> cancelRequested;
    // Called on the calling thread now and then with the share of the work done (0 to 1); empty:
    // not reported. The PDB reader reports the share of a file of known size that it has read.
    std::function<void(double share)> progressed;

    bool isCancelled() const { return cancelRequested && cancelRequested(); }
};

// The number of threads a computation with these options actually uses (at least 1).
unsigned effectiveThreadCount(const sComputeOptions& options);
