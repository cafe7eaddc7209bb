// SPDX-License-Identifier: GPL-3.0-or-later
// The value that a structure file carries in its B-factor column, and its names as the
// configuration files, the batch tool and the window give them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

// The atom's own ASA (square angstrom), depth or protrusion index, or its residue's relative
// total ASA (percent) or hydrophobicity.
enum class eStructureValue { asa, relativeAsa, depthIndex, protrusionIndex, hydrophobicity };

// In the order of eStructureValue.
inline constexpr std::array<std::string_view, 5> structureValueNames { "asa", "rasa", "dpx", "cx", "hydrophobicity" };

// "asa", "rasa", "dpx", "cx", "hydrophobicity".
constexpr std::string_view structureValueText(eStructureValue value)
{
    return structureValueNames[static_cast<std::size_t>(value)];
}

constexpr std::optional<eStructureValue> structureValueFromText(std::string_view text)
{
    for (std::size_t index = 0; index < structureValueNames.size(); ++index) {
        if (structureValueNames[index] == text)
            return static_cast<eStructureValue>(index);
    }
    return std::nullopt;
}
