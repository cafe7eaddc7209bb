// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the reader tests: PDB lines in their fixed columns, reading a text or a file, and
// the check that every residue and chain window tiles the arrays.
#pragma once

#include "pdb_peptide.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace pdbfixture {

// An ATOM record with every field in its columns. residueId is the sequence number with an
// optional trailing insertion code ("52", "52A"); the coordinates are the raw 8-column fields,
// so that a test can put any text there.
inline std::string atomLine(int serial, const std::string& atomName, const std::string& residueName, char chainId,
    const std::string& residueId, const std::string& x, const std::string& y, const std::string& z,
    const char* record = "ATOM  ")
{
    std::string sequenceNumber = residueId;
    char insertionCode = ' ';
    if (!residueId.empty() && (residueId.back() < '0' || residueId.back() > '9')) {
        insertionCode = residueId.back();
        sequenceNumber.pop_back();
    }
    // Names of up to three characters start in column 14, as for one-letter elements.
    const std::string name = atomName.size() < 4 ? " " + atomName : atomName;
    char line[128];
    std::snprintf(line, sizeof line, "%-6s%5d %-4s %3s %c%4s%c   %8s%8s%8s  1.00  0.00           %c", record, serial,
        name.c_str(), residueName.c_str(), chainId, sequenceNumber.c_str(), insertionCode, x.c_str(), y.c_str(),
        z.c_str(), atomName.empty() ? 'C' : atomName[0]);
    return std::string(line) + "\n";
}

inline std::string atomLine(int serial, const std::string& atomName, const std::string& residueName, char chainId,
    const std::string& residueId, double x = 0, double y = 0, double z = 0, const char* record = "ATOM  ")
{
    char fields[3][32];
    std::snprintf(fields[0], sizeof fields[0], "%8.3f", x);
    std::snprintf(fields[1], sizeof fields[1], "%8.3f", y);
    std::snprintf(fields[2], sizeof fields[2], "%8.3f", z);
    return atomLine(serial, atomName, residueName, chainId, residueId, fields[0], fields[1], fields[2], record);
}

// A HEADER record whose columns 63-66 hold the identifier.
inline std::string headerLine(const std::string& identifier)
{
    char line[128];
    std::snprintf(line, sizeof line, "HEADER    %-40s%-12s%-4s", "HYDROLASE", "01-JAN-00", identifier.c_str());
    return std::string(line) + "\n";
}

struct sReadResult {
    unsigned stoppedAt = 0;
    std::set<std::string> radiiNotFound;
};

inline sReadResult readText(cPdbPeptide& peptide, const std::string& text, const tRadiiTable& radii = {})
{
    std::istringstream input(text);
    sReadResult result;
    result.stoppedAt = peptide.loadFromStream(input, radii, result.radiiNotFound);
    return result;
}

inline sReadResult readFile(cPdbPeptide& peptide, const std::string& path, const tRadiiTable& radii = {})
{
    std::ifstream input(path, std::ios::binary);
    sReadResult result;
    result.stoppedAt = input ? peptide.loadFromStream(input, radii, result.radiiNotFound) : ~0u;
    return result;
}

// Empty when the residue windows tile the atom array in order, every atom points back at the
// residue that holds it, and the chain windows tile both arrays; otherwise what is wrong. After a
// read that stopped early the last residue and chain are open, so `complete` is false there.
inline std::string windowProblem(const cPdbPeptide& peptide, bool complete = true)
{
    std::size_t atomOffset = 0;
    for (std::size_t r = 0; r < peptide.residues.size(); ++r) {
        const cChainResidue& residue = peptide.residues[r];
        if (atomOffset + residue.atomCount > peptide.atoms.size())
            return "residue " + std::to_string(r) + " runs past the atoms";
        if (residue.atoms != peptide.atoms.data() + atomOffset)
            return "residue " + std::to_string(r) + " does not start after its predecessor";
        for (unsigned a = 0; a < residue.atomCount; ++a) {
            if (residue.atoms[a].residue != &residue)
                return "atom " + std::to_string(atomOffset + a) + " does not point at its residue";
        }
        atomOffset += residue.atomCount;
    }
    if (complete && atomOffset != peptide.atoms.size())
        return "residues hold " + std::to_string(atomOffset) + " of " + std::to_string(peptide.atoms.size()) + " atoms";
    std::size_t residueOffset = 0;
    std::size_t chainAtomOffset = 0;
    for (std::size_t c = 0; c < peptide.chains.size(); ++c) {
        const cProteinChain& chain = peptide.chains[c];
        if (residueOffset + chain.residueCount > peptide.residues.size()
            || chainAtomOffset + chain.atomCount > peptide.atoms.size())
            return "chain " + std::to_string(c) + " runs past the arrays";
        if (chain.residues != peptide.residues.data() + residueOffset
            || chain.atoms != peptide.atoms.data() + chainAtomOffset)
            return "chain " + std::to_string(c) + " does not start after its predecessor";
        unsigned residueAtoms = 0;
        for (unsigned r = 0; r < chain.residueCount; ++r)
            residueAtoms += chain.residues[r].atomCount;
        if (residueAtoms != chain.atomCount)
            return "chain " + std::to_string(c) + " residues and atoms disagree";
        residueOffset += chain.residueCount;
        chainAtomOffset += chain.atomCount;
    }
    if (complete && residueOffset != peptide.residues.size())
        return "chains hold " + std::to_string(residueOffset) + " of " + std::to_string(peptide.residues.size())
            + " residues";
    return {};
}

} // namespace pdbfixture
