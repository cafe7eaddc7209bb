// SPDX-License-Identifier: GPL-3.0-or-later
// The PDB reader and the copy of a structure.
//
// The reader keeps residue and chain windows as counts while it appends atoms and residues, and
// points the windows and the atoms' back-pointers once both arrays have their final size, so a
// structure of any size is read without a pointer into an array that later moves.
#include "pdb_peptide.h"

#include "string_operation.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace {

// Hands out the lines of a stream one by one, without their line feed (a carriage return before
// it stays). A line lies in the read buffer, or in an overflow text when it crosses the end of
// the buffer, so reading allocates nothing per line.
class cLineReader {
public:
    // sizeHint, when known and small, keeps a short stream from costing a whole chunk.
    cLineReader(std::istream& input, std::streamoff sizeHint)
        : input(input)
        , buffer(sizeHint >= 0 && std::size_t(sizeHint) < chunkSize ? std::size_t(sizeHint) + 1 : chunkSize)
    {
    }

    // False at the end of input; a last line without a line feed is still handed out.
    bool next(std::string_view& line)
    {
        overflow.clear();
        bool overflowing = false;
        for (;;) {
            if (begin < end) {
                const char* start = buffer.data() + begin;
                const std::size_t available = end - begin;
                if (const void* lineFeed = std::memchr(start, '\n', available)) {
                    const std::size_t length = static_cast<const char*>(lineFeed) - start;
                    begin += length + 1;
                    if (overflowing) {
                        overflow.append(start, length);
                        line = overflow;
                    } else {
                        line = std::string_view(start, length);
                    }
                    return true;
                }
                overflow.append(start, available);
                overflowing = true;
                begin = end;
            }
            if (exhausted) {
                line = overflow;
                return overflowing;
            }
            input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            begin = 0;
            end = static_cast<std::size_t>(input.gcount());
            exhausted = end == 0;
        }
    }

private:
    static constexpr std::size_t chunkSize = 1 << 16;

    std::istream& input;
    std::vector<char> buffer;
    std::string overflow;
    std::size_t begin = 0;
    std::size_t end = 0;
    bool exhausted = false;
};

bool startsWith(std::string_view line, std::string_view prefix)
{
    return line.size() >= prefix.size() && line.compare(0, prefix.size(), prefix) == 0;
}

// PDB columns are 1-based and inclusive; the line is known to be long enough.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last)
{
    return line.substr(first - 1, last - first + 1);
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Shortest records that hold the z coordinate (columns 47-54) and the identifier (63-66).
constexpr std::size_t shortestCoordinateRecord = 54;
constexpr std::size_t shortestHeaderRecord = 66;
// Lines this short are skipped whatever they hold.
constexpr std::size_t longestSkippedLine = 5;

// Residue name (columns 18-20), "_" and atom name (columns 13-16).
constexpr std::size_t longestRadiusKey = 3 + 1 + 4;

// Radius of an atom whose key the radii table lacks, and of a terminal OXT oxygen without one.
constexpr double defaultRadiusA = 1.6;
constexpr double terminalOxygenRadiusA = 1.4;

// The radii table as a hash map that also remembers the keys it lacks: a structure asks for
// the same few hundred keys again and again.
class cRadiusLookup {
public:
    explicit cRadiusLookup(const tRadiiTable& radii)
    {
        known.reserve(radii.size());
        for (const auto& [key, radius] : radii)
            known.emplace(key, sEntry { radius, true });
    }

    bool find(std::string_view key, double& radius)
    {
        auto found = known.find(key);
        if (found == known.end())
            found = known.emplace(std::string(key), sEntry { 0, false }).first;
        radius = found->second.radius;
        return found->second.inTable;
    }

private:
    struct sEntry {
        double radius;
        bool inTable;
    };
    // Looked up by string_view without building a key string.
    struct sHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view> {}(key); }
    };
    std::unordered_map<std::string, sEntry, sHash, std::equal_to<>> known;
};

// Room set aside before reading a stream of known size: about one atom per standard 80-column
// line and eight atoms per residue, up to a few million atoms. Larger structures grow the
// arrays; the windows are pointed only after reading, so growth is safe.
constexpr std::size_t typicalLineBytes = 81;
constexpr std::size_t typicalResidueAtoms = 8;
constexpr std::size_t largestReservedAtoms = std::size_t(1) << 22;

