// SPDX-License-Identifier: GPL-3.0-or-later
// The record builder shared by the structure readers.
//
// Residue and chain windows are kept as counts while atoms and residues are appended, and are
// pointed into the arrays only once both have their final size, so a structure of any size is
// built without a pointer into an array that later moves.
#include "structure_builder.h"

#include "atom_parallel.h"
#include "pdb_peptide.h"
#include "residue_aliases.h"
#include "string_operation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

// Radius of an atom whose key the radii table lacks, and of a terminal OXT oxygen without one.
constexpr double defaultRadiusA = 1.6;
constexpr double terminalOxygenRadiusA = 1.4;

// Room for residues of four atoms on average, to size the residue array with the atom array: a
// protein has about eight, and room never filled costs address space only, while a residue array
// grown at the end of a large structure would move every residue once more.
constexpr std::size_t fewestResidueAtoms = 4;

bool isWater(std::string_view residueName)
{
    return residueName == "HOH" || residueName == "DOD" || residueName == "WAT";
}

// mmCIF writes "." or "?" where a PDB file leaves the column blank.
bool isBlankLocation(std::string_view location)
{
    return location.empty()
        || (location.size() == 1 && (location[0] == ' ' || location[0] == '.' || location[0] == '?'));
}

// Text equality without a library call for the one-character ids of PDB files.
bool sameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    return a.size() == 1 ? a[0] == b[0] : a == b;
}

// The element symbol a record gives: one or two letters. Older PDB files hold a segment id and
// line numbers in columns 73-80 ("1HPV 186"), and mmCIF writes ? or . for none: no element.
std::string_view elementSymbol(std::string_view given)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (given.empty() || given.size() > 2 || !std::all_of(given.begin(), given.end(), letter))
        return {};
    return given;
}

// Hydrogen or deuterium by the element symbol; without one, by the name, whose element letter
// follows any leading digits (1HB, 2HG1 in older files).
bool isHydrogen(std::string_view element, std::string_view atomName)
{
    if (!element.empty())
        return element.size() == 1
            && (element[0] == 'H' || element[0] == 'D' || element[0] == 'h' || element[0] == 'd');
    std::size_t first = 0;
    while (first < atomName.size() && atomName[first] >= '0' && atomName[first] <= '9')
        ++first;
    return first < atomName.size() && (atomName[first] == 'H' || atomName[first] == 'D');
}

} // namespace

cRadiusLookup::cRadiusLookup(const tRadiiTable& radii, bool wholeTable)
    : table(&radii)
{
    if (!wholeTable)
        return;
    known.reserve(radii.size());
    for (const auto& [key, radius] : radii)
        known.emplace(key, sEntry { radius, true });
}

bool cRadiusLookup::find(std::string_view key, double& radius)
{
    auto found = known.find(key);
    if (found == known.end()) {
        std::string name(key);
        const auto inTable = table->find(name);
        const sEntry entry = inTable != table->end() ? sEntry { inTable->second, true } : sEntry { 0, false };
        found = known.emplace(std::move(name), entry).first;
    }
    radius = found->second.radius;
    return found->second.inTable;
}

cRadiusResolver::cRadiusResolver(const tRadiiTable& radii, bool wholeTable)
    : lookup(radii, wholeTable)
{
}

std::string_view cRadiusResolver::radiusKey(std::string_view residueName, std::string_view atomName, char* shortKey)
{
    const std::size_t keyLength = residueName.size() + 1 + atomName.size();
    if (keyLength > shortKeyLength) {
        longKey.assign(residueName);
        longKey += '_';
        longKey.append(atomName);
        return longKey;
    }
    std::size_t length = 0;
    for (char c : residueName)
        shortKey[length++] = c;
    shortKey[length++] = '_';
    for (char c : atomName)
        shortKey[length++] = c;
    return std::string_view(shortKey, length);
}

bool cRadiusResolver::findRadius(std::string_view residueName, std::string_view atomName, double& radius)
{
    char shortKey[shortKeyLength];
    if (lookup.find(radiusKey(residueName, atomName, shortKey), radius))
        return true;
    // A variant such as HID takes the radii of its standard residue unless the table has its own.
    const std::string_view standardName = standardResidueName(residueName);
    if (standardName != residueName) {
        char standardKey[shortKeyLength];
        if (lookup.find(radiusKey(standardName, atomName, standardKey), radius))
            return true;
    }
    // A radii file of the older spelling names the sugar atoms C1*, not C1'.
    if (atomName.find('\'') != std::string_view::npos) {
        std::string asteriskName(atomName);
        for (char& c : asteriskName) {
            if (c == '\'')
                c = '*';
        }
        char asteriskKey[shortKeyLength];
        if (lookup.find(radiusKey(standardName, asteriskName, asteriskKey), radius))
            return true;
    }
    return false;
}

