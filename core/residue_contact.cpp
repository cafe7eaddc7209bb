// SPDX-License-Identifier: GPL-3.0-or-later
#include "residue_contact.h"

#include <cstdlib>
#include <utility>

// Turns contact criteria and kinds into text, and builds and orders contacts between two residues.
// A contact's identity is its two chain ids, two residue ids and criterion; residue names and
// contact types are carried along but not compared. The less-than operator tests those keys in
// turn, while the other operators rest on it and on equality. An ordered set therefore treats two
// contacts that differ only in contact types as duplicates.
std::string interactionCriterionText(eInteractionCriterion criterion)
{
    switch (criterion) {
    case IC_MAXIMUM_DISTANCE:
        return "MaximumDistance";
    case IC_PRISM:
        return "PRISM";
    case IC_HALVIK:
        return "Halvik";
    case IC_MERIX:
        return "MERIX";
    default:
        return "";
    }
}

std::string contactTypeText(eContactType type)
{
    switch (type) {
    case CT_HYDROPHOBIC:
        return "Hydrophobic";
    case CT_POLAR:
        return "Polar";
    case CT_IONIC:
        return "Ionic";
    case CT_VAN_DER_WAALS:
        return "vanDerWaals";
    default:
        return "Undefined";
    }
}

cResidueContact::cResidueContact(std::string chainId1, std::string residueId1, std::string residueName1,
    std::string chainId2, std::string residueId2, std::string residueName2, eInteractionCriterion criterion)
    : chainId1(std::move(chainId1))
    , chainId2(std::move(chainId2))
    , residueName1(std::move(residueName1))
    , residueName2(std::move(residueName2))
    , residueId1(std::move(residueId1))
    , residueId2(std::move(residueId2))
    , interactionCriterion(criterion)
{
}

// The arguments come residue by residue, but the initialisers follow the member declaration order.
// Inside each initialiser the name in parentheses is the parameter, not the member.
cResidueContact::cResidueContact(std::string chainId1, std::string residueId1, std::string residueName1,
    std::string chainId2, std::string residueId2, std::string residueName2, const std::set<eContactType>& contactTypes,
    eInteractionCriterion criterion)
    : chainId1(std::move(chainId1))
    , chainId2(std::move(chainId2))
    , residueName1(std::move(residueName1))
    , residueName2(std::move(residueName2))
    , residueId1(std::move(residueId1))
    , residueId2(std::move(residueId2))
    , contactTypes(contactTypes)
    , interactionCriterion(criterion)
{
}

namespace {

// std::string::compare goes through char_traits<char>, which compares as unsigned char.
int compareBytes(const std::string& a, const std::string& b) { return a.compare(b); }

// Residue numbers first (so 9 precedes 10), then the text (so 52 precedes 52A).
int compareResidueIds(const std::string& a, const std::string& b)
{
    // Parsing stops at the first character that is not part of the number, so "52A" gives 52; text
    // without a leading number gives 0.
    const long numberA = std::strtol(a.c_str(), nullptr, 10);
    const long numberB = std::strtol(b.c_str(), nullptr, 10);
    // Comparing instead of subtracting avoids overflow and narrowing a long to int.
    if (numberA != numberB)
        return numberA < numberB ? -1 : 1;
    // "052" and "52" tie as numbers and are separated here, so 0 means identical text, which keeps
    // the ordering consistent with operator==.
    return compareBytes(a, b);
}

} // namespace

bool operator<(const cResidueContact& a, const cResidueContact& b)
{
    // A nonzero result decides at once; zero falls through to the next key.
    if (const int order = compareBytes(a.chainId1, b.chainId1))
        return order < 0;
    if (const int order = compareBytes(a.chainId2, b.chainId2))
        return order < 0;
    if (const int order = compareResidueIds(a.residueId1, b.residueId1))
        return order < 0;
    if (const int order = compareResidueIds(a.residueId2, b.residueId2))
        return order < 0;
    // The last key uses the enum's numeric value, so IC_MAXIMUM_DISTANCE (1) precedes IC_PRISM
    // (2).
    return static_cast<int>(a.interactionCriterion) < static_cast<int>(b.interactionCriterion);
}

bool operator==(const cResidueContact& a, const cResidueContact& b)
{
    return a.chainId1 == b.chainId1 && a.residueId1 == b.residueId1 && a.chainId2 == b.chainId2
        && a.residueId2 == b.residueId2 && a.interactionCriterion == b.interactionCriterion;
}

bool operator!=(const cResidueContact& a, const cResidueContact& b) { return !(a == b); }

bool operator>(const cResidueContact& a, const cResidueContact& b) { return !(a < b) && !(a == b); }
