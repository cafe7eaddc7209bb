// SPDX-License-Identifier: GPL-3.0-or-later
#include "contact_table.h"

#include "chain_residue.h"
#include "residue_atom.h"
#include "string_operation.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

// Lines shorter than this cannot hold the distance field (columns 29-33) and the blank before
// the contact type.
constexpr std::size_t shortestEntryLength = 35;

// Columns count from 1: column 6 with width 2 takes the characters at indices 5 and 6. A line that
// ends inside the field gives what is there, and one that ends before it an empty string.
std::string column(const std::string& line, std::size_t firstColumn, std::size_t width)
{
    const std::size_t start = firstColumn - 1;
    return start < line.size() ? line.substr(start, width) : std::string();
}

// Leading blanks skipped, optional sign, digits up to the first non-digit; no digits gives 0.
long readInteger(const std::string& field) { return std::strtol(field.c_str(), nullptr, 10); }

// Leading blanks skipped, then the longest prefix of the form [-+]?[0-9]*\.?[0-9]*([eE][-+]?[0-9]+)?;
// no digits gives 0. Parsed without the C locale, which a Qt program inherits from the environment.
double readDecimal(const std::string& field)
{
    std::size_t position = field.find_first_not_of(" \t");
    if (position == std::string::npos)
        return 0;
    bool negative = false;
    if (field[position] == '+' || field[position] == '-') {
        negative = field[position] == '-';
        ++position;
    }
    // The sign is left out of the range given to from_chars, which accepts no plus sign, and is
    // put back at the end. The text " -3.5" is parsed as 3.5 and returned as -3.5.
    const std::size_t numberStart = position;
    bool hasDigits = false;
    while (position < field.size() && field[position] >= '0' && field[position] <= '9') {
        hasDigits = true;
        ++position;
    }
    if (position < field.size() && field[position] == '.') {
        ++position;
        while (position < field.size() && field[position] >= '0' && field[position] <= '9') {
            hasDigits = true;
            ++position;
        }
    }
    if (!hasDigits)
        return 0;
    // An exponent belongs to the number only when at least one digit follows it.
    if (position < field.size() && (field[position] == 'e' || field[position] == 'E')) {
        std::size_t exponent = position + 1;
        if (exponent < field.size() && (field[exponent] == '+' || field[exponent] == '-'))
            ++exponent;
        if (exponent < field.size() && field[exponent] >= '0' && field[exponent] <= '9') {
            while (exponent < field.size() && field[exponent] >= '0' && field[exponent] <= '9')
                ++exponent;
            position = exponent;
        }
    }
    double value = 0;
    std::from_chars(field.data() + numberStart, field.data() + position, value, std::chars_format::general);
    return negative ? -value : value;
}

// Residue names keep their three columns as they stand, blanks included, while atom names are
// trimmed. A negative index turns into a huge unsigned value, which the range test in
// doTheyFormContact then skips.
sResidueAtomContact readEntry(const std::string& line)
{
    sResidueAtomContact entry;
    entry.residueName1 = column(line, 1, 3);
    entry.atomIndex1 = static_cast<unsigned>(readInteger(column(line, 6, 2)));
    entry.atomName1 = trimString(column(line, 10, 3));
    entry.residueName2 = column(line, 15, 3);
    entry.atomIndex2 = static_cast<unsigned>(readInteger(column(line, 20, 2)));
    entry.atomName2 = trimString(column(line, 24, 3));
    entry.distance = readDecimal(column(line, 29, 5));
    // A line of exactly 35 characters ends before column 36, so its type is read as 0.
    entry.contactType = static_cast<eContactType>(readInteger(column(line, 36, 4)));
    return entry;
}

// Distance and type hold in both directions, so only the names and indices change sides.
sResidueAtomContact mirrored(const sResidueAtomContact& entry)
{
    sResidueAtomContact mirror = entry;
    std::swap(mirror.residueName1, mirror.residueName2);
    std::swap(mirror.atomName1, mirror.atomName2);
    std::swap(mirror.atomIndex1, mirror.atomIndex2);
    return mirror;
}

std::string contactKey(const std::string& residueName1, const std::string& residueName2)
{
    return residueName1 + '_' + residueName2;
}

} // namespace

int createStringContactMap(std::istream& input, tContactMap& contactMap)
{
    // Entries gather here and join contactMap only after the whole input has been read, behind
    // those already in the table. A line that is too short clears the caller's table instead,
    // entries of earlier calls included.
    tContactMap entries;
    std::string line;
    int lineNumber = 0;
    while (std::getline(input, line)) {
        ++lineNumber;
        // A Windows line end is not part of the entry.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The title and empty lines are counted before they are skipped, so a returned number is
        // the line's place in the file.
        if (lineNumber == 1 || line.empty())
            continue;
        if (line.size() < shortestEntryLength) {
            contactMap.clear();
            return lineNumber;
        }
        const sResidueAtomContact entry = readEntry(line);
        entries[contactKey(entry.residueName1, entry.residueName2)].push_back(entry);
        // Stored both ways round, so that a pair met in either order finds its entries.
        if (entry.residueName1 != entry.residueName2 || entry.atomName1 != entry.atomName2)
            entries[contactKey(entry.residueName2, entry.residueName1)].push_back(mirrored(entry));
    }
    for (auto& [key, list] : entries) {
        std::vector<sResidueAtomContact>& target = contactMap[key];
        target.insert(target.end(), list.begin(), list.end());
    }
    return 0;
}

bool doTheyFormContact(const cChainResidue& first, const cChainResidue& second, const tContactMap& contactMap,
    std::set<eContactType>& contactTypes)
{
    auto found = contactMap.find(contactKey(first.residueName, second.residueName));
    if (found == contactMap.end()) {
        // Variants such as HID and modified residues such as MSE meet the entries of their
        // standard residues.
        if (!first.standardName.empty() || !second.standardName.empty())
            found = contactMap.find(contactKey(first.tableName(), second.tableName()));
    }
    if (found == contactMap.end())
        return false;
    bool added = false;
    for (const sResidueAtomContact& entry : found->second) {
        if (entry.atomIndex1 >= first.atomCount || entry.atomIndex2 >= second.atomCount)
            continue;
        if (entry.atomName1 == "ALL" && entry.atomName2 == "ALL") {
            bool matched = false;
            for (unsigned i = 0; i < first.atomCount && !matched; ++i) {
                for (unsigned j = 0; j < second.atomCount && !matched; ++j)
                    matched = centreDistance(first.atoms[i], second.atoms[j]) <= entry.distance;
            }
            if (matched)
                added |= contactTypes.insert(entry.contactType).second;
            continue;
        }
        const cResidueAtom& a = first.atoms[entry.atomIndex1];
        const cResidueAtom& b = second.atoms[entry.atomIndex2];
        if (a.atomName == entry.atomName1 && b.atomName == entry.atomName2 && centreDistance(a, b) <= entry.distance)
            added |= contactTypes.insert(entry.contactType).second;
    }
    return added;
}
