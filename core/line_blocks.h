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
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// A run of whole lines of the stream: every line of the text ends with its line feed, except
// perhaps the last line of the stream.
struct sLineBlock {
    std::string text;
    // Bytes of the stream before the block.
    std::uint64_t firstByte = 0;
    // The block's place in the stream, from 0.
    std::size_t index = 0;
};

// The size of the blocks a stream is cut into unless a caller asks for others.
constexpr std::size_t lineBlockBytes = std::size_t(1) << 20;

// Cuts a stream into blocks of about blockBytes, each ending at a line feed; a line longer than
// that makes its block longer. expectedBytes, when known (the size of a file), only sizes the
// first read: a small file is read into a buffer of its own size, not one of blockBytes whose
// untouched pages the zero-filling of the buffer would fault in anyway. Which bytes make up
// which block does not depend on it.
class cLineBlockReader {
public:
    explicit cLineBlockReader(
        std::istream& input, std::size_t blockBytes = lineBlockBytes, std::uint64_t expectedBytes = 0)
        : input(input)
        , blockBytes(blockBytes)
        , expectedBytes(expectedBytes)
    {
    }

    // False once the stream is exhausted; block then holds nothing.
    bool next(sLineBlock& block)
    {
        // What followed the last line feed read holds no line feed itself.
        block.text.swap(carry);
        carry.clear();
        block.firstByte = position;
        block.index = count;
        while (!exhausted) {
            const std::size_t start = block.text.size();
            const std::size_t read = readStep(block.text);
            if (read == 0)
                break;
            const std::size_t lastLineFeed = std::string_view(block.text).substr(start).rfind('\n');
            if (lastLineFeed != std::string_view::npos) {
                const std::size_t end = start + lastLineFeed + 1;
                carry.assign(block.text, end, std::string::npos);
                block.text.resize(end);
                break;
            }
        }
        position += block.text.size();
        if (block.text.empty())
            return false;
        ++count;
        return true;
    }

private:
    // Appends up to blockBytes bytes of the stream to text; fewer only at the stream's end. The
    // first step of a stream reads in pieces, from one of the expected size (or of 64 KiB when
    // that is unknown) doubling up to blockBytes in all, so that a small stream grows its buffer
    // no larger than it is; every later step is one read of blockBytes into a buffer that is
    // already that large.
    std::size_t readStep(std::string& text)
    {
        std::size_t piece = blockBytes;
        if (firstStep) {
            firstStep = false;
            // One byte more than expected: the read comes back short at the end of the stream.
            const std::uint64_t wanted = expectedBytes > 0 ? expectedBytes + 1 : std::uint64_t(1) << 16;
            piece = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, blockBytes));
        }
        std::size_t got = 0;
        while (got < blockBytes) {
            piece = std::min(piece, blockBytes - got);
            const std::size_t at = text.size();
            text.resize(at + piece);
            input.read(text.data() + at, static_cast<std::streamsize>(piece));
            const std::size_t read = static_cast<std::size_t>(std::max<std::streamsize>(input.gcount(), 0));
            text.resize(at + read);
            got += read;
            // A read comes back short only at the stream's end: a small file is one read.
            if (read < piece) {
                exhausted = true;
                break;
            }
            piece *= 2;
        }
        return got;
    }

    std::istream& input;
    std::size_t blockBytes;
    std::uint64_t expectedBytes;
    std::string carry;
    std::uint64_t position = 0;
    std::size_t count = 0;
    bool firstStep = true;
    bool exhausted = false;
};

