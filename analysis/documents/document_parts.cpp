// SPDX-License-Identifier: GPL-3.0-or-later
#include "document_parts.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void writeDocumentInParts(std::size_t partCount, unsigned threads,
    const std::function<void(std::size_t part, std::string& text)>& render,
    const std::function<void(std::string_view text)>& write)
{
    const std::size_t renderers = std::min<std::size_t>(std::max(threads, 1u), partCount);
    if (renderers <= 1) {
        std::string text;
        for (std::size_t part = 0; part < partCount; ++part) {
            text.clear();
            render(part, text);
            write(text);
        }
        return;
    }

    // Part p lives in slot p % slots until it is written; a renderer starts part p only once
    // part p - slots has been written, which bounds the memory held to `slots` parts.
    struct sSlot {
        std::string text;
        bool ready = false;
    };
    const std::size_t slotCount = 2 * renderers;
    std::vector<sSlot> slots(slotCount);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t nextPart = 0;
    std::size_t written = 0;
    bool failed = false;
    std::exception_ptr failure;

    // Called inside a handler: the first failure is kept, and every thread stops.
    auto recordFailure = [&] {
        std::lock_guard lock(mutex);
        if (!failed)
            failure = std::current_exception();
        failed = true;
        changed.notify_all();
    };

    auto renderParts = [&] {
        // Formatted into a text of this thread and swapped into the slot: the slots lie side by
        // side, and appending to one would keep the others' cache lines moving between threads.
        std::string text;
        for (;;) {
            std::size_t part = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return failed || nextPart >= partCount || nextPart < written + slotCount; });
                if (failed || nextPart >= partCount)
                    return;
                part = nextPart++;
            }
            sSlot& slot = slots[part % slotCount];
            text.clear();
            try {
                render(part, text);
            } catch (...) {
                recordFailure();
                return;
            }
            {
                std::lock_guard lock(mutex);
                slot.text.swap(text);
                slot.ready = true;
            }
            changed.notify_all();
        }
    };

    std::vector<std::thread> workers;
    workers.reserve(renderers);
    for (std::size_t i = 0; i < renderers; ++i)
        workers.emplace_back(renderParts);

    for (std::size_t part = 0; part < partCount; ++part) {
        sSlot& slot = slots[part % slotCount];
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return failed || slot.ready; });
            if (failed)
                break;
        }
        try {
            write(slot.text);
        } catch (...) {
            recordFailure();
            break;
        }
        {
            std::lock_guard lock(mutex);
            // The slot's memory goes to the renderer of a later part.
            slot.text.clear();
            slot.ready = false;
            ++written;
        }
        changed.notify_all();
    }
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}
