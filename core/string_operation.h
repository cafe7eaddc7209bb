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

// How reading a number went: a value, an empty text, a text of another form, or a number whose
// magnitude no double holds. A number too small for a double is read as the nearest one (0 or a
// subnormal), as strtod gives it.
enum class eNumberRead { ok, blank, malformed, outOfRange };

// isDecimalNumber and decimalValue in one pass, for a text of any length: ok with the value for
// a plain decimal number that a double holds, otherwise why not. `value` is left alone unless
// the result is ok.
eNumberRead readDecimalNumber(std::string_view text, double& value);
// The same as a yes or no.
bool readDecimal(std::string_view text, double& value);

// A number in the general form of the C and CIF grammars: an optional sign, digits with an
// optional point, an optional exponent (e or E, optional sign, digits). Neither nan nor inf.
eNumberRead readGeneralNumber(std::string_view text, double& value);

// Why a field could not be read as a number, for a message that shows the field: "`abc.de` is
// not a number", "is blank", "`1e400` is out of range". A long text is shortened and bytes that
// are not printable ASCII are shown as \xNN, so that the message stays one readable line.
std::string numberProblemText(std::string_view text, eNumberRead problem);

// The text with every byte that is not printable ASCII written as \xNN and at most `limit`
// bytes of it shown (then "..." and the full length), for messages that quote a file.
std::string quotedExcerpt(std::string_view text, std::size_t limit = 40);

// True for the characters a parameter line may use between its fields: blank, tab, and the
// other ASCII white space (line feed, vertical tab, form feed, carriage return).
bool isFieldSpace(char c);
