// SPDX-License-Identifier: GPL-3.0-or-later
// Inter-chain residue contacts, the criteria that find them and the kinds of contact.
#pragma once

#include <set>
#include <string>

enum eInteractionCriterion : int {
    IC_UNDEFINED = 0,
    IC_MAXIMUM_DISTANCE = 1,
    IC_PRISM = 2,
    IC_HALVIK = 3,
    IC_MERIX = 4,
};

enum eContactType : int {
    CT_UNDEFINED = 0,
    CT_HYDROPHOBIC = 1,
    CT_POLAR = 2,
    CT_IONIC = 3,
    CT_VAN_DER_WAALS = 4,
};

// "MaximumDistance", "PRISM", "Halvik", "MERIX"; empty for any other value.
std::string interactionCriterionText(eInteractionCriterion criterion);
// "Hydrophobic", "Polar", "Ionic", "vanDerWaals"; "Undefined" for any other value.
std::string contactTypeText(eContactType type);

class cResidueContact {
public:
    cResidueContact() = default;
    cResidueContact(std::string chainId1, std::string residueId1, std::string residueName1, std::string chainId2,
        std::string residueId2, std::string residueName2, eInteractionCriterion criterion);
    cResidueContact(std::string chainId1, std::string residueId1, std::string residueName1, std::string chainId2,
        std::string residueId2, std::string residueName2, const std::set<eContactType>& contactTypes,
        eInteractionCriterion criterion);

    std::string chainId1;
    std::string chainId2;
    std::string residueName1;
    std::string residueName2;
    std::string residueId1;
    std::string residueId2;
    std::set<eContactType> contactTypes;
    eInteractionCriterion interactionCriterion = IC_UNDEFINED;
};

bool operator<(const cResidueContact& a, const cResidueContact& b);
bool operator==(const cResidueContact& a, const cResidueContact& b);
bool operator!=(const cResidueContact& a, const cResidueContact& b);
bool operator>(const cResidueContact& a, const cResidueContact& b);