cStructureBuilder::cStructureBuilder(cPdbPeptide& structure, const tRadiiTable& radii,
    std::set<std::string>& radiiNotFound, const sReadingOptions& options, unsigned threads)
    : structure(structure)
    , threads(std::max(threads, 1u))
    , atomsAhead(this->threads > 1)
    , residuesAhead(this->threads > 1, std::size_t(1) << 13)
    , radiusResolver(radii)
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
    structure.residues.reserve(structure.atoms.capacity() / fewestResidueAtoms);
}

bool cStructureBuilder::readsRecord(bool hetero, std::string_view residueName) const
{
    return !hetero || (options.heteroAsAtoms && !isWater(residueName));
}

std::string_view cStructureBuilder::standardParent(std::string_view residueName) const
{
    const std::string name(residueName);
    if (aminoAcidNames.count(name) || nucleicAcidNames.count(name))
        return residueName;
    const std::string_view standardName = standardResidueName(residueName);
    if (standardName != residueName)
        return standardName;
    if (const auto found = fileParents.find(name); found != fileParents.end())
        return found->second;
    return modifiedResidueParent(residueName);
}

void cStructureBuilder::addModifiedResidue(std::string_view residueName, std::string_view parentName)
{
    const std::string name(residueName);
    const std::string parent(standardResidueName(parentName));
    if (name.empty() || aminoAcidNames.count(name) || nucleicAcidNames.count(name))
        return;
    if (!aminoAcidNames.count(parent) && !nucleicAcidNames.count(parent))
        return;
    fileParents.emplace(name, parent);
}

void cStructureBuilder::resolvePendingRadii()
{
    std::vector<cResidueAtom>& atoms = structure.atoms;
    // The sphere's vertical extent follows its radius.
    auto setRadius = [](cResidueAtom& atom, double radius) {
        atom.radius = radius;
        atom.zTop = atom.z + radius;
        atom.zBottom = atom.z - radius;
    };
    for (const sPendingRadius& pending : pendingRadii) {
        cResidueAtom& atom = atoms[pending.atom];
        const std::string_view residueName = pending.residueName;
        const std::string_view parent = standardParent(residueName);
        double radius = 0;
        if (!parent.empty() && parent != residueName && radiusResolver.findRadius(parent, pending.atomName, radius)) {
            setRadius(atom, radius);
            continue;
        }
        if (pending.atomName == "OXT") {
            setRadius(atom, terminalOxygenRadiusA);
            continue;
        }
        // Atoms that a modified residue adds to its parent (the selenium of MSE, the phosphate
        // of SEP) and the atoms of ligands are sized by their element.
        const bool modified = !parent.empty() && parent != residueName && parent != standardResidueName(residueName);
        radius = defaultRadiusA;
        if (modified || pending.hetero) {
            const std::string_view element
                = pending.element.empty() ? elementFromAtomName(pending.atomName, residueName) : pending.element;
            if (const double byElement = elementRadius(element); byElement > 0)
                radius = byElement;
        }
        setRadius(atom, radius);
        char shortKey[cRadiusResolver::shortKeyLength];
        char radiusText[32];
        std::snprintf(radiusText, sizeof radiusText, " %g", radius);
        radiiNotFound.emplace(
            std::string(radiusResolver.radiusKey(residueName, pending.atomName, shortKey)) + radiusText);
    }
    pendingRadii.clear();
}

void cStructureBuilder::setResidueKinds()
{
    // Each residue on its own: the name sets and the file's parents are only read.
    std::vector<cChainResidue>& residues = structure.residues;
    forEachPart(residues.size(), partsFor(structure.atoms.size()), [&](unsigned, std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            cChainResidue& residue = residues[r];
            const std::string_view parent = standardParent(residue.residueName);
            const std::string parentName(parent);
            if (nucleicAcidNames.count(parentName))
                residue.residueType = RT_NUCLEIC_ACID;
            else if (aminoAcidNames.count(parentName))
                residue.residueType = RT_AMINO_ACID;
            else
                residue.residueType = r < heteroResidues.size() && heteroResidues[r] ? RT_LIGAND : RT_UNDEFINED;
            // Variants and modified residues keep the name as read and look their tables up under
            // the standard one.
            if (!parent.empty() && parent != residue.residueName)
                residue.standardName = parentName;
        }
    });
}

