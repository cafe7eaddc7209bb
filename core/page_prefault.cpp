// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_prefault.h"

#include "atom_parallel.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

void prefaultForWriting(void* begin, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const std::uintptr_t pageBytes = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The call takes whole pages from a page boundary; the partial pages at the ends are left out.
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + pageBytes - 1) / pageBytes * pageBytes;
    const std::uintptr_t end = (start + bytes) / pageBytes * pageBytes;
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
#else
    (void)begin;
    (void)bytes;
#endif
}

void prefaultForWriting(const std::vector<sRoomToMap>& rooms, unsigned threads)
{
    // Every thread maps the same share of each room: the kernel's page allocation and zeroing
    // take most of the time and spread over the threads.
    forEachPart(threads, threads, [&](unsigned part, std::size_t, std::size_t) {
        for (const sRoomToMap& room : rooms) {
            const std::size_t first = room.bytes * part / threads;
            const std::size_t end = room.bytes * (part + 1) / threads;
            prefaultForWriting(static_cast<char*>(room.begin) + first, end - first);
        }
    });
}
