// SPDX-License-Identifier: GPL-3.0-or-later
// Every input the reader fuzzers found, replayed through the same checks; a fault that comes back
// fails here in the ordinary and the sanitizer builds.
#include "../fuzz/core_fuzz_cases.h"
#include "../fuzz/replay.h"

namespace {

class FuzzRegression : public testing::TestWithParam<fuzzcases::sReplayTarget> { };

TEST_P(FuzzRegression, FoundInputsKeepEveryInvariant) { fuzzcases::replayFoundInputs(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Readers, FuzzRegression,
    testing::Values(fuzzcases::sReplayTarget { "pdb_reader", fuzzcases::pdbReader },
        fuzzcases::sReplayTarget { "mmcif_reader", fuzzcases::mmcifReader },
        fuzzcases::sReplayTarget { "radii_reader", fuzzcases::radiiReader },
        fuzzcases::sReplayTarget { "standard_asa_reader", fuzzcases::standardAsaReader },
        fuzzcases::sReplayTarget { "hydrophobicity_reader", fuzzcases::hydrophobicityReader },
        fuzzcases::sReplayTarget { "contact_table", fuzzcases::contactTable }),
    fuzzcases::replayName);

} // namespace