bool cStructureBuilder::takesRecord(const sAtomRecord& record) const
{
    // The bundled radii are united-atom radii: hydrogens are part of their heavy atom.
    return readsRecord(record.hetero, record.residueName)
        && (options.keepHydrogens || !isHydrogen(elementSymbol(record.element), record.atomName));
}

void cStructureBuilder::addAtom(const sAtomRecord& record)
{
    if (!takesRecord(record))
        return;
    const std::string_view element = elementSymbol(record.element);

    // Chain ids compare exactly (A and a are two chains of a large complex); residue ids ignore
    // letter case.
    const bool newChain = firstAtom || !sameText(record.chainId, currentChainId);
    const bool newResidue = newChain || caseInvarCompare(record.residueId, currentResidueId) != 0;

    // One conformer: the first alternate location met in each residue, and every atom without
    // one.
    if (!options.allAlternateLocations) {
        if (newResidue)
            residueLocation.clear();
        if (!isBlankLocation(record.alternateLocation)) {
            if (residueLocation.empty())
                residueLocation = record.alternateLocation;
            else if (!sameText(record.alternateLocation, residueLocation))
                return;
        }
    }

    // The radius belongs to the name as read, before a leading N becomes NXT. An atom the table
    // lacks under its residue's name or its variant's waits for the parents that the file may
    // still name.
    double radius = record.radius;
    const bool radiusFound = record.radiusGiven
        ? record.radiusFound
        : radiusResolver.findRadius(record.residueName, record.atomName, radius);

    std::vector<cResidueAtom>& atoms = structure.atoms;
    static const std::string noText;
    atomsAhead.beforeAppend(atoms);
    cResidueAtom& atom = atoms.emplace_back(noText, noText, record.x, record.y, record.z, radius);
    atom.atomName = newChain && record.atomName == "N" ? std::string_view("NXT") : record.atomName;
    atom.atomId = record.atomId;
    std::copy(element.begin(), element.end(), atom.element);
    const std::size_t appended = atoms.size() - 1;
    if (!radiusFound)
        pendingRadii.push_back({ appended, std::string(record.residueName), std::string(record.atomName),
            std::string(element), record.hetero });

    if (firstAtom) {
        currentResidueName = record.residueName;
        currentResidueId = record.residueId;
        currentChainId = record.chainId;
        currentResidueHetero = record.hetero;
        setCurrentLabels(record);
        firstAtom = false;
        return;
    }
    if (newResidue) {
        closeResidue(appended);
        currentResidueName = record.residueName;
        currentResidueId = record.residueId;
        currentResidueHetero = record.hetero;
        setCurrentLabels(record);
        residueFirstAtom = appended;
    }
    if (newChain) {
        closeChain(appended);
        currentChainId = record.chainId;
        chainFirstResidue = structure.residues.size();
        chainFirstAtom = appended;
    }
}

