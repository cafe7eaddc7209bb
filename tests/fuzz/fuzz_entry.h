// SPDX-License-Identifier: GPL-3.0-or-later
// The libFuzzer entry point around one fuzz case body: a broken invariant aborts, so that the
// fuzzer keeps the input that broke it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#define ZELKON_FUZZ_TARGET(body)                                                                                       \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                                            \
    {                                                                                                                  \
        const std::string problem = body(data, size);                                                                  \
        if (!problem.empty()) {                                                                                        \
            std::fprintf(stderr, "Invariant broken: %s\n", problem.c_str());                                           \
            std::abort();                                                                                              \
        }                                                                                                              \
        return 0;                                                                                                      \
    }
