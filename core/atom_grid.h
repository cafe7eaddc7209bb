// SPDX-License-Identifier: GPL-3.0-or-later
// Uniform cubic grid over atom centres: the neighbour search of every geometric computation.
#pragma once

#include "residue_atom.h"
#include "slice_sphere.h"

#include <vector>

class cAtomGrid {
public:
    // What the grid keeps of its atoms: whole copies, or only what the index and count queries
    // read (positions and radii), for computations over many atoms that need no more; spheres
    // adds the slice spheres that getNeighbourSpheresByRadius hands out.
    enum class eCopies { whole, positions, spheres };

    // insertCount -1 stores all atomCount atoms, any other value the first insertCount; the cell
    // size always follows the full atomCount. Without whole copies, storedAtom and the copying
    // queries are not available. A large grid is sorted on up to threads threads, into the same
    // grid.
    cAtomGrid(const cResidueAtom* atoms, unsigned atomCount, sPoint maxPoint, sPoint minPoint, int insertCount,
        eCopies copies = eCopies::whole, unsigned threads = 1);
    cAtomGrid(const cAtomGrid&) = delete;
    cAtomGrid& operator=(const cAtomGrid&) = delete;
    ~cAtomGrid();

    // Cell of a point already shifted by the offsets; a point outside the box is filed in the
    // nearest border cell.
    unsigned getGridIndex(double x, double y, double z) const;
    // Copies of the stored atoms whose spheres, expanded by probeRadius each, may touch the
    // query's; neighbours must hold every stored atom.
    unsigned getNeighboursInRangeByRadius(
        const cResidueAtom& atom, double probeRadius, double maxAtomRadius, cResidueAtom* neighbours) const;
    // Copies of the stored atoms with centres at 0 < d <= range; neighbours must hold every stored atom.
    unsigned getNeighboursInRangeByCenter(const cResidueAtom& atom, double range, cResidueAtom* neighbours) const;
    // As above, into a buffer that grows with the result (cleared first).
    unsigned getNeighboursInRangeByCenter(
        const cResidueAtom& atom, double range, std::vector<cResidueAtom>& neighbours) const;

    // The same queries without copying: the insertion positions (0 for the first atom filed) of
    // the atoms they would return, in the same order. indices is cleared first.
    unsigned getNeighbourIndicesByRadius(
        const cResidueAtom& atom, double probeRadius, double maxAtomRadius, std::vector<unsigned>& indices) const;
    unsigned getNeighbourIndicesByCenter(const cResidueAtom& atom, double range, std::vector<unsigned>& indices) const;
    // The radius query of the area computations: the first n entries (n returned) of indices and
    // spheres are the insertion positions and slice spheres of the atoms getNeighbourIndicesByRadius
    // returns, in the same order. Both buffers only grow: what follows the first n is scratch.
    // Needs eCopies::spheres.
    unsigned getNeighbourSpheresByRadius(const cResidueAtom& atom, double probeRadius, double maxAtomRadius,
        std::vector<unsigned>& indices, std::vector<sSliceSphere>& spheres) const;
    // The same query without the copies: the first n entries (n returned) of positions locate the
    // spheres in sliceSpheres(), in the same order. positions only grows.
    unsigned getNeighbourSpherePositionsByRadius(
        const cResidueAtom& atom, double probeRadius, double maxAtomRadius, std::vector<unsigned>& positions) const
    {
        return collectPositionsByRadius(atom, probeRadius, maxAtomRadius, positions);
    }
    // The slice spheres of the stored atoms, with eCopies::spheres.
    const sSliceSphere* sliceSpheres() const { return entrySpheres.data(); }
    // The insertion position of the atom at a position of those queries.
    unsigned atomIndexAt(unsigned position) const { return entryAtomIndex[position]; }
    // Number of atoms the centre query would return.
    unsigned countNeighboursInRangeByCenter(const cResidueAtom& atom, double range) const;

    unsigned storedAtomCount() const { return static_cast<unsigned>(entryAtomIndex.size()); }
    const cResidueAtom& storedAtom(unsigned index) const { return storedAtoms[index]; }

