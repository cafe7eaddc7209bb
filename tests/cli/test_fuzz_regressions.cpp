// SPDX-License-Identifier: GPL-3.0-or-later
// Every configuration file the batch tool's fuzzer found, replayed through the same checks.
#include "../fuzz/cli_fuzz_cases.h"
#include "../fuzz/replay.h"

namespace {

TEST(FuzzRegression, BatchConfigurationOnFoundInputs)
{
    fuzzcases::replayFoundInputs({ "batch_config", fuzzcases::batchConfiguration });
}

} // namespace