void cStructureBuilder::addAtoms(std::size_t rowCount, const tRecordAt& recordAt)
{
    // Small batches are not worth the threads.
    constexpr std::size_t fewestRowsPerPart = 4096;
    // Rows per chunk handed to a free thread.
    constexpr std::size_t rowsPerChunk = 2048;
    const unsigned parts = static_cast<unsigned>(std::min<std::size_t>(threads, rowCount / fewestRowsPerPart));
    if (parts <= 1) {
        sAtomRecord record;
        std::string scratch;
        for (std::size_t row = 0; row < rowCount; ++row) {
            if (recordAt(row, record, scratch))
                addAtom(record);
        }
        return;
    }

    // Per row: whether addAtom would take it past its filters, and where it starts a chain or a
    // residue. Both depend only on the record taken last before it, which a record left out by
    // its alternate location never changes: such a record is of the same chain and residue.
    enum : std::uint8_t { rowTaken = 1, startsChain = 2, startsResidue = 4, hasLocation = 8, fromHetero = 16 };
    std::vector<std::uint8_t> rowFlags(rowCount, 0);
    forEachChunk(rowCount, rowsPerChunk, parts, [&](unsigned, std::size_t begin, std::size_t end) {
        // Two records in turn: the one read and the one taken before it, each with its texts.
        sAtomRecord records[2];
        std::string scratches[2];
        int before = 1;
        bool anyBefore = false;
        for (std::size_t row = begin; row-- > 0;) {
            if (recordAt(row, records[before], scratches[before]) && takesRecord(records[before])) {
                anyBefore = true;
                break;
            }
        }
        const bool nothingBefore = !anyBefore && firstAtom;
        std::string_view chainBefore = anyBefore ? records[before].chainId : std::string_view(currentChainId);
        std::string_view residueBefore = anyBefore ? records[before].residueId : std::string_view(currentResidueId);
        bool firstTaken = true;
        for (std::size_t row = begin; row < end; ++row) {
            sAtomRecord& record = records[1 - before];
            if (!recordAt(row, record, scratches[1 - before]) || !takesRecord(record))
                continue;
            const bool newChain = (firstTaken && nothingBefore) || !sameText(record.chainId, chainBefore);
            const bool newResidue = newChain || caseInvarCompare(record.residueId, residueBefore) != 0;
            rowFlags[row] = rowTaken | (newChain ? startsChain : 0) | (newResidue ? startsResidue : 0)
                | (isBlankLocation(record.alternateLocation) ? 0 : hasLocation) | (record.hetero ? fromHetero : 0);
            chainBefore = record.chainId;
            residueBefore = record.residueId;
            before = 1 - before;
            firstTaken = false;
        }
    });

    // In order: the alternate locations kept, and the residues and chains closed, as addAtom
    // keeps them, with the records' texts read again only where they are needed.
    const bool residueOpenBefore = !firstAtom;
    std::vector<std::uint32_t> keptRows;
    // The first rows of the residues opened in this batch, and the atom counts of those closed.
    std::vector<std::uint32_t> residueRows;
    std::vector<std::uint32_t> residueFirstKept;
    std::vector<unsigned> closedAtomCounts;
    std::size_t atomCount = structure.atoms.size();
    std::size_t residueCount = structure.residues.size();
    sAtomRecord record;
    std::string scratch;
    for (std::size_t row = 0; row < rowCount; ++row) {
        const std::uint8_t flags = rowFlags[row];
        if (!(flags & rowTaken))
            continue;
        const bool newChain = flags & startsChain;
        const bool newResidue = flags & startsResidue;
        if (!options.allAlternateLocations) {
            if (newResidue)
                residueLocation.clear();
            if (flags & hasLocation) {
                recordAt(row, record, scratch);
                if (residueLocation.empty())
                    residueLocation = record.alternateLocation;
                else if (!sameText(record.alternateLocation, residueLocation))
                    continue;
            }
        }
        const std::size_t appended = atomCount++;
        keptRows.push_back(static_cast<std::uint32_t>(row));
        if (firstAtom) {
            recordAt(row, record, scratch);
            currentChainId = record.chainId;
            currentResidueHetero = record.hetero;
            residueRows.push_back(static_cast<std::uint32_t>(row));
            residueFirstKept.push_back(static_cast<std::uint32_t>(keptRows.size() - 1));
            firstAtom = false;
            continue;
        }
        if (newResidue) {
            closedAtomCounts.push_back(static_cast<unsigned>(appended - residueFirstAtom));
            heteroResidues.push_back(currentResidueHetero);
            ++residueCount;
            currentResidueHetero = flags & fromHetero;
            residueRows.push_back(static_cast<std::uint32_t>(row));
            residueFirstKept.push_back(static_cast<std::uint32_t>(keptRows.size() - 1));
            residueFirstAtom = appended;
        }
        if (newChain) {
            closedChains.push_back({ structure.pdbId, currentChainId == " " ? std::string("*") : currentChainId,
                static_cast<unsigned>(residueCount - chainFirstResidue),
                static_cast<unsigned>(appended - chainFirstAtom) });
            recordAt(row, record, scratch);
            currentChainId = record.chainId;
            chainFirstResidue = residueCount;
            chainFirstAtom = appended;
        }
    }

    // The new atoms and closed residues, each from its record, on the threads; their pages were
    // mapped on the helper while the last batch was built.
    std::vector<cResidueAtom>& atoms = structure.atoms;
    std::vector<cChainResidue>& residues = structure.residues;
    const std::size_t firstNewAtom = atoms.size();
    const std::size_t firstNewResidue = residues.size();
    atomsAhead.beforeResize(atoms, atomCount);
    residuesAhead.beforeResize(residues, residueCount);
    atoms.resize(atomCount);
    residues.resize(residueCount);

    // A residue closed here that opened before the batch has the texts kept of its first atom;
    // the others, those of their first rows.
    const std::size_t openedBefore = residueOpenBefore ? 1 : 0;
    if (openedBefore && !closedAtomCounts.empty()) {
        cChainResidue& closed = residues[firstNewResidue];
        closed.residueName = currentResidueName;
        closed.residueId = currentResidueId;
        closed.labelAsymId = currentLabelAsymId;
        closed.labelSeqId = currentLabelSeqId;
        closed.labelEntityId = currentLabelEntityId;
        closed.atomCount = closedAtomCounts[0];
    }
    std::vector<std::vector<sPendingRadius>> partPending(parts);
    // A chunk of the kept atoms, and the closed residues whose first atoms are among them.
    forEachChunk(keptRows.size(), rowsPerChunk, parts, [&](unsigned part, std::size_t begin, std::size_t end) {
        sAtomRecord kept;
        std::string keptScratch;
        auto openedFrom = [&](std::size_t keptIndex) {
            return std::size_t(std::lower_bound(residueFirstKept.begin(), residueFirstKept.end(), keptIndex)
                - residueFirstKept.begin());
        };
        const std::size_t residueEnd = std::min(openedFrom(end) + openedBefore, closedAtomCounts.size());
        for (std::size_t j = openedFrom(begin) + openedBefore; j < residueEnd; ++j) {
            recordAt(residueRows[j - openedBefore], kept, keptScratch);
            cChainResidue& closed = residues[firstNewResidue + j];
            closed.residueName = kept.residueName;
            closed.residueId = kept.residueId;
            closed.labelAsymId = kept.labelAsymId;
            closed.labelSeqId = kept.labelSeqId;
            closed.labelEntityId = kept.labelEntityId;
            closed.atomCount = closedAtomCounts[j];
        }
        for (std::size_t k = begin; k < end; ++k) {
            const std::size_t row = keptRows[k];
            recordAt(row, kept, keptScratch);
            cResidueAtom& atom = atoms[firstNewAtom + k];
            atom.x = kept.x;
            atom.y = kept.y;
            atom.z = kept.z;
            atom.radius = kept.radius;
            atom.zTop = kept.z + kept.radius;
            atom.zBottom = kept.z - kept.radius;
            atom.atomName
                = (rowFlags[row] & startsChain) && kept.atomName == "N" ? std::string_view("NXT") : kept.atomName;
            atom.atomId = kept.atomId;
            const std::string_view element = elementSymbol(kept.element);
            std::copy(element.begin(), element.end(), atom.element);
            if (!kept.radiusFound)
                partPending[part].push_back({ firstNewAtom + k, std::string(kept.residueName),
                    std::string(kept.atomName), std::string(element), kept.hetero });
        }
    });
    for (std::vector<sPendingRadius>& pending : partPending)
        pendingRadii.insert(
            pendingRadii.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));

    // The residue still open keeps the texts of its first atom.
    if (!residueRows.empty()) {
        recordAt(residueRows.back(), record, scratch);
        currentResidueName = record.residueName;
        currentResidueId = record.residueId;
        setCurrentLabels(record);
    }
}