// Hands the blocks of a stream over in stream order, each with what parse(block, parsed, state)
// made of it on a worker thread (when the options allow more than one and the stream holds more
// than one block), while the calling thread works on the blocks before. Every parsing thread
// gets a state of its own from makeState(). Parsed must be default constructible; a slot's Parsed
// is reused for the blocks that pass through it. An exception of parse, of makeState or of the
// stream is rethrown by next() once every thread has ended.
template <class Parsed, class State> class cLineBlockPipeline {
public:
    struct sSlot {
        sLineBlock block;
        Parsed parsed;
        bool ready = false;
    };

    cLineBlockPipeline(std::istream& input, const sComputeOptions& options, std::function<State()> makeState,
        std::function<void(const sLineBlock&, Parsed&, State&)> parse, std::size_t blockBytes = lineBlockBytes,
        std::uint64_t expectedBytes = 0)
        : reader(input, blockBytes, expectedBytes)
        , options(options)
        , threads(effectiveThreadCount(options))
        , makeState(std::move(makeState))
        , parse(std::move(parse))
    {
    }
    cLineBlockPipeline(const cLineBlockPipeline&) = delete;
    cLineBlockPipeline& operator=(const cLineBlockPipeline&) = delete;
    ~cLineBlockPipeline() { joinThreads(); }

    // The next block and what was parsed of it, valid until the next call; nullptr at the end of
    // the stream or once the options' cancel request is seen before a block (cancelled() then).
    sSlot* next()
    {
        if (finished)
            return nullptr;
        if (!started)
            start();
        if (slots.empty())
            return nextOnThisThread();
        {
            std::unique_lock lock(mutex);
            if (handedOut) {
                handedOut->ready = false;
                ++consumed;
            }
            handedOut = nullptr;
            const std::size_t k = taken;
            asked = k + 1;
            changed.notify_all();
            sSlot* slot = slots[k % slots.size()].get();
            changed.wait(lock, [&] { return stop || (k < readCount && slot->ready) || (inputDone && k >= readCount); });
            if (!stop && k < readCount) {
                ++taken;
                handedOut = slot;
            }
        }
        if (!handedOut) {
            joinThreads();
            if (failure)
                std::rethrow_exception(std::exchange(failure, nullptr));
            return nullptr;
        }
        if (options.isCancelled()) {
            wasCancelled = true;
            joinThreads();
            return nullptr;
        }
        return handedOut;
    }

    bool cancelled() const { return wasCancelled; }

    // For parse: returns once ready() holds (called under the pipeline's lock), once the calling
    // thread has asked for block `index` (so that it is done with every block before), or once
    // the pipeline stops. What a parse of a block may take from the calling thread's progress
    // through the blocks before it is known then.
    template <class Ready> void waitForConsumer(std::size_t index, Ready&& ready)
    {
        if (slots.empty())
            return; // parsed by the calling thread, which has asked for the block
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || asked > index || ready(); });
    }

    // For the calling thread, once it has changed what a parse's ready() looks at.
    void wakeParsers()
    {
        if (slots.empty())
            return;
        std::lock_guard lock(mutex);
        changed.notify_all();
    }

