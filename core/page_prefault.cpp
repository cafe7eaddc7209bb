// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_prefault.h"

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