struct sClosedChain {
    std::string pdbId;
    std::string chainId;
    unsigned residueCount;
    unsigned atomCount;
};

} // namespace

unsigned cPdbPeptide::loadFromStream(std::istream& input, tRadiiTable radii, std::set<std::string>& radiiNotFound)
{
    std::set<std::string> nucleicAcidNames;
    std::set<std::string> aminoAcidNames;
    createNucleicAcidNamesSet(nucleicAcidNames);
    createAminoAcidNamesSet(aminoAcidNames);

    cRadiusLookup radiusLookup(radii);

    atoms.clear();
    residues.clear();
    chains.clear();
    input.clear();
    input.seekg(0, std::ios::end);
    const std::streamoff streamSize = input.fail() ? -1 : std::streamoff(input.tellg());
    input.seekg(0);
    if (input.fail())
        input.clear(); // not seekable: read from where it stands
    if (streamSize > 0) {
        atoms.reserve(std::min(static_cast<std::size_t>(streamSize) / typicalLineBytes, largestReservedAtoms));
        residues.reserve(atoms.capacity() / typicalResidueAtoms);
    }

    std::string currentResidueName;
    std::string currentResidueId;
    std::string currentChainId;
    std::size_t residueFirstAtom = 0;
    std::size_t chainFirstAtom = 0;
    std::size_t chainFirstResidue = 0;
    bool firstAtom = true;
    unsigned lineNumber = 0;
    std::vector<sClosedChain> closedChains;

    const std::string noText;

    auto closeResidue = [&](std::size_t endAtom) {
        eResidueType type = RT_UNDEFINED;
        if (nucleicAcidNames.count(currentResidueName))
            type = RT_NUCLEIC_ACID;
        else if (aminoAcidNames.count(currentResidueName))
            type = RT_AMINO_ACID;
        residues.emplace_back(
            currentResidueName, currentResidueId, nullptr, static_cast<unsigned>(endAtom - residueFirstAtom), type);
    };
    auto closeChain = [&](std::size_t endAtom) {
        closedChains.push_back({ pdbId, currentChainId == " " ? std::string("*") : currentChainId,
            static_cast<unsigned>(residues.size() - chainFirstResidue),
            static_cast<unsigned>(endAtom - chainFirstAtom) });
    };
    // Points the windows of every closed residue and chain into the final arrays.
    auto linkWindows = [&]() {
        std::size_t atomOffset = 0;
        for (cChainResidue& residue : residues) {
            residue.atoms = atoms.data() + atomOffset;
            for (unsigned i = 0; i < residue.atomCount; ++i)
                atoms[atomOffset + i].residue = &residue;
            atomOffset += residue.atomCount;
        }
        chains.reserve(closedChains.size());
        std::size_t residueOffset = 0;
        atomOffset = 0;
        for (const sClosedChain& closed : closedChains) {
            chains.emplace_back(closed.pdbId, closed.chainId, residues.data() + residueOffset, closed.residueCount,
                atoms.data() + atomOffset, closed.atomCount);
            residueOffset += closed.residueCount;
            atomOffset += closed.atomCount;
        }
    };
    auto stopAt = [&](unsigned rejectedLine) {
        linkWindows();
        return rejectedLine;
    };

    cLineReader reader(input, streamSize);
    std::string_view line;
    while (reader.next(line)) {
        // END also ends the first model at its ENDMDL.
        if (startsWith(line, "END"))
            break;
        ++lineNumber;
        if (line.size() <= longestSkippedLine)
            continue;

        if (startsWith(line, "ATOM")) {
            if (line.size() < shortestCoordinateRecord)
                return stopAt(lineNumber);
            const std::string_view atomName = trimmed(columns(line, 13, 16));
            const std::string_view atomId = trimmed(columns(line, 7, 11));
            const std::string_view residueName = trimmed(columns(line, 18, 20));
            const std::string_view chainId = columns(line, 22, 22);
            const std::string_view residueId = trimmed(columns(line, 23, 27));

            // The radius belongs to the name as read, before a leading N becomes NXT. Both names
            // are at most four characters, so the key fits its buffer.
            char radiusKey[longestRadiusKey];
            std::size_t keyLength = 0;
            for (char c : residueName)
                radiusKey[keyLength++] = c;
            radiusKey[keyLength++] = '_';
            for (char c : atomName)
                radiusKey[keyLength++] = c;
            const std::string_view key(radiusKey, keyLength);
            double radius = 0;
            if (!radiusLookup.find(key, radius)) {
                if (atomName == "OXT") {
                    radius = terminalOxygenRadiusA;
                } else {
                    radius = defaultRadiusA;
                    radiiNotFound.emplace(key);
                }
            }

            double x = 0;
            double y = 0;
            double z = 0;
            if (!readDecimal(trimmed(columns(line, 31, 38)), x) || !readDecimal(trimmed(columns(line, 39, 46)), y)
                || !readDecimal(trimmed(columns(line, 47, 54)), z))
                return stopAt(lineNumber);

            const bool newChain = caseInvarCompare(chainId, currentChainId) != 0;
            cResidueAtom& atom = atoms.emplace_back(noText, noText, x, y, z, radius);
            atom.atomName = newChain && atomName == "N" ? std::string_view("NXT") : atomName;
            atom.atomId = atomId;
            const std::size_t appended = atoms.size() - 1;

            if (firstAtom) {
                currentResidueName = residueName;
                currentResidueId = residueId;
                currentChainId = chainId;
            }
            if (caseInvarCompare(residueId, currentResidueId) != 0 || caseInvarCompare(chainId, currentChainId) != 0) {
                closeResidue(appended);
                currentResidueName = residueName;
                currentResidueId = residueId;
                residueFirstAtom = appended;
            }
            firstAtom = false;
            if (caseInvarCompare(chainId, currentChainId) != 0) {
                closeChain(appended);
                currentChainId = chainId;
                chainFirstResidue = residues.size();
                chainFirstAtom = appended;
            }
        } else if (startsWith(line, "HEADER")) {
            if (line.size() < shortestHeaderRecord)
                return stopAt(lineNumber);
            pdbId = columns(line, 63, 66);
        } else if (startsWith(line, "HETATM")) {
            if (line.size() < shortestCoordinateRecord)
                return stopAt(lineNumber);
        }
    }

    closeResidue(atoms.size());
    closeChain(atoms.size());
    linkWindows();
    setMinMaxPoints(atoms.data(), static_cast<unsigned>(atoms.size()), &maxPoint, &minPoint);
    asaTotal = 0;
    asaSideChain = 0;
    asaBackbone = 0;
    asaPolar = 0;
    asaNonPolar = 0;
    return 0;
}

