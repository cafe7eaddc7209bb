// SPDX-License-Identifier: GPL-3.0-or-later
// Replays the inputs a fuzz target found (tests/data/fuzz/<target>/) through its case body.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace fuzzcases {

using tCaseBody = std::string (*)(const uint8_t*, size_t);

// The name picks the input folder and also becomes the test name suffix, so it must suit both.
struct sReplayTarget {
    const char* name;
    tCaseBody body;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name instead of raw
// bytes.
inline void PrintTo(const sReplayTarget& target, std::ostream* output) { *output << target.name; }

inline std::vector<std::filesystem::path> foundInputs(const std::string& target)
{
    std::vector<std::filesystem::path> inputs;
    const std::filesystem::path folder = std::filesystem::path(ZELKON_TEST_DATA_DIR) / "fuzz" / target;
    // Iterating a missing folder would throw; a target without one has nothing to replay.
    if (!std::filesystem::is_directory(folder))
        return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps runs repeatable.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

inline void replayFoundInputs(const sReplayTarget& target)
{
    for (const std::filesystem::path& path : foundInputs(target.name)) {
        std::ifstream file(path, std::ios::binary);
        // The extra parentheses stop this from parsing as a function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string problem = target.body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // EXPECT, not ASSERT, lets the remaining inputs run after a failure.
        EXPECT_EQ(problem, "") << path;
    }
}

inline std::string replayName(const testing::TestParamInfo<sReplayTarget>& info) { return info.param.name; }

} // namespace fuzzcases