// A residue's label ids are those of its first atom.
void cStructureBuilder::setCurrentLabels(const sAtomRecord& record)
{
    currentLabelAsymId = record.labelAsymId;
    currentLabelSeqId = record.labelSeqId;
    currentLabelEntityId = record.labelEntityId;
}

void cStructureBuilder::closeResidue(std::size_t endAtom)
{
    // The kind waits for the end of the file, which may name the parents of modified residues
    // after their atoms.
    residuesAhead.beforeAppend(structure.residues);
    structure.residues.emplace_back(
        currentResidueName, currentResidueId, nullptr, static_cast<unsigned>(endAtom - residueFirstAtom), RT_UNDEFINED);
    cChainResidue& closed = structure.residues.back();
    closed.labelAsymId = currentLabelAsymId;
    closed.labelSeqId = currentLabelSeqId;
    closed.labelEntityId = currentLabelEntityId;
    heteroResidues.push_back(currentResidueHetero);
}

void cStructureBuilder::closeChain(std::size_t endAtom)
{
    closedChains.push_back({ structure.pdbId, currentChainId == " " ? std::string("*") : currentChainId,
        static_cast<unsigned>(structure.residues.size() - chainFirstResidue),
        static_cast<unsigned>(endAtom - chainFirstAtom) });
}

