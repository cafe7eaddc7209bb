// SPDX-License-Identifier: GPL-3.0-or-later
// The atom-pair contact table read from the contact definition file, and the residue-pair test.
#pragma once

#include "residue_contact.h"

#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

class cChainResidue;

struct sResidueAtomContact {
    std::string atomName1;
    std::string atomName2;
    std::string residueName1;
    std::string residueName2;
    eContactType contactType = CT_UNDEFINED;
    double distance = 0;
    unsigned atomIndex1 = 0;
    unsigned atomIndex2 = 0;
};

// Key: first residue name, "_", second residue name (e.g. "ALA_GLY").
using tContactMap = std::map<std::string, std::vector<sResidueAtomContact>>;

// Adds the entries of a contact definition file (first line a title) to the table.
// Returns 0 on success, otherwise the number of the first line that is too short to hold an
// entry; the table is then left empty. Empty lines are skipped.
int createStringContactMap(std::istream& input, tContactMap& contactMap);

// Adds the contact type of every table entry the residue pair satisfies; true when it added any.
bool doTheyFormContact(const cChainResidue& first, const cChainResidue& second, const tContactMap& contactMap,
    std::set<eContactType>& contactTypes);
