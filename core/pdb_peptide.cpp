// SPDX-License-Identifier: GPL-3.0-or-later
// The PDB reader and the copy of a structure. The reader cuts each line into its fixed columns
// and hands the atom records to the shared record builder.
#include "pdb_peptide.h"

#include "string_operation.h"
#include "structure_builder.h"

#include <algorithm>
#include <cstring>
#include <string_view>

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

// Columns of a line that may end before them: the missing columns read as blanks, so the view
// holds what the line has of them.
std::string_view paddedColumns(std::string_view line, std::size_t first, std::size_t last)
{
    if (line.size() < first)
        return {};
    return line.substr(first - 1, std::min(last, line.size()) - first + 1);
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Shortest record that holds the z coordinate (columns 47-54). Other columns read as blanks
// where a line ends before them, but a coordinate cut short would be a different number.
constexpr std::size_t shortestCoordinateRecord = 54;
// Lines this short are skipped whatever they hold.
constexpr std::size_t longestSkippedLine = 5;

// Room set aside before reading a stream of known size: about one atom per standard 80-column
// line, up to a few million atoms. Larger structures grow the arrays.
constexpr std::size_t typicalLineBytes = 81;
constexpr std::size_t largestReservedAtoms = std::size_t(1) << 22;

// The element symbol, right-aligned in columns 77-78 where a line reaches them; blanks are not
// part of it.
std::string_view elementColumns(std::string_view line)
{
    constexpr std::size_t elementStart = 76;
    if (line.size() <= elementStart)
        return {};
    std::string_view element = line.substr(elementStart, 2);
    if (element.front() == ' ')
        element.remove_prefix(1);
    if (!element.empty() && element.back() == ' ')
        element.remove_suffix(1);
    return element;
}

} // namespace

unsigned cPdbPeptide::loadFromStream(std::istream& input, tRadiiTable radii, std::set<std::string>& radiiNotFound,
    const sReadingOptions& options, std::size_t modelIndex, std::size_t expectedBytes, std::string* reason)
{
    cStructureBuilder builder(*this, radii, radiiNotFound, options);

    input.clear();
    input.seekg(0, std::ios::end);
    const std::streamoff streamSize = input.fail() ? -1 : std::streamoff(input.tellg());
    input.seekg(0);
    if (input.fail())
        input.clear(); // not seekable: read from where it stands
    const std::size_t knownBytes = streamSize > 0 ? static_cast<std::size_t>(streamSize) : expectedBytes;
    if (knownBytes > 0)
        builder.reserveAtoms(std::min(knownBytes / typicalLineBytes, largestReservedAtoms));

    unsigned lineNumber = 0;
    auto stopAt = [&](unsigned rejectedLine) {
        builder.abandon();
        return rejectedLine;
    };

    cLineReader reader(input, streamSize);
    std::string_view line;
    sAtomRecord record;
    // Records before the first MODEL record belong to the first model; model n (from 0) starts
    // at the (n+1)-th MODEL record.
    std::size_t modelsOpened = 0;
    bool inWantedModel = modelIndex == 0;
    while (reader.next(line)) {
        // END ends the file, and the ENDMDL of the wanted model ends its atoms; the ENDMDL of an
        // earlier model is passed over (and counted, so that line numbers stay the file's).
        if (startsWith(line, "END")) {
            if (inWantedModel || !startsWith(line, "ENDMDL"))
                break;
            ++lineNumber;
            continue;
        }
        ++lineNumber;
        if (line.size() <= longestSkippedLine)
            continue;
        if (startsWith(line, "MODEL ")) {
            ++modelsOpened;
            inWantedModel = modelsOpened == modelIndex + 1;
            continue;
        }

        const bool atomRecord = startsWith(line, "ATOM");
        const bool heteroRecord = !atomRecord && startsWith(line, "HETATM");
        if ((atomRecord || heteroRecord) && !inWantedModel)
            continue;
        if (atomRecord || heteroRecord) {
            if (line.size() < shortestCoordinateRecord)
                return stopAt(lineNumber);
            record.residueName = trimmed(columns(line, 18, 20));
            if (!builder.readsRecord(heteroRecord, record.residueName))
                continue;
            record.hetero = heteroRecord;
            record.atomId = trimmed(columns(line, 7, 11));
            record.atomName = trimmed(columns(line, 13, 16));
            record.alternateLocation = columns(line, 17, 17);
            record.chainId = columns(line, 22, 22);
            record.residueId = trimmed(columns(line, 23, 27));
            record.element = elementColumns(line);
            double* coordinates[3] = { &record.x, &record.y, &record.z };
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const std::string_view field = trimmed(columns(line, 31 + 8 * axis, 38 + 8 * axis));
                const eNumberRead read = readDecimalNumber(field, *coordinates[axis]);
                if (read != eNumberRead::ok) {
                    if (reason)
                        *reason = std::string(1, char('x' + axis)) + " coordinate " + numberProblemText(field, read);
                    return stopAt(lineNumber);
                }
            }
            builder.addAtom(record);
        } else if (startsWith(line, "MODRES")) {
            // The standard parent of a modified residue: its name in columns 13-15, the parent's
            // in 25-27.
            builder.addModifiedResidue(trimmed(paddedColumns(line, 13, 15)), trimmed(paddedColumns(line, 25, 27)));
        } else if (startsWith(line, "HEADER")) {
            // A HEADER cut short (a bare HEADER, or one without the identifier columns) reads as
            // if padded with blanks.
            pdbId = paddedColumns(line, 63, 66);
            pdbId.resize(4, ' ');
        }
    }

    builder.finish();
    return 0;
}

cPdbPeptide::cPdbPeptide(const cPdbPeptide& other)
    : pdbId(other.pdbId)
    , modelNumber(other.modelNumber)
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
        residues
            .emplace_back(
                source.residueName, source.residueId, atoms.data() + atomOffset, source.atomCount, source.residueType)
            .standardName
            = source.standardName;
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
