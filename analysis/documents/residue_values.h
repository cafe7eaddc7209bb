// SPDX-License-Identifier: GPL-3.0-or-later
// Which residue values the analysis left undefined, for the writers that cannot print the -1
// marker of the XML documents and tables: the CSV tables and the structure files.
#pragma once

#include "addition.h"
#include "chain_residue.h"

#include <cmath>

// -1 marks an area, relative area or index statistic that was not computed (areas, relative
// areas and both indices are never negative); a NaN is the deviation around an infinite average.
inline bool isUndefinedResidueValue(double value) { return value == -1.0 || std::isnan(value); }

// Hydrophobicity has no marker: it starts at 0 and stays so for a residue of no known kind or
// one the scale lacks, and a scale may hold -1 itself.
inline bool hasHydrophobicity(const cChainResidue& residue, const tHydrophobicityTable* scale)
{
    if (residue.residueType == RT_UNDEFINED)
        return false;
    return scale == nullptr || scale->find(residue.residueName) != scale->end();
}
