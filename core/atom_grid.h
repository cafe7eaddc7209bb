// SPDX-License-Identifier: GPL-3.0-or-later
// Uniform cubic grid over atom centres: the neighbour search of every geometric computation.
#pragma once

#include "residue_atom.h"

#include <vector>

class cAtomGrid {
public:
    // insertCount -1 stores all atomCount atoms, any other value the first insertCount; the cell
    // size always follows the full atomCount.
    cAtomGrid(const cResidueAtom* atoms, unsigned atomCount, sPoint maxPoint, sPoint minPoint, int insertCount);
    cAtomGrid(const cAtomGrid&) = delete;
    cAtomGrid& operator=(const cAtomGrid&) = delete;
    ~cAtomGrid();

    unsigned getGridIndex(double x, double y, double z) const;
    void insertAtom(const cResidueAtom& atom);

    // Copies of the stored atoms whose spheres, expanded by probeRadius each, may touch the
    // query's; neighbours must hold every stored atom.
    unsigned getNeighboursInRangeByRadius(const cResidueAtom& atom, double probeRadius, double maxAtomRadius,
                                          cResidueAtom* neighbours) const;
    // Copies of the stored atoms with centres at 0 < d <= range; neighbours must hold every stored atom.
    unsigned getNeighboursInRangeByCenter(const cResidueAtom& atom, double range, cResidueAtom* neighbours) const;
    // As above, into a buffer that grows with the result (cleared first).
    unsigned getNeighboursInRangeByCenter(const cResidueAtom& atom, double range,
                                          std::vector<cResidueAtom>& neighbours) const;

    unsigned cellCount = 0;
    int cellSize = 1;
    unsigned cellsX = 0;
    unsigned cellsY = 0;
    unsigned cellsZ = 0;
    double offsetX = 0;
    double offsetY = 0;
    double offsetZ = 0;

private:
    struct sEntry;
    std::vector<sEntry*> cells;
    std::vector<sEntry*> entries;
};