cPdbPeptide::cPdbPeptide(const cPdbPeptide& other)
    : pdbId(other.pdbId)
    , maxPoint(other.maxPoint)
    , minPoint(other.minPoint)
    , atoms(other.atoms)
    , asaTotal(other.asaTotal)
    , asaSideChain(other.asaSideChain)
    , asaBackbone(other.asaBackbone)
    , asaPolar(other.asaPolar)
    , asaNonPolar(other.asaNonPolar)
{
    // The atoms came over with the source's back-pointers; an atom outside every residue window
    // (only in a structure whose reading stopped early) must not keep one.
    for (cResidueAtom& atom : atoms)
        atom.residue = nullptr;

    // Fresh residues: identity and window only, computed values as after construction.
    residues.reserve(other.residues.size());
    std::size_t atomOffset = 0;
    for (const cChainResidue& source : other.residues) {
        residues.emplace_back(
            source.residueName, source.residueId, atoms.data() + atomOffset, source.atomCount, source.residueType);
        atomOffset += source.atomCount;
    }
    for (cChainResidue& residue : residues) {
        for (unsigned i = 0; i < residue.atomCount; ++i)
            residue.atoms[i].residue = &residue;
    }

    chains.reserve(other.chains.size());
    std::size_t residueOffset = 0;
    atomOffset = 0;
    for (const cProteinChain& source : other.chains) {
        chains.emplace_back(pdbId, source.chainId, residues.data() + residueOffset, source.residueCount,
            atoms.data() + atomOffset, source.atomCount);
        residueOffset += source.residueCount;
        atomOffset += source.atomCount;
    }
}
