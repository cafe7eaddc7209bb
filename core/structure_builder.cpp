// SPDX-License-Identifier: GPL-3.0-or-later
// The record builder shared by the structure readers.
//
// Residue and chain windows are kept as counts while atoms and residues are appended, and are
// pointed into the arrays only once both have their final size, so a structure of any size is
// built without a pointer into an array that later moves.
#include "structure_builder.h"

#include "pdb_peptide.h"
#include "string_operation.h"

namespace {

// Radius of an atom whose key the radii table lacks, and of a terminal OXT oxygen without one.
constexpr double defaultRadiusA = 1.6;
constexpr double terminalOxygenRadiusA = 1.4;

// Residue name, "_" and atom name fit this buffer for every PDB record; longer keys (possible
// in mmCIF) are built in a string.
constexpr std::size_t shortRadiusKey = 16;

// About eight atoms per residue, to size the residue array with the atom array.
constexpr std::size_t typicalResidueAtoms = 8;

} // namespace

cRadiusLookup::cRadiusLookup(const tRadiiTable& radii)
{
    known.reserve(radii.size());
    for (const auto& [key, radius] : radii)
        known.emplace(key, sEntry { radius, true });
}

bool cRadiusLookup::find(std::string_view key, double& radius)
{
    auto found = known.find(key);
    if (found == known.end())
        found = known.emplace(std::string(key), sEntry { 0, false }).first;
    radius = found->second.radius;
    return found->second.inTable;
}

cStructureBuilder::cStructureBuilder(cPdbPeptide& structure, const tRadiiTable& radii,
    std::set<std::string>& radiiNotFound, const sReadingOptions& options)
    : structure(structure)
    , radiusLookup(radii)
    , radiiNotFound(radiiNotFound)
    , options(options)
{
    createNucleicAcidNamesSet(nucleicAcidNames);
    createAminoAcidNamesSet(aminoAcidNames);
    structure.atoms.clear();
    structure.residues.clear();
    structure.chains.clear();
}

void cStructureBuilder::reserveAtoms(std::size_t expectedAtoms)
{
    structure.atoms.reserve(expectedAtoms);
    structure.residues.reserve(structure.atoms.capacity() / typicalResidueAtoms);
}

bool cStructureBuilder::readsRecord(bool hetero, std::string_view) const { return !hetero; }

double cStructureBuilder::radiusOf(std::string_view residueName, std::string_view atomName)
{
    char shortKey[shortRadiusKey];
    std::string_view key;
    const std::size_t keyLength = residueName.size() + 1 + atomName.size();
    if (keyLength <= shortRadiusKey) {
        std::size_t length = 0;
        for (char c : residueName)
            shortKey[length++] = c;
        shortKey[length++] = '_';
        for (char c : atomName)
            shortKey[length++] = c;
        key = std::string_view(shortKey, length);
    } else {
        longKey.assign(residueName);
        longKey += '_';
        longKey.append(atomName);
        key = longKey;
    }
    double radius = 0;
    if (radiusLookup.find(key, radius))
        return radius;
    if (atomName == "OXT")
        return terminalOxygenRadiusA;
    radiiNotFound.emplace(key);
    return defaultRadiusA;
}

void cStructureBuilder::addAtom(const sAtomRecord& record)
{
    if (!readsRecord(record.hetero, record.residueName))
        return;

    // The radius belongs to the name as read, before a leading N becomes NXT.
    const double radius = radiusOf(record.residueName, record.atomName);

    std::vector<cResidueAtom>& atoms = structure.atoms;
    const bool newChain = caseInvarCompare(record.chainId, currentChainId) != 0;
    static const std::string noText;
    cResidueAtom& atom = atoms.emplace_back(noText, noText, record.x, record.y, record.z, radius);
    atom.atomName = newChain && record.atomName == "N" ? std::string_view("NXT") : record.atomName;
    atom.atomId = record.atomId;
    const std::size_t appended = atoms.size() - 1;

    if (firstAtom) {
        currentResidueName = record.residueName;
        currentResidueId = record.residueId;
        currentChainId = record.chainId;
    }
    if (caseInvarCompare(record.residueId, currentResidueId) != 0
        || caseInvarCompare(record.chainId, currentChainId) != 0) {
        closeResidue(appended);
        currentResidueName = record.residueName;
        currentResidueId = record.residueId;
        residueFirstAtom = appended;
    }
    firstAtom = false;
    if (caseInvarCompare(record.chainId, currentChainId) != 0) {
        closeChain(appended);
        currentChainId = record.chainId;
        chainFirstResidue = structure.residues.size();
        chainFirstAtom = appended;
    }
}

void cStructureBuilder::closeResidue(std::size_t endAtom)
{
    eResidueType type = RT_UNDEFINED;
    if (nucleicAcidNames.count(currentResidueName))
        type = RT_NUCLEIC_ACID;
    else if (aminoAcidNames.count(currentResidueName))
        type = RT_AMINO_ACID;
    structure.residues.emplace_back(
        currentResidueName, currentResidueId, nullptr, static_cast<unsigned>(endAtom - residueFirstAtom), type);
}

void cStructureBuilder::closeChain(std::size_t endAtom)
{
    closedChains.push_back({ structure.pdbId, currentChainId == " " ? std::string("*") : currentChainId,
        static_cast<unsigned>(structure.residues.size() - chainFirstResidue),
        static_cast<unsigned>(endAtom - chainFirstAtom) });
}

void cStructureBuilder::linkWindows()
{
    std::vector<cResidueAtom>& atoms = structure.atoms;
    std::size_t atomOffset = 0;
    for (cChainResidue& residue : structure.residues) {
        residue.atoms = atoms.data() + atomOffset;
        for (unsigned i = 0; i < residue.atomCount; ++i)
            atoms[atomOffset + i].residue = &residue;
        atomOffset += residue.atomCount;
    }
    structure.chains.reserve(closedChains.size());
    std::size_t residueOffset = 0;
    atomOffset = 0;
    for (const sClosedChain& closed : closedChains) {
        structure.chains.emplace_back(closed.pdbId, closed.chainId, structure.residues.data() + residueOffset,
            closed.residueCount, atoms.data() + atomOffset, closed.atomCount);
        residueOffset += closed.residueCount;
        atomOffset += closed.atomCount;
    }
}

void cStructureBuilder::abandon() { linkWindows(); }

void cStructureBuilder::finish()
{
    closeResidue(structure.atoms.size());
    closeChain(structure.atoms.size());
    linkWindows();
    setMinMaxPoints(structure.atoms.data(), static_cast<unsigned>(structure.atoms.size()), &structure.maxPoint,
        &structure.minPoint);
    structure.asaTotal = 0;
    structure.asaSideChain = 0;
    structure.asaBackbone = 0;
    structure.asaPolar = 0;
    structure.asaNonPolar = 0;
}
