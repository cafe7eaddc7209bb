// SPDX-License-Identifier: GPL-3.0-or-later
// The PDB reader and the copy of a structure. The reader cuts each line into its fixed columns
// and hands the atom records to the shared record builder.
#include "pdb_peptide.h"

#include "line_blocks.h"
#include "string_operation.h"
#include "structure_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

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

// The text of a coordinate of an atom record, x, y or z.
std::string_view coordinateField(std::string_view line, std::size_t axis)
{
    return trimmed(columns(line, 31 + 8 * axis, 38 + 8 * axis));
}

// Why an atom record's coordinates cannot be read ("x coordinate `abc.de` is not a number").
std::string coordinateProblem(std::string_view line)
{
    double value = 0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const std::string_view field = coordinateField(line, axis);
        if (const eNumberRead read = readDecimalNumber(field, value); read != eNumberRead::ok)
            return std::string(1, char('x' + axis)) + " coordinate " + numberProblemText(field, read);
    }
    return {};
}

// What a parser found on one line that the sequential pass must see, in file order.
enum class ePdbLine : unsigned char {
    // An ATOM or HETATM record that can become an atom (see sPdbAtom).
    atom,
    // An ATOM or HETATM record too short to hold its coordinates.
    shortRecord,
    // An ATOM or HETATM record with a coordinate that is not a number.
    badNumber,
    model,
    endModel,
    // END or any record starting so other than ENDMDL: the file ends.
    end,
    header,
    // A MODRES record, in any model.
    modifiedResidue
};

struct sPdbEvent {
    ePdbLine kind;
    // The line's place in its block, from 0, where its text starts (for an atom: the atom's
    // place in sParsedPdbBlock::atoms) and, for a HEADER or MODRES record or a coordinate that is
    // not a number, its length.
    std::uint32_t line;
    std::uint32_t start;
    std::uint32_t length = 0;
};

// The fields of an atom record as offsets into its line, the coordinates read and the radius
// looked up: the work of a record that needs no earlier line, done on the parser threads.
struct sPdbAtom {
    enum eField : unsigned char {
        atomId,
        atomName,
        alternateLocation,
        residueName,
        chainId,
        residueId,
        element,
        fieldCount
    };
    std::uint32_t lineStart;
    std::uint8_t fieldStart[fieldCount];
    std::uint8_t fieldLength[fieldCount];
    bool hetero;
    bool radiusFound;
    double x;
    double y;
    double z;
    double radius;
};

struct sParsedPdbBlock {
    std::vector<sPdbEvent> events;
    std::vector<sPdbAtom> atoms;
    std::uint64_t lineCount = 0;
};

// Parses the lines of one block. Every test here reads the line alone; which model a record
// belongs to, and everything that follows from the records before it, is left to the
// sequential pass.
class cPdbBlockParser {
public:
    cPdbBlockParser(const tRadiiTable& radii, const sReadingOptions& options)
        : radii(radii)
        , options(options)
    {
    }

    void parse(const sLineBlock& block, sParsedPdbBlock& parsed)
    {
        parsed.events.clear();
        parsed.atoms.clear();
        const char* const text = block.text.data();
        const std::size_t size = block.text.size();
        std::uint32_t lineIndex = 0;
        for (std::size_t start = 0; start < size; ++lineIndex) {
            const void* lineFeed = std::memchr(text + start, '\n', size - start);
            const std::size_t end
                = lineFeed ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - text) : size;
            parseLine(
                std::string_view(text + start, end - start), lineIndex, static_cast<std::uint32_t>(start), parsed);
            start = end + 1;
        }
        parsed.lineCount = lineIndex;
    }

