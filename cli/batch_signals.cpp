// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_signals.h"

#include "atomic_file.h"

#include <signal.h>

namespace {

std::atomic<bool> stopFlag { false };
std::atomic<int> firstSignal { 0 };

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// Only lock-free atomics, unlink and the default disposition: all of it async-signal-safe.
extern "C" void onStopSignal(int signalNumber)
{
    int none = 0;
    if (firstSignal.compare_exchange_strong(none, signalNumber)) {
        stopFlag.store(true);
        return;
    }
    removePendingTemporaryFiles();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

} // namespace

void installStopSignals()
{
    struct sigaction action { };
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Restarted calls: a read or write interrupted by the first signal simply goes on.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& batchStopFlag() { return stopFlag; }

int stopSignalNumber() { return firstSignal.load(); }
