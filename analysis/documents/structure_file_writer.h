// SPDX-License-Identifier: GPL-3.0-or-later
// Structure files (PDB or mmCIF) of the atoms as the analysis read them, with one computed value
// in the B-factor column, for colouring a structure in a viewer.
#pragma once

#include "addition.h"
#include "pdb_peptide.h"
#include "structure_value.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

enum class eStructureFileFormat { pdb, mmcif };

// The B-factor column of a PDB file is six wide with two decimals, and gemmi writes at most
// 999.99: every value is kept within [-99.99, 999.99] in both formats, so an infinite protrusion
// index is 999.99. A value the analysis left undefined (a residue it did not type, a relative
// ASA without a standard area, a hydrophobicity the scale lacks) is -1.00 with occupancy 0.00;
// every other atom has occupancy 1.00.
inline constexpr double structureValueMinimum = -99.99;
inline constexpr double structureValueMaximum = 999.99;
inline constexpr double undefinedStructureValue = -1.0;

struct sStructureValueOptions {
    eStructureValue value = eStructureValue::asa;
    // False when the run did not compute the value: it is undefined on every atom.
    bool computed = true;
};

// The value of one atom before clamping; nullopt when it is undefined.
std::optional<double> atomStructureValue(
    const cResidueAtom& atom, const cChainResidue& residue, const sStructureValueOptions& options);

// Writes every atom of the structure, chains and residues in order, through gemmi's writers.
// False, with the reason in error, when gemmi refuses the structure (a chain name too long for
// the PDB format).
bool writeStructureWithValues(std::ostream& output, const cPdbPeptide& peptide, eStructureFileFormat format,
    const sStructureValueOptions& options, std::string& error);
