// SPDX-License-Identifier: GPL-3.0-or-later
// Byte-string helpers shared by the readers of the PDB and parameter formats.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// -1, 0 or 1 as a sorts before, equal to or after b, ignoring letter case (C tolower on signed bytes).
int caseInvarStrCmp(const std::string& a, const std::string& b);
// The same comparison on views, for readers that compare fields in place.
int caseInvarCompare(std::string_view a, std::string_view b);

// Removes leading and trailing blanks and tabs; every other character stays.
std::string trimString(std::string text);

// Fields separated by runs of blanks and tabs; leading separators give one empty first field.
std::vector<std::string> splitString(std::string text);

// True when the whole text is a plain decimal number: optional sign, digits, optional point,
// at least one digit after it, nothing else ([-+]?[0-9]*\.?[0-9]+ anchored at both ends).
bool isDecimalNumber(std::string_view text);

// The value of a text that isDecimalNumber accepts, read with a point as decimal separator
// whatever the process locale and correctly rounded; 0 for any other text.
double decimalValue(std::string_view text);

// isDecimalNumber and decimalValue in one pass: false for a text that is not a plain decimal
// number, otherwise true with its value.
bool readDecimal(std::string_view text, double& value);

// True for the characters a parameter line may use between its fields: blank, tab, and the
// other ASCII white space (line feed, vertical tab, form feed, carriage return).
bool isFieldSpace(char c);
