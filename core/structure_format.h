// SPDX-License-Identifier: GPL-3.0-or-later
// Which coordinate format a file holds, told by its content rather than by its name.
#pragma once

#include <cstddef>
#include <string_view>

enum class eStructureFormat {
    pdb,
    mmcif,
    // Neither: empty, binary, or text of another kind.
    unknown,
};

// How much of the start of a file detectStructureFormat needs to see.
constexpr std::size_t structureFormatHeadBytes = 1 << 16;

// mmCIF when the first line that is neither blank nor a comment (#) opens a data_ (or global_)
// block; PDB when some line of the head starts with a PDB record name (ATOM, HETATM, HEADER,
// REMARK, MODEL, ...); otherwise unknown. `head` is the start of the file, up to structureFormatHeadBytes.
eStructureFormat detectStructureFormat(std::string_view head);
