// SPDX-License-Identifier: GPL-3.0-or-later
// Which residue values the analysis left undefined, for the writers that cannot print the -1
// marker of the XML documents and tables: the CSV tables and the structure files.
#pragma once

#include "chain_residue.h"

#include <cmath>

// -1 marks an area, relative area or index statistic that was not computed (areas, relative
// areas and both indices are never negative); a NaN is the deviation around an infinite average.
inline bool isUndefinedResidueValue(double value) { return value == -1.0 || std::isnan(value); }

// Hydrophobicity is defined where the scale has a value for the residue, under its own name or
// that of its standard residue, and the residue is of a standard kind; the documents write -1
// otherwise, but a scale may hold -1 itself, so the residue's flag tells.
inline bool hasHydrophobicity(const cChainResidue& residue) { return residue.hasHydrophobicity; }
