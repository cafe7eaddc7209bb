// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_entry.h"
#include "result_fuzz_cases.h"

// Hands each libFuzzer input to fuzzcases::resultDocuments and aborts on a non-empty answer.
ZELKON_FUZZ_TARGET(fuzzcases::resultDocuments)