    unsigned cellCount = 0;
    int cellSize = 1;
    unsigned cellsX = 0;
    unsigned cellsY = 0;
    unsigned cellsZ = 0;
    double offsetX = 0;
    double offsetY = 0;
    double offsetZ = 0;

private:
    // A stored atom for the distance tests, with its cell coordinates, as the entry arrays hold
    // it.
    struct sEntry {
        double x;
        double y;
        double z;
        double radius;
        unsigned cellX;
        unsigned cellY;
        unsigned cellZ;
        unsigned atomIndex;
    };
    struct sCellRange {
        unsigned first[3];
        unsigned end[3];
    };

    void cellOf(const cResidueAtom& atom, unsigned& cellX, unsigned& cellY, unsigned& cellZ) const;
    void sortIntoCells(const cResidueAtom* atoms, unsigned count, unsigned threads);
    sCellRange centreRange(const cResidueAtom& atom, double range) const;
    // Calls prepareRow(entries in the row) before each row of storage cells, then
    // visit(entry position, taken) for each entry in it, taken when the entry lies in the searched
    // cells and accept(entry) holds.
    template <class Accept, class Visit, class Prepare>
    void visitRange(const sCellRange& range, Accept&& accept, Visit&& visit, Prepare&& prepareRow) const;
    // The indices of the entries visitRange takes, into indices (which holds them alone after).
    template <class Accept>
    unsigned collectIndices(const sCellRange& range, Accept&& accept, std::vector<unsigned>& indices) const;
    sCellRange radiusRange(const cResidueAtom& atom, double probeRadius, double maxAtomRadius) const;
    // The entry positions of the radius query's atoms, in order, into the first n (returned)
    // entries of positions, which only grows.
    unsigned collectPositionsByRadius(
        const cResidueAtom& atom, double probeRadius, double maxAtomRadius, std::vector<unsigned>& positions) const;
    // The same four entries at a time with AVX2, for grids without merged cells, reading only the
    // cells that the ball of the largest reach overlaps.
    unsigned collectByRadiusAvx2(
        const sCellRange& range, const cResidueAtom& atom, double probeRadius, std::vector<unsigned>& positions) const;
    // The spheres at the given entry positions into spheres, and the positions replaced by the
    // insertion positions, with AVX2.
    void copySpheresAvx2(unsigned count, unsigned* positions, sSliceSphere* spheres) const;

    // Copies in insertion order; what the copying queries hand out (empty without whole copies).
    std::vector<cResidueAtom> storedAtoms;
    // The entries, sorted by storage cell, within a cell the most recent insertion first: their
    // positions, radii, insertion positions and cells, one array each.
    std::vector<double> entryX;
    std::vector<double> entryY;
    std::vector<double> entryZ;
    std::vector<double> entryRadius;
    std::vector<unsigned> entryAtomIndex;
    std::vector<unsigned> entryCellX;
    std::vector<unsigned> entryCellY;
    std::vector<unsigned> entryCellZ;
    sEntry storedEntry(unsigned e) const
    {
        return { entryX[e], entryY[e], entryZ[e], entryRadius[e], entryCellX[e], entryCellY[e], entryCellZ[e],
            entryAtomIndex[e] };
    }
    // The entries' coordinates shifted by the offsets, and their radii, in single precision, and
    // the largest shifted coordinate (not a number when one is not).
    std::vector<float> singleX;
    std::vector<float> singleY;
    std::vector<float> singleZ;
    std::vector<float> singleRadius;
    double largestShifted = 0;
    // The slice spheres of the entries, with eCopies::spheres.
    std::vector<sSliceSphere> entrySpheres;
    bool keepsSpheres = false;
    // The largest and smallest radius of a stored atom: no entry farther than the query's radius
    // plus the largest plus twice the probe is taken.
    double largestRadius = 0;
    double smallestRadius = 0;
    // entries[cellStart[c] .. cellStart[c + 1]) lie in storage cell c.
    std::vector<unsigned> cellStart;
    // A storage cell spans 2^storageShift cells per axis, so that a flat or sparse box does not
    // allocate a cell array far larger than its atoms.
    unsigned storageShift = 0;
    unsigned storageX = 1;
    unsigned storageY = 1;
    unsigned storageZ = 1;
};
