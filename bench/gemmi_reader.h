// SPDX-License-Identifier: GPL-3.0-or-later
// The reference PDB reader, behind a small interface so that only one file includes gemmi.
#pragma once

#include <cstddef>

// Reads a PDB text held in memory with gemmi and returns the number of atoms of its first model.
std::size_t gemmiAtomCount(const char* text, std::size_t size);
