// SPDX-License-Identifier: GPL-3.0-or-later
// The bundled residue name aliases: force-field and protonation variants of the standard
// residues (HID, CYX, ASH and the like) that are analysed as the standard residue.
#pragma once

#include <string_view>

// The standard residue a name stands for, or the name itself when it is no alias.
std::string_view standardResidueName(std::string_view residueName);
