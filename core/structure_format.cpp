// SPDX-License-Identifier: GPL-3.0-or-later
#include "structure_format.h"

#include <algorithm>
#include <array>

namespace {

// Record names of the PDB format (version 3.3), the ones that open a coordinate file included.
constexpr std::array<std::string_view, 46> pdbRecordNames = { "HEADER", "OBSLTE", "TITLE", "SPLIT", "CAVEAT", "COMPND",
    "SOURCE", "KEYWDS", "EXPDTA", "NUMMDL", "MDLTYP", "AUTHOR", "REVDAT", "SPRSDE", "JRNL", "REMARK", "DBREF", "DBREF1",
    "DBREF2", "SEQADV", "SEQRES", "MODRES", "HET", "HETNAM", "HETSYN", "FORMUL", "HELIX", "SHEET", "SSBOND", "LINK",
    "CISPEP", "SITE", "CRYST1", "ORIGX1", "SCALE1", "MTRIX1", "MODEL", "ATOM", "ANISOU", "TER", "HETATM", "ENDMDL",
    "CONECT", "MASTER", "END", "SIGATM" };

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A record name fills the start of the line and is not the start of a longer word; the six-letter
// names may run straight into the serial number (HETATM12345).
bool startsWithPdbRecord(std::string_view line)
{
    return std::any_of(pdbRecordNames.begin(), pdbRecordNames.end(), [line](std::string_view name) {
        if (line.substr(0, name.size()) != name)
            return false;
        return line.size() == name.size() || name.size() == 6 || !isLetter(line[name.size()]);
    });
}

bool startsWithKeyword(std::string_view line, std::string_view keyword)
{
    if (line.size() < keyword.size())
        return false;
    // CIF keywords ignore letter case.
    for (std::size_t i = 0; i < keyword.size(); ++i) {
        const char c = line[i] >= 'A' && line[i] <= 'Z' ? char(line[i] - 'A' + 'a') : line[i];
        if (c != keyword[i])
            return false;
    }
    return true;
}

// A data block, or the global block of STAR files, which CIF files are: the mmCIF reader then
// says what is wrong with the file rather than the PDB reader with some later line.
bool opensDataBlock(std::string_view line)
{
    if (startsWithKeyword(line, "data_"))
        return true;
    return startsWithKeyword(line, "global_")
        && (line.size() == 7 || line[7] == ' ' || line[7] == '\t' || line[7] == '\r' || line[7] == '#');
}

std::string_view withoutLeadingBlanks(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(" \t\r\f\v");
    return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

} // namespace

eStructureFormat detectStructureFormat(std::string_view head)
{
    head = head.substr(0, structureFormatHeadBytes);
    bool meaningfulLineSeen = false;
    bool pdbRecordSeen = false;
    std::size_t start = 0;
    while (start < head.size()) {
        std::size_t end = head.find('\n', start);
        if (end == std::string_view::npos)
            end = head.size();
        const std::string_view line = head.substr(start, end - start);
        start = end + 1;
        if (!meaningfulLineSeen) {
            const std::string_view text = withoutLeadingBlanks(line);
            if (text.empty() || text.front() == '#')
                continue;
            meaningfulLineSeen = true;
            if (opensDataBlock(text))
                return eStructureFormat::mmcif;
        }
        if (startsWithPdbRecord(line)) {
            pdbRecordSeen = true;
            break;
        }
    }
    return pdbRecordSeen ? eStructureFormat::pdb : eStructureFormat::unknown;
}
