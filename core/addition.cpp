// SPDX-License-Identifier: GPL-3.0-or-later
// Residue name tables and the readers of the radii, standard ASA and hydrophobicity files.
//
// Each file line is checked against its line pattern by a small matcher written for it. The
// patterns are simple enough that every field ends at the first white space, so each matcher
// cuts the line at white space and checks the pieces; it accepts exactly the lines the pattern
// would, anchored at both ends.
#include "addition.h"

#include "string_operation.h"

#include <string_view>
#include <vector>

namespace {

bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

bool isUpperOrDigit(char c) { return isUpper(c) || (c >= '0' && c <= '9'); }

// The prime of current nucleotide names (C1') and the asterisk that older files use for it.
bool isAtomPartChar(char c) { return isUpperOrDigit(c) || c == '*' || c == '\''; }

template <typename Predicate> bool allOf(std::string_view text, Predicate predicate)
{
    for (char c : text) {
        if (!predicate(c))
            return false;
    }
    return true;
}

// Cuts "<key>(<space>+<number>){count}" into the key and the numbers; false when the line has a
// different shape. The key is everything before the first white space.
bool splitKeyAndNumbers(std::string_view line, std::size_t count, std::string_view& key)
{
    std::size_t i = 0;
    while (i < line.size() && !isFieldSpace(line[i]))
        ++i;
    key = line.substr(0, i);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t spaceStart = i;
        while (i < line.size() && isFieldSpace(line[i]))
            ++i;
        if (i == spaceStart)
            return false;
        const std::size_t numberStart = i;
        while (i < line.size() && !isFieldSpace(line[i]))
            ++i;
        if (!isDecimalNumber(line.substr(numberStart, i - numberStart)))
            return false;
    }
    return i == line.size();
}

// "[A-Z]{1,3}"
bool isResidueName(std::string_view key) { return !key.empty() && key.size() <= 3 && allOf(key, isUpper); }

} // namespace

// (([A-Z0-9]{0,3}_[A-Z0-9*']{1,4})|([A-Z0-9*']{1,6}))[ \s\t]+([-+]?[0-9]*\.?[0-9]+)
bool matchesRadiiLine(std::string_view line)
{
    std::string_view key;
    if (!splitKeyAndNumbers(line, 1, key))
        return false;
    const std::size_t underscore = key.find('_');
    if (underscore == std::string_view::npos)
        return !key.empty() && key.size() <= 6 && allOf(key, isAtomPartChar);
    const std::string_view residuePart = key.substr(0, underscore);
    const std::string_view atomPart = key.substr(underscore + 1);
    return residuePart.size() <= 3 && allOf(residuePart, isUpperOrDigit) && !atomPart.empty() && atomPart.size() <= 4
        && allOf(atomPart, isAtomPartChar);
}

// ([A-Z]{1,3})([ \s\t]+[-+]?[0-9]*\.?[0-9]+){5}
bool matchesStandardAsaLine(std::string_view line)
{
    std::string_view key;
    return splitKeyAndNumbers(line, 5, key) && isResidueName(key);
}

// ([A-Z]{1,3})[ \s\t]+([-+]?[0-9]*\.?[0-9]+)
bool matchesHydrophobicityLine(std::string_view line)
{
    std::string_view key;
    return splitKeyAndNumbers(line, 1, key) && isResidueName(key);
}

namespace {

// Columns of the fixed-column fields (0-based start).
constexpr std::size_t radiusKeyWidth = 8;
constexpr std::size_t hydrophobicityKeyWidth = 3;
constexpr std::size_t hydrophobicityValueStart = 4;

// The value that starts at or after the given column: the rest of the line without the white
// space before it. Empty when the line ends before that column.
std::string_view valueColumns(std::string_view line, std::size_t start)
{
    if (start >= line.size())
        return {};
    std::string_view value = line.substr(start);
    while (!value.empty() && isFieldSpace(value.front()))
        value.remove_prefix(1);
    return value;
}

// Reads every line of a parameter file. parseLine(line) returns false for a line it rejects;
// empty lines and lines starting with "#" never reach it.
template <typename Table, typename ParseLine>
int readParameterLines(std::istream& input, Table& table, ParseLine parseLine)
{
    std::string line;
    int lineNumber = 0;
    while (std::getline(input, line)) {
        ++lineNumber;
        if (line.empty() || line.front() == '#')
            continue;
        if (!parseLine(std::string_view(line))) {
            table.clear();
            return lineNumber;
        }
    }
    return 0;
}

} // namespace

// Ribonucleotides by their one-letter names, deoxyribonucleotides by the current two-letter ones.
void createNucleicAcidNamesSet(std::set<std::string>& names)
{
    names.insert({ "A", "C", "G", "T", "U", "DA", "DC", "DG", "DT", "DU" });
}

void createAminoAcidNamesSet(std::set<std::string>& names)
{
    names.insert({ "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET", "PHE",
        "PRO", "SER", "THR", "TRP", "TYR", "VAL" });
}

namespace {

template <typename Table> std::set<std::string> missingAminoAcids(const Table& table)
{
    std::set<std::string> missing;
    createAminoAcidNamesSet(missing);
    for (const auto& entry : table)
        missing.erase(entry.first);
    return missing;
}

} // namespace

std::set<std::string> checkForStandardPeptides(std::map<std::string, double> table) { return missingAminoAcids(table); }

std::set<std::string> checkForStandardPeptides(std::map<std::string, sAsa> table) { return missingAminoAcids(table); }

int getVdWrRadii(std::istream& input, tRadiiTable& radii)
{
    radii.clear();
    return readParameterLines(input, radii, [&radii](std::string_view line) {
        // The key is left-aligned in columns 1-8 and the radius starts in column 9 or later, so
        // a line that matches but ends before column 9 has no radius.
        if (!matchesRadiiLine(line) || line.size() <= radiusKeyWidth)
            return false;
        const std::string key = trimString(std::string(line.substr(0, radiusKeyWidth)));
        radii.emplace(key, decimalValue(valueColumns(line, radiusKeyWidth)));
        return true;
    });
}

int getStandardAsa(std::istream& input, tStandardAsaTable& standardAsa)
{
    return readParameterLines(input, standardAsa, [&standardAsa](std::string_view line) {
        if (!matchesStandardAsaLine(line))
            return false;
        // Separators other than blanks and tabs pass the pattern but do not split; such a line
        // has no six fields to read.
        const std::vector<std::string> fields = splitString(std::string(line));
        if (fields.size() != 6)
            return false;
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (!isDecimalNumber(fields[i]))
                return false;
        }
        // File order: total, backbone, side chain, non-polar, polar.
        sAsa values;
        values.total = decimalValue(fields[1]);
        values.backbone = decimalValue(fields[2]);
        values.sideChain = decimalValue(fields[3]);
        values.nonPolar = decimalValue(fields[4]);
        values.polar = decimalValue(fields[5]);
        standardAsa.emplace(fields[0], values);
        return true;
    });
}

int getHydrophobicity(std::istream& input, tHydrophobicityTable& hydrophobicities)
{
    return readParameterLines(input, hydrophobicities, [&hydrophobicities](std::string_view line) {
        // Key in columns 1-3 as they stand, value from column 5 on.
        if (!matchesHydrophobicityLine(line) || line.size() <= hydrophobicityValueStart)
            return false;
        const std::string key(line.substr(0, hydrophobicityKeyWidth));
        hydrophobicities.emplace(key, decimalValue(valueColumns(line, hydrophobicityValueStart)));
        return true;
    });
}
