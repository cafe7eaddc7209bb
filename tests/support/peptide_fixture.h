// SPDX-License-Identifier: GPL-3.0-or-later
// Structures built by hand for the contact tests: chains of residues with a few atoms each,
// laid out so that which residues touch is plain from the coordinates.
#pragma once

#include "pdb_peptide.h"

#include <memory>
#include <string>
#include <vector>

struct sFixtureAtom {
    std::string name;
    double x = 0;
    double y = 0;
    double z = 0;
    double radius = 1.8;
};

struct sFixtureResidue {
    std::string chainId;
    std::string residueId;
    std::string residueName;
    std::vector<sFixtureAtom> atoms;
    eResidueType residueType = RT_AMINO_ACID;
};

// Consecutive residues with the same chain identifier form one chain, in the order given.
inline std::unique_ptr<cPdbPeptide> buildPeptide(const std::string& pdbId, const std::vector<sFixtureResidue>& layout)
{
    auto peptide = std::make_unique<cPdbPeptide>();
    peptide->pdbId = pdbId;
    std::size_t atomCount = 0;
    for (const sFixtureResidue& residue : layout)
        atomCount += residue.atoms.size();
    peptide->atoms.reserve(atomCount);
    peptide->residues.reserve(layout.size());
    for (const sFixtureResidue& residue : layout) {
        for (const sFixtureAtom& atom : residue.atoms)
            peptide->atoms.emplace_back(
                atom.name, std::to_string(peptide->atoms.size() + 1), atom.x, atom.y, atom.z, atom.radius);
    }
    std::size_t firstAtom = 0;
    for (const sFixtureResidue& residue : layout) {
        peptide->residues.emplace_back(residue.residueName, residue.residueId, peptide->atoms.data() + firstAtom,
            static_cast<unsigned>(residue.atoms.size()), residue.residueType);
        for (std::size_t a = 0; a < residue.atoms.size(); ++a)
            peptide->atoms[firstAtom + a].residue = &peptide->residues.back();
        firstAtom += residue.atoms.size();
    }
    std::size_t firstResidue = 0;
    firstAtom = 0;
    while (firstResidue < layout.size()) {
        std::size_t end = firstResidue;
        std::size_t chainAtoms = 0;
        while (end < layout.size() && layout[end].chainId == layout[firstResidue].chainId)
            chainAtoms += layout[end++].atoms.size();
        peptide->chains.emplace_back(pdbId, layout[firstResidue].chainId, peptide->residues.data() + firstResidue,
            static_cast<unsigned>(end - firstResidue), peptide->atoms.data() + firstAtom,
            static_cast<unsigned>(chainAtoms));
        firstResidue = end;
        firstAtom += chainAtoms;
    }
    setMinMaxPoints(
        peptide->atoms.data(), static_cast<unsigned>(peptide->atoms.size()), &peptide->maxPoint, &peptide->minPoint);
    return peptide;
}

// A residue of three atoms N, CA, C stacked 1.5 A apart along z above (x, y, 0): the closest
// atoms of two such residues at the same y are the facing ones, |dx| apart.
inline sFixtureResidue stackedResidue(const std::string& chainId, const std::string& residueId,
    const std::string& residueName, double x, double y, eResidueType residueType = RT_AMINO_ACID)
{
    return { chainId, residueId, residueName, { { "N", x, y, 0 }, { "CA", x, y, 1.5 }, { "C", x, y, 3.0 } },
        residueType };
}

// Three chains whose contacts at 4.5 A are A52-B17 (4.0), A52A-B18 (4.3), A9-C1 (4.0) and
// A52-C-1 (4.0). A7 is far from everything; B20 is a water and B21 a single atom, both beside
// A9 and A10 and yet never in contact.
inline std::unique_ptr<cPdbPeptide> threeChainFixture()
{
    return buildPeptide("1FIX",
        {
            stackedResidue("A", "7", "SER", 0, -40),
            stackedResidue("A", "9", "LEU", 0, 20),
            stackedResidue("A", "10", "VAL", 0, 30),
            stackedResidue("A", "52", "ALA", 0, 0),
            stackedResidue("A", "52A", "GLY", 0, 10),
            stackedResidue("B", "17", "GLY", 4, 0),
            stackedResidue("B", "18", "SER", 4.3, 10),
            stackedResidue("B", "20", "HOH", 4, 20, RT_UNDEFINED),
            { "B", "21", "GLY", { { "CA", 4, 30, 1.5 } } },
            stackedResidue("C", "-1", "ALA", -4, 0),
            stackedResidue("C", "1", "TRP", -4, 20),
        });
}
