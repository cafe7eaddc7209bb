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

// Calls work(part, begin, end) for parts consecutive, near-equal parts of [0, count), each on a
// thread of its own (the first on the calling thread), and returns once all are done. For passes
// over large arrays whose parts are combined afterwards in part order.
template <class Work> void forEachPart(std::size_t count, unsigned parts, Work&& work)
{
    parts = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(parts, count)));
    auto bounds = [&](unsigned part) { return count * part / parts; };
    if (parts <= 1) {
        work(0u, std::size_t(0), count);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(parts - 1);
    for (unsigned part = 1; part < parts; ++part)
        threads.emplace_back([&, part] { work(part, bounds(part), bounds(part + 1)); });
    work(0u, bounds(0), bounds(1));
    for (std::thread& thread : threads)
        thread.join();
}

// Calls work(thread, begin, end) for consecutive chunks [begin, end) of [0, count), `chunk`
// elements each, on up to `threads` threads (thread 0 being the calling one). A chunk goes to
// whichever thread is free, so a thread that the system holds back takes fewer of them. For
// passes whose chunks are independent of one another; thread numbers pick per-thread state.
template <class Work> void forEachChunk(std::size_t count, std::size_t chunk, unsigned threads, Work&& work)
{
    chunk = std::max<std::size_t>(chunk, 1);
    const std::size_t chunkCount = (count + chunk - 1) / chunk;
    threads = static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(threads, chunkCount)));
    std::atomic<std::size_t> nextChunk { 0 };
    auto worker = [&](unsigned thread) {
        for (;;) {
            const std::size_t taken = nextChunk.fetch_add(1, std::memory_order_relaxed);
            if (taken >= chunkCount)
                return;
            work(thread, taken * chunk, std::min(count, (taken + 1) * chunk));
        }
    };
    if (threads <= 1) {
        worker(0);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned thread = 1; thread < threads; ++thread)
        helpers.emplace_back(worker, thread);
    worker(0);
    for (std::thread& helper : helpers)
        helper.join();
}
