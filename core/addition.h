// SPDX-License-Identifier: GPL-3.0-or-later
// Residue name tables and the readers of the three parameter files (radii, standard ASA,
// hydrophobicity).
#pragma once

#include <istream>
#include <map>
#include <set>
#include <string>
#include <string_view>

// Standard ASA values of one residue type, in square angstrom.
struct sAsa {
    double total = 0;
    double sideChain = 0;
    double backbone = 0;
    double polar = 0;
    double nonPolar = 0;
};

using tRadiiTable = std::map<std::string, double>;
using tStandardAsaTable = std::map<std::string, sAsa>;
using tHydrophobicityTable = std::map<std::string, double>;

void createNucleicAcidNamesSet(std::set<std::string>& names);
void createAminoAcidNamesSet(std::set<std::string>& names);

// The standard amino-acid names that are not keys of the table, in ascending order.
std::set<std::string> checkForStandardPeptides(std::map<std::string, double> table);
std::set<std::string> checkForStandardPeptides(std::map<std::string, sAsa> table);

// Whole-line tests of the three line patterns (case-sensitive, anchored at both ends; white space
// between fields is any run of isFieldSpace characters):
//   radii:            (([A-Z0-9]{0,3}_[A-Z0-9*']{1,4})|([A-Z0-9*']{1,6}))[ \s\t]+([-+]?[0-9]*\.?[0-9]+)
//   standard ASA:     ([A-Z]{1,3})([ \s\t]+[-+]?[0-9]*\.?[0-9]+){5}
//   hydrophobicity:   ([A-Z]{1,3})[ \s\t]+([-+]?[0-9]*\.?[0-9]+)
bool matchesRadiiLine(std::string_view line);
bool matchesStandardAsaLine(std::string_view line);
bool matchesHydrophobicityLine(std::string_view line);

// Each reader returns 0 when the stream was read to its end, otherwise the number of the
// first malformed line; on a malformed line the table is left empty.
int getVdWrRadii(std::istream& input, tRadiiTable& radii);
int getStandardAsa(std::istream& input, tStandardAsaTable& standardAsa);
int getHydrophobicity(std::istream& input, tHydrophobicityTable& hydrophobicities);
