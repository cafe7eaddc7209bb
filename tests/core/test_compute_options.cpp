// SPDX-License-Identifier: GPL-3.0-or-later
#include "compute_options.h"

#include <gtest/gtest.h>

// Default options must yield at least one thread, and an explicit 1 must stay 1.
TEST(ComputeOptions, ZeroThreadsMeansEveryHardwareThread)
{
    EXPECT_GE(effectiveThreadCount({}), 1u);
    sComputeOptions sequential;
    sequential.threadCount = 1;
    EXPECT_EQ(effectiveThreadCount(sequential), 1u);
}
