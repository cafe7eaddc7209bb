// SPDX-License-Identifier: GPL-3.0-or-later
#include "gemmi_reader.h"

#define GEMMI_READ_COOR_IMPLEMENTATION
#include <gemmi/pdb.hpp>

std::size_t gemmiAtomCount(const char* text, std::size_t size)
{
    const gemmi::Structure structure = gemmi::read_pdb_from_memory(text, size, "tiled");
    std::size_t atoms = 0;
    if (!structure.models.empty()) {
        for (const gemmi::Chain& chain : structure.models.front().chains) {
            for (const gemmi::Residue& residue : chain.residues)
                atoms += residue.atoms.size();
        }
    }
    return atoms;
}
