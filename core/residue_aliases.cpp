// SPDX-License-Identifier: GPL-3.0-or-later
// The bundled residue name aliases, listed in data/README.md.
#include "residue_aliases.h"

#include <iterator>

namespace {

struct sResidueAlias {
    std::string_view alias;
    std::string_view standard;
};

// Protonation states of histidine as AMBER (HID, HIE, HIP) and CHARMM (HSD, HSE, HSP) name
// them, disulfide-bonded and deprotonated cysteine, protonated aspartate and glutamate,
// neutral lysine.
constexpr sResidueAlias residueAliases[] = {
    { "HID", "HIS" },
    { "HIE", "HIS" },
    { "HIP", "HIS" },
    { "HSD", "HIS" },
    { "HSE", "HIS" },
    { "HSP", "HIS" },
    { "CYX", "CYS" },
    { "CYM", "CYS" },
    { "ASH", "ASP" },
    { "GLH", "GLU" },
    { "LYN", "LYS" },
};

} // namespace

std::string_view standardResidueName(std::string_view residueName)
{
    // Every alias has three letters; the byte comparisons keep this off the reader's profile.
    if (residueName.size() != 3)
        return residueName;
    for (const sResidueAlias& entry : residueAliases) {
        if (entry.alias[0] == residueName[0] && entry.alias[1] == residueName[1] && entry.alias[2] == residueName[2])
            return entry.standard;
    }
    return residueName;
}
