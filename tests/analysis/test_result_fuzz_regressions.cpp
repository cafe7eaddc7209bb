// SPDX-License-Identifier: GPL-3.0-or-later
// Every input the result-document fuzzer found, replayed through the same reading and table.
#include "../fuzz/replay.h"
#include "../fuzz/result_fuzz_cases.h"

namespace {

TEST(FuzzRegression, ResultDocumentsOnFoundInputs)
{
    fuzzcases::replayFoundInputs({ "result_documents", fuzzcases::resultDocuments });
}

} // namespace