private:
    void parseLine(std::string_view line, std::uint32_t lineIndex, std::uint32_t start, sParsedPdbBlock& parsed)
    {
        if (startsWith(line, "END")) {
            parsed.events.push_back(
                { startsWith(line, "ENDMDL") ? ePdbLine::endModel : ePdbLine::end, lineIndex, start });
            return;
        }
        if (line.size() <= longestSkippedLine)
            return;
        if (startsWith(line, "MODEL ")) {
            parsed.events.push_back({ ePdbLine::model, lineIndex, start });
            return;
        }
        const bool atomRecord = startsWith(line, "ATOM");
        const bool heteroRecord = !atomRecord && startsWith(line, "HETATM");
        if (atomRecord || heteroRecord) {
            if (line.size() < shortestCoordinateRecord) {
                parsed.events.push_back({ ePdbLine::shortRecord, lineIndex, start });
                return;
            }
            const std::string_view residueName = trimmed(columns(line, 18, 20));
            if (!readsRecord(heteroRecord, residueName))
                return;
            sPdbAtom atom;
            atom.lineStart = start;
            atom.hetero = heteroRecord;
            const std::string_view fields[sPdbAtom::fieldCount]
                = { trimmed(columns(line, 7, 11)), trimmed(columns(line, 13, 16)), columns(line, 17, 17), residueName,
                      columns(line, 22, 22), trimmed(columns(line, 23, 27)), elementColumns(line) };
            for (int field = 0; field < sPdbAtom::fieldCount; ++field) {
                atom.fieldStart[field] = static_cast<std::uint8_t>(fields[field].data() - line.data());
                atom.fieldLength[field] = static_cast<std::uint8_t>(fields[field].size());
            }
            double* coordinates[3] = { &atom.x, &atom.y, &atom.z };
            for (std::size_t axis = 0; axis < 3; ++axis) {
                if (readDecimalNumber(coordinateField(line, axis), *coordinates[axis]) != eNumberRead::ok) {
                    parsed.events.push_back(
                        { ePdbLine::badNumber, lineIndex, start, static_cast<std::uint32_t>(line.size()) });
                    return;
                }
            }
            atom.radius = 0;
            atom.radiusFound = radii.findRadius(residueName, fields[sPdbAtom::atomName], atom.radius);
            parsed.events.push_back({ ePdbLine::atom, lineIndex, static_cast<std::uint32_t>(parsed.atoms.size()) });
            parsed.atoms.push_back(atom);
        } else if (startsWith(line, "MODRES")) {
            parsed.events.push_back(
                { ePdbLine::modifiedResidue, lineIndex, start, static_cast<std::uint32_t>(line.size()) });
        } else if (startsWith(line, "HEADER")) {
            parsed.events.push_back({ ePdbLine::header, lineIndex, start, static_cast<std::uint32_t>(line.size()) });
        }
    }

    // As cStructureBuilder::readsRecord.
    bool readsRecord(bool hetero, std::string_view residueName) const
    {
        return !hetero
            || (options.heteroAsAtoms && residueName != "HOH" && residueName != "DOD" && residueName != "WAT");
    }

    cRadiusResolver radii;
    sReadingOptions options;
};

} // namespace

