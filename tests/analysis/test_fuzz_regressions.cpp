// SPDX-License-Identifier: GPL-3.0-or-later
// Every input the whole-analysis fuzzer found, replayed through the same computations, runs and
// checks of the written documents.
#include "../fuzz/analysis_fuzz_cases.h"
#include "../fuzz/replay.h"

namespace {

TEST(FuzzRegression, WholeAnalysisOnFoundInputs)
{
    fuzzcases::replayFoundInputs({ "analysis", fuzzcases::wholeAnalysis });
}

} // namespace
