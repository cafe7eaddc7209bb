// SPDX-License-Identifier: GPL-3.0-or-later
#include "core_fuzz_cases.h"
#include "fuzz_entry.h"

// Hands each libFuzzer input to fuzzcases::mmcifReader and aborts on a non-empty answer.
ZELKON_FUZZ_TARGET(fuzzcases::mmcifReader)
