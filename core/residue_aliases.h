// SPDX-License-Identifier: GPL-3.0-or-later
// The bundled residue name tables: force-field and protonation variants of the standard
// residues (HID, CYX, ASH and the like), the common modified residues with their standard
// parent (MSE, SEP, HYP and the like), and the van der Waals radii of the elements.
#pragma once

#include <string_view>

// The standard residue a name stands for, or the name itself when it is no alias.
std::string_view standardResidueName(std::string_view residueName);

// The standard parent of a common modified residue (MET for MSE), or empty when the bundled
// table has none.
std::string_view modifiedResidueParent(std::string_view residueName);

// The van der Waals radius of an element by its symbol in either letter case ("SE", "Se"), or 0
// when the table has none.
double elementRadius(std::string_view element);

// The element of an atom whose file gives none, from its name: the first letter after any
// leading digits, or two letters where the atom is an ion named by its symbol (ZN in residue
// ZN, FE in FE2). Empty when the name holds no letter.
std::string_view elementFromAtomName(std::string_view atomName, std::string_view residueName);
