// SPDX-License-Identifier: GPL-3.0-or-later
// A text stream read in blocks of whole lines and parsed on several threads, the parsed blocks
// handed on in stream order. One thread reads the stream (and so does any decompression behind
// it) ahead of the parsers, the parsers work on different blocks at once, and the calling thread
// takes the parsed blocks one after another: what must follow the file's order, such as building
// residues and chains, stays on one thread and sees the records as a sequential reader would.
#pragma once

#include "compute_options.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// A run of whole lines of the stream: every line of the text ends with its line feed, except
// perhaps the last line of the stream.
struct sLineBlock {
    std::string text;
    // Bytes of the stream before the block.
    std::uint64_t firstByte = 0;
};

// Cuts a stream into blocks of about blockBytes, each ending at a line feed; a line longer than
// that makes its block longer.
class cLineBlockReader {
public:
    explicit cLineBlockReader(std::istream& input, std::size_t blockBytes = std::size_t(1) << 20)
        : input(input)
        , blockBytes(blockBytes)
    {
    }

    // False once the stream is exhausted; block then holds nothing.
    bool next(sLineBlock& block)
    {
        // What followed the last line feed read holds no line feed itself.
        block.text.swap(carry);
        carry.clear();
        block.firstByte = position;
        while (!exhausted) {
            const std::size_t start = block.text.size();
            block.text.resize(start + blockBytes);
            input.read(block.text.data() + start, static_cast<std::streamsize>(blockBytes));
            const std::size_t read = static_cast<std::size_t>(std::max<std::streamsize>(input.gcount(), 0));
            block.text.resize(start + read);
            if (read == 0) {
                exhausted = true;
                break;
            }
            const std::size_t lastLineFeed = std::string_view(block.text).substr(start).rfind('\n');
            if (lastLineFeed != std::string_view::npos) {
                const std::size_t end = start + lastLineFeed + 1;
                carry.assign(block.text, end, std::string::npos);
                block.text.resize(end);
                break;
            }
        }
        position += block.text.size();
        return !block.text.empty();
    }

private:
    std::istream& input;
    std::size_t blockBytes;
    std::string carry;
    std::uint64_t position = 0;
    bool exhausted = false;
};

// How forEachLineBlock ended.
enum class eLineBlocksEnd {
    // Every block was consumed.
    streamEnd,
    // consume asked to stop.
    stopped,
    // The options' cancel request was seen before a block.
    cancelled
};

// Calls parse(block, parsed, state) for every block of the stream, on worker threads when the
// options allow more than one and the stream holds more than one block, and
// consume(block, parsed) on the calling thread in stream order, until consume returns false.
// Every parsing thread gets a state of its own from makeState(). Parsed must be default
// constructible; a slot's Parsed is reused for the blocks that pass through it. An exception of
// parse, of makeState or of the stream is rethrown here once every thread has ended.
template <class Parsed, class MakeState, class Parse, class Consume>
eLineBlocksEnd forEachLineBlock(std::istream& input, const sComputeOptions& options, MakeState&& makeState,
    Parse&& parse, Consume&& consume, std::size_t blockBytes = std::size_t(1) << 20)
{
    cLineBlockReader reader(input, blockBytes);
    const unsigned threads = effectiveThreadCount(options);

    struct sSlot {
        sLineBlock block;
        Parsed parsed;
        bool ready = false;
    };
    auto first = std::make_unique<sSlot>();
    if (!reader.next(first->block))
        return eLineBlocksEnd::streamEnd;
    if (options.isCancelled())
        return eLineBlocksEnd::cancelled;
    sLineBlock second;
    const bool more = reader.next(second);
    if (threads <= 1 || !more) {
        // One thread, or one block: no threads at all.
        auto state = makeState();
        parse(first->block, first->parsed, state);
        if (!consume(first->block, first->parsed))
            return eLineBlocksEnd::stopped;
        if (!more)
            return eLineBlocksEnd::streamEnd;
        first->block = std::move(second);
        do {
            if (options.isCancelled())
                return eLineBlocksEnd::cancelled;
            parse(first->block, first->parsed, state);
            if (!consume(first->block, first->parsed))
                return eLineBlocksEnd::stopped;
        } while (reader.next(first->block));
        return eLineBlocksEnd::streamEnd;
    }

    // A ring of slots: the reader fills slot k % size once block k - size has been consumed.
    const std::size_t slotCount = 2 * std::size_t(threads) + 2;
    std::vector<std::unique_ptr<sSlot>> slots(slotCount);
    slots[0] = std::move(first);
    slots[1] = std::make_unique<sSlot>();
    slots[1]->block = std::move(second);
    for (std::size_t s = 2; s < slotCount; ++s)
        slots[s] = std::make_unique<sSlot>();

    std::mutex mutex;
    std::condition_variable changed;
    std::size_t readCount = 2;
    std::size_t parseNext = 0;
    std::size_t consumed = 0;
    bool inputDone = false;
    bool stop = false;
    std::exception_ptr failure;
    auto fail = [&](std::exception_ptr error) {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = error;
        stop = true;
        changed.notify_all();
    };

    std::thread readerThread([&] {
        try {
            for (;;) {
                std::size_t k;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || readCount - consumed < slotCount; });
                    if (stop)
                        return;
                    k = readCount;
                }
                // Slot k % size is free: its earlier block was consumed, and no one else touches it.
                const bool got = reader.next(slots[k % slotCount]->block);
                std::lock_guard lock(mutex);
                if (got)
                    ++readCount;
                else
                    inputDone = true;
                changed.notify_all();
                if (!got)
                    return;
            }
        } catch (...) {
            fail(std::current_exception());
        }
    });
    auto parser = [&] {
        try {
            auto state = makeState();
            for (;;) {
                std::size_t k;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || parseNext < readCount || inputDone; });
                    if (stop || parseNext >= readCount)
                        return;
                    k = parseNext++;
                }
                sSlot& slot = *slots[k % slotCount];
                parse(slot.block, slot.parsed, state);
                std::lock_guard lock(mutex);
                slot.ready = true;
                changed.notify_all();
            }
        } catch (...) {
            fail(std::current_exception());
        }
    };
    std::vector<std::thread> parsers;
    parsers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t)
        parsers.emplace_back(parser);

    eLineBlocksEnd end = eLineBlocksEnd::streamEnd;
    try {
        for (std::size_t k = 0;; ++k) {
            sSlot* slot = slots[k % slotCount].get();
            {
                std::unique_lock lock(mutex);
                changed.wait(
                    lock, [&] { return stop || (k < readCount && slot->ready) || (inputDone && k >= readCount); });
                if (stop || k >= readCount)
                    break;
            }
            if (options.isCancelled()) {
                end = eLineBlocksEnd::cancelled;
                break;
            }
            const bool goOn = consume(slot->block, slot->parsed);
            std::lock_guard lock(mutex);
            slot->ready = false;
            ++consumed;
            changed.notify_all();
            if (!goOn) {
                end = eLineBlocksEnd::stopped;
                break;
            }
        }
    } catch (...) {
        fail(std::current_exception());
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
    }
    readerThread.join();
    for (std::thread& thread : parsers)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    return end;
}