unsigned cPdbPeptide::loadFromStream(std::istream& input, const tRadiiTable& radii,
    std::set<std::string>& radiiNotFound, const sReadingOptions& options, std::size_t modelIndex,
    std::size_t expectedBytes, std::string* reason, const sComputeOptions& compute)
{
    cStructureBuilder builder(*this, radii, radiiNotFound, options, effectiveThreadCount(compute));

    input.clear();
    input.seekg(0, std::ios::end);
    const std::streamoff streamSize = input.fail() ? -1 : std::streamoff(input.tellg());
    input.seekg(0);
    if (input.fail())
        input.clear(); // not seekable: read from where it stands
    const std::size_t knownBytes = streamSize > 0 ? static_cast<std::size_t>(streamSize) : expectedBytes;
    if (knownBytes > 0)
        builder.reserveAtoms(std::min(knownBytes / typicalLineBytes, largestReservedAtoms));

    // Records before the first MODEL record belong to the first model; model n (from 0) starts
    // at the (n+1)-th MODEL record. END ends the file, and the ENDMDL of the wanted model ends its
    // atoms; the ENDMDL of an earlier model is passed over.
    std::size_t modelsOpened = 0;
    bool inWantedModel = modelIndex == 0;
    std::uint64_t linesBefore = 0;
    unsigned rejectedLine = 0;
    // The atom records met since the last other record, built together.
    std::vector<std::uint32_t> atomRun;
    auto buildRun = [&](const sLineBlock& block, const sParsedPdbBlock& parsed) {
        if (atomRun.empty())
            return;
        const char* const text = block.text.data();
        builder.addAtoms(atomRun.size(), [&](std::size_t i, sAtomRecord& record, std::string&) {
            const sPdbAtom& atom = parsed.atoms[atomRun[i]];
            const char* line = text + atom.lineStart;
            auto field
                = [&](int which) { return std::string_view(line + atom.fieldStart[which], atom.fieldLength[which]); };
            record.hetero = atom.hetero;
            record.atomId = field(sPdbAtom::atomId);
            record.atomName = field(sPdbAtom::atomName);
            record.alternateLocation = field(sPdbAtom::alternateLocation);
            record.residueName = field(sPdbAtom::residueName);
            record.chainId = field(sPdbAtom::chainId);
            record.residueId = field(sPdbAtom::residueId);
            record.element = field(sPdbAtom::element);
            record.x = atom.x;
            record.y = atom.y;
            record.z = atom.z;
            record.radiusGiven = true;
            record.radius = atom.radius;
            record.radiusFound = atom.radiusFound;
            return true;
        });
        atomRun.clear();
    };
    auto consume = [&](const sLineBlock& block, const sParsedPdbBlock& parsed) {
        const char* const text = block.text.data();
        for (const sPdbEvent& event : parsed.events) {
            if (event.kind == ePdbLine::atom) {
                if (inWantedModel)
                    atomRun.push_back(event.start);
                continue;
            }
            // Every other record comes after the atoms before it.
            buildRun(block, parsed);
            switch (event.kind) {
            case ePdbLine::end:
                return false;
            case ePdbLine::endModel:
                if (inWantedModel)
                    return false;
                break;
            case ePdbLine::model:
                ++modelsOpened;
                inWantedModel = modelsOpened == modelIndex + 1;
                break;
            case ePdbLine::shortRecord:
            case ePdbLine::badNumber:
                if (inWantedModel) {
                    rejectedLine = static_cast<unsigned>(linesBefore + event.line + 1);
                    if (event.kind == ePdbLine::badNumber && reason)
                        *reason = coordinateProblem(std::string_view(text + event.start, event.length));
                    return false;
                }
                break;
            case ePdbLine::header:
                // A HEADER cut short (a bare HEADER, or one without the identifier columns) reads
                // as if padded with blanks.
                pdbId = paddedColumns(std::string_view(text + event.start, event.length), 63, 66);
                pdbId.resize(4, ' ');
                break;
            case ePdbLine::modifiedResidue: {
                // The standard parent of a modified residue: its name in columns 13-15, the
                // parent's in 25-27.
                const std::string_view line(text + event.start, event.length);
                builder.addModifiedResidue(trimmed(paddedColumns(line, 13, 15)), trimmed(paddedColumns(line, 25, 27)));
                break;
            }
            case ePdbLine::atom:
                break;
            }
        }
        buildRun(block, parsed);
        linesBefore += parsed.lineCount;
        if (compute.progressed && knownBytes > 0)
            compute.progressed(std::min(
                1.0, static_cast<double>(block.firstByte + block.text.size()) / static_cast<double>(knownBytes)));
        return true;
    };
    // Each parser thread keeps its own radius lookup.
    auto makeParser = [&] { return cPdbBlockParser(radii, options); };
    auto parse = [](const sLineBlock& block, sParsedPdbBlock& parsed, cPdbBlockParser& parser) {
        parser.parse(block, parsed);
    };
    const eLineBlocksEnd end
        = forEachLineBlock<sParsedPdbBlock>(input, compute, makeParser, parse, consume, lineBlockBytes, knownBytes);
    if (end == eLineBlocksEnd::cancelled) {
        // Nothing of a stopped read may pass for a smaller structure.
        builder.abandon();
        atoms.clear();
        residues.clear();
        chains.clear();
        return 0;
    }
    if (rejectedLine != 0) {
        builder.abandon();
        return rejectedLine;
    }
    builder.finish();
    // Reading ends at an END record too, before the end of the file.
    if (compute.progressed && knownBytes > 0)
        compute.progressed(1.0);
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