private:
    void start()
    {
        started = true;
        first = std::make_unique<sSlot>();
        if (!reader.next(first->block)) {
            first.reset();
            return;
        }
        sLineBlock second;
        const bool more = reader.next(second);
        if (threads <= 1 || !more) {
            // One thread, or one block: no threads at all.
            if (more)
                pendingSecond = std::make_unique<sLineBlock>(std::move(second));
            firstPending = true;
            return;
        }
        // A ring of slots: the reader fills slot k % size once block k - size has been consumed.
        const std::size_t slotCount = 2 * std::size_t(threads) + 2;
        slots.resize(slotCount);
        slots[0] = std::move(first);
        slots[1] = std::make_unique<sSlot>();
        slots[1]->block = std::move(second);
        for (std::size_t s = 2; s < slotCount; ++s)
            slots[s] = std::make_unique<sSlot>();
        readCount = 2;
        readerThread = std::thread([this] { readAhead(); });
        parsers.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t)
            parsers.emplace_back([this] { parseBlocks(); });
    }

    sSlot* nextOnThisThread()
    {
        if (!first) {
            finished = true;
            return nullptr;
        }
        if (!firstPending) {
            if (pendingSecond) {
                first->block = std::move(*pendingSecond);
                pendingSecond.reset();
            } else if (!reader.next(first->block)) {
                finished = true;
                return nullptr;
            }
        }
        firstPending = false;
        if (options.isCancelled()) {
            wasCancelled = true;
            finished = true;
            return nullptr;
        }
        if (!state)
            state = std::make_unique<State>(makeState());
        parse(first->block, first->parsed, *state);
        return first.get();
    }

    void fail(std::exception_ptr error)
    {
        std::lock_guard lock(mutex);
        if (!failure)
            failure = error;
        stop = true;
        changed.notify_all();
    }

    void readAhead()
    {
        try {
            for (;;) {
                std::size_t k;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || readCount - consumed < slots.size(); });
                    if (stop)
                        return;
                    k = readCount;
                }
                // Slot k % size is free: its earlier block was consumed, and no one else touches it.
                const bool got = reader.next(slots[k % slots.size()]->block);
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
    }

    void parseBlocks()
    {
        try {
            State threadState = makeState();
            for (;;) {
                std::size_t k;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock, [&] { return stop || parseNext < readCount || inputDone; });
                    if (stop || parseNext >= readCount)
                        return;
                    k = parseNext++;
                }
                sSlot& slot = *slots[k % slots.size()];
                parse(slot.block, slot.parsed, threadState);
                std::lock_guard lock(mutex);
                slot.ready = true;
                changed.notify_all();
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void joinThreads()
    {
        finished = true;
        if (slots.empty() || joined)
            return;
        {
            std::lock_guard lock(mutex);
            stop = true;
            changed.notify_all();
        }
        readerThread.join();
        for (std::thread& thread : parsers)
            thread.join();
        joined = true;
    }

    cLineBlockReader reader;
    const sComputeOptions& options;
    const unsigned threads;
    std::function<State()> makeState;
    std::function<void(const sLineBlock&, Parsed&, State&)> parse;
    bool started = false;
    bool finished = false;
    bool joined = false;
    bool wasCancelled = false;

    // One thread: the slot every block passes through, and the state of its parse.
    std::unique_ptr<sSlot> first;
    std::unique_ptr<sLineBlock> pendingSecond;
    bool firstPending = false;
    std::unique_ptr<State> state;

    // Several threads.
    std::vector<std::unique_ptr<sSlot>> slots;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t readCount = 0;
    std::size_t parseNext = 0;
    std::size_t consumed = 0;
    std::size_t taken = 0;
    std::size_t asked = 0;
    sSlot* handedOut = nullptr;
    bool inputDone = false;
    bool stop = false;
    std::exception_ptr failure;
    std::thread readerThread;
    std::vector<std::thread> parsers;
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

// Calls parse(block, parsed, state) for every block of the stream as cLineBlockPipeline does,
// and consume(block, parsed) on the calling thread in stream order, until consume returns false.
template <class Parsed, class MakeState, class Parse, class Consume>
eLineBlocksEnd forEachLineBlock(std::istream& input, const sComputeOptions& options, MakeState&& makeState,
    Parse&& parse, Consume&& consume, std::size_t blockBytes = lineBlockBytes, std::uint64_t expectedBytes = 0)
{
    using tState = std::decay_t<std::invoke_result_t<MakeState&>>;
    cLineBlockPipeline<Parsed, tState> pipeline(input, options, std::function<tState()>(makeState),
        std::function<void(const sLineBlock&, Parsed&, tState&)>(parse), blockBytes, expectedBytes);
    while (auto* slot = pipeline.next()) {
        if (!consume(slot->block, static_cast<const Parsed&>(slot->parsed)))
            return eLineBlocksEnd::stopped;
    }
    return pipeline.cancelled() ? eLineBlocksEnd::cancelled : eLineBlocksEnd::streamEnd;
}