void cStructureBuilder::linkWindows()
{
    atomsAhead.wait();
    residuesAhead.wait();
    std::vector<cResidueAtom>& atoms = structure.atoms;
    std::vector<cChainResidue>& residues = structure.residues;
    std::size_t atomOffset = 0;
    for (cChainResidue& residue : residues) {
        residue.atoms = atoms.data() + atomOffset;
        atomOffset += residue.atomCount;
    }
    // The back-pointers touch every atom: on the threads for a large structure.
    forEachPart(residues.size(), partsFor(atoms.size()), [&](unsigned, std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            cChainResidue& residue = residues[r];
            for (unsigned i = 0; i < residue.atomCount; ++i)
                residue.atoms[i].residue = &residue;
        }
    });
    // The chains' windows here; their corners, each chain's own pass over its atoms, on the threads
    // for a large structure.
    std::vector<cProteinChain>& chains = structure.chains;
    const std::size_t firstChain = chains.size();
    chains.reserve(firstChain + closedChains.size());
    std::size_t residueOffset = 0;
    atomOffset = 0;
    for (const sClosedChain& closed : closedChains) {
        cProteinChain& chain = chains.emplace_back();
        chain.pdbId = closed.pdbId;
        chain.chainId = closed.chainId;
        chain.residues = residues.data() + residueOffset;
        chain.residueCount = closed.residueCount;
        chain.atoms = atoms.data() + atomOffset;
        chain.atomCount = closed.atomCount;
        residueOffset += closed.residueCount;
        atomOffset += closed.atomCount;
    }
    forEachChunk(
        chains.size() - firstChain, 1, partsFor(atoms.size()), [&](unsigned, std::size_t begin, std::size_t end) {
            for (std::size_t c = firstChain + begin; c < firstChain + end; ++c)
                setMinMaxPoints(chains[c].atoms, chains[c].atomCount, &chains[c].maxPoint, &chains[c].minPoint);
        });
}

void cStructureBuilder::setCorners()
{
    const std::vector<cResidueAtom>& atoms = structure.atoms;
    if (atoms.empty()) {
        setMinMaxPoints(atoms.data(), 0, &structure.maxPoint, &structure.minPoint);
        return;
    }
    // The corners of each part, then of the parts: the largest and smallest coordinates are the
    // same whichever way the atoms are grouped.
    const unsigned parts = partsFor(atoms.size());
    std::vector<sPoint> uppers(parts);
    std::vector<sPoint> lowers(parts);
    forEachPart(atoms.size(), parts, [&](unsigned part, std::size_t begin, std::size_t end) {
        setMinMaxPoints(atoms.data() + begin, static_cast<unsigned>(end - begin), &uppers[part], &lowers[part]);
    });
    sPoint upper = uppers[0];
    sPoint lower = lowers[0];
    for (unsigned part = 1; part < parts; ++part) {
        upper.x = std::max(upper.x, uppers[part].x);
        upper.y = std::max(upper.y, uppers[part].y);
        upper.z = std::max(upper.z, uppers[part].z);
        lower.x = std::min(lower.x, lowers[part].x);
        lower.y = std::min(lower.y, lowers[part].y);
        lower.z = std::min(lower.z, lowers[part].z);
    }
    structure.maxPoint = upper;
    structure.minPoint = lower;
}

void cStructureBuilder::abandon()
{
    resolvePendingRadii();
    setResidueKinds();
    linkWindows();
}

void cStructureBuilder::finish()
{
    closeResidue(structure.atoms.size());
    closeChain(structure.atoms.size());
    resolvePendingRadii();
    setResidueKinds();
    linkWindows();
    setCorners();
    structure.asaTotal = 0;
    structure.asaSideChain = 0;
    structure.asaBackbone = 0;
    structure.asaPolar = 0;
    structure.asaNonPolar = 0;
}
