// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers of the result documents in printf's "%.*g" form, with the same digits as
// std::to_chars in general format, but without its exact long arithmetic for the common case.
#pragma once

#include <cstddef>

// Writes value as "%.*g" with `precision` significant digits into text (at least
// generalNumberCapacity bytes) and returns the number of bytes written. Returns 0 where the fast
// form cannot be sure of the rounding (a value within a few units of the last place of a
// decimal tie, outside about 1e-15 to 1e20, not finite, or a precision above 9): the caller
// then formats the value the exact way.
std::size_t formatGeneralNumber(double value, int precision, char* text);

inline constexpr std::size_t generalNumberCapacity = 32;
