// SPDX-License-Identifier: GPL-3.0-or-later
// Runs an independent per-atom computation over blocks of atoms on several threads.
#pragma once

#include "compute_options.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// Calls work(begin, end, state) for consecutive blocks of [0, count), each thread with its own
// State. Blocks go to whichever thread is free, so only computations whose result for an atom
// does not depend on the others' may use it. Cancellation is polled before every block.
template <class State, class Work> void forEachAtomBlock(unsigned count, const sComputeOptions& options, Work&& work)
{
    // Small blocks keep the threads busy to the end of the range, and let a cancelled
    // computation return within a few milliseconds even at fine slices.
    constexpr unsigned blockSize = 32;
    const unsigned blockCount = (count + blockSize - 1) / blockSize;
    const unsigned threadCount = std::min(effectiveThreadCount(options), std::max(blockCount, 1u));
    std::atomic<unsigned> nextBlock { 0 };
    std::atomic<bool> cancelled { false };
    auto worker = [&] {
        State state;
        for (;;) {
            if (cancelled.load(std::memory_order_relaxed))
                return;
            if (options.isCancelled()) {
                cancelled.store(true, std::memory_order_relaxed);
                return;
            }
            const unsigned block = nextBlock.fetch_add(1, std::memory_order_relaxed);
            if (block >= blockCount)
                return;
            const unsigned begin = block * blockSize;
            work(begin, std::min(count, begin + blockSize), state);
        }
    };
    if (threadCount <= 1) {
        worker();
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(threadCount - 1);
    for (unsigned i = 1; i < threadCount; ++i)
        threads.emplace_back(worker);
    worker();
    for (std::thread& thread : threads)
        thread.join();
}
