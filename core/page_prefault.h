// SPDX-License-Identifier: GPL-3.0-or-later
// Faulting in the fresh pages of a large array before the thread that fills it gets there.
//
// A structure of millions of atoms is built by one thread in file order; every 4 KiB page of its
// atom and residue arrays costs that thread a page fault (the kernel zeroes the page first) the
// first time it writes there. A helper thread that asks for the next stretch of pages while the
// builder fills the current one takes those faults off the builder's path.
#pragma once

#include <algorithm>
#include <cstddef>
#include <future>
#include <system_error>
#include <vector>

// Maps the pages of [begin, begin + bytes) for writing without changing what they hold. A hint:
// it does nothing where the system cannot do it.
void prefaultForWriting(void* begin, std::size_t bytes);

// Room for count elements in each vector, mapped on the threads, for arrays that are resized
// (zeroed) on one thread and filled on several afterwards.
struct sRoomToMap {
    void* begin;
    std::size_t bytes;
};
void prefaultForWriting(const std::vector<sRoomToMap>& rooms, unsigned threads);
template <class T> sRoomToMap reservedRoom(std::vector<T>& vector, std::size_t count)
{
    vector.reserve(count);
    return { vector.data(), count * sizeof(T) };
}

// Keeps the pages just past the end of a vector that grows by appends mapped, on a helper thread,
// never beyond the vector's capacity: memory the vector will not use stays unmapped.
template <class T> class cPrefaultAhead {
public:
    // Elements per stretch faulted in at once.
    explicit cPrefaultAhead(bool enabled, std::size_t stretch = std::size_t(1) << 16)
        : enabled(enabled)
        , stretch(stretch)
    {
    }
    cPrefaultAhead(const cPrefaultAhead&) = delete;
    cPrefaultAhead& operator=(const cPrefaultAhead&) = delete;
    ~cPrefaultAhead() { wait(); }

    // Before an append: starts the next stretch once the vector is half-way through the last,
    // and lets the helper finish before the vector moves to a larger buffer.
    void beforeAppend(const std::vector<T>& vector)
    {
        if (!enabled)
            return;
        if (vector.size() == vector.capacity())
            wait();
        else if (vector.size() >= mark)
            advance(vector);
    }

    // Before the vector is resized to newSize: the pages up to there are mapped once this
    // returns, and the next stretch is begun on the helper.
    void beforeResize(const std::vector<T>& vector, std::size_t newSize)
    {
        if (!enabled)
            return;
        wait();
        const std::size_t end = std::min(newSize, vector.capacity());
        if (faulted < end) {
            const std::size_t first = std::max(vector.size(), faulted);
            prefaultForWriting(storage(vector, first), (end - first) * sizeof(T));
            faulted = end;
        }
        // The next growth is likely as large as this one.
        if (newSize <= vector.capacity())
            prefaultFrom(vector, newSize, std::max(stretch, newSize - std::min(newSize, vector.size())));
    }

    void wait()
    {
        if (pending.valid())
            pending.wait();
    }

private:
    // The storage past size() is the vector's own, reserved and not yet holding elements.
    static char* storage(const std::vector<T>& vector, std::size_t index)
    {
        return reinterpret_cast<char*>(const_cast<T*>(vector.data())) + index * sizeof(T);
    }

    void advance(const std::vector<T>& vector)
    {
        wait();
        prefaultFrom(vector, vector.size(), stretch);
    }

    // Starts the helper on the `length` elements after element `from`.
    void prefaultFrom(const std::vector<T>& vector, std::size_t from, std::size_t length)
    {
        const std::size_t first = std::max(from, faulted);
        const std::size_t end = std::min(vector.capacity(), from + length);
        mark = from + length / 2;
        if (first >= end)
            return;
        char* const begin = storage(vector, first);
        const std::size_t bytes = (end - first) * sizeof(T);
        faulted = end;
        try {
            pending = std::async(std::launch::async, [begin, bytes] { prefaultForWriting(begin, bytes); });
        } catch (const std::system_error&) {
            // No thread to spare: the builder takes the faults itself.
            enabled = false;
        }
    }

    bool enabled;
    std::size_t stretch;
    std::size_t mark = 0;
    std::size_t faulted = 0;
    std::future<void> pending;
};
