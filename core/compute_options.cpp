// SPDX-License-Identifier: GPL-3.0-or-later
#include "compute_options.h"

#include <thread>

// Settles the thread count: a positive request stands as given, and an unknown hardware count
// becomes 1.
unsigned effectiveThreadCount(const sComputeOptions& options)
{
    if (options.threadCount > 0)
        return options.threadCount;
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? hardware : 1;
}
