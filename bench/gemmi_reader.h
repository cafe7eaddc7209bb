// SPDX-License-Identifier: GPL-3.0-or-later
// The reference PDB and mmCIF readers, behind a small interface so that only one file includes gemmi.
#pragma once

#include <cstddef>
#include <string>

// Reads a PDB text held in memory with gemmi and returns the number of atoms of its first model.
std::size_t gemmiAtomCount(const char* text, std::size_t size);

// The same for an mmCIF text, as gemmi's read_structure reads a .cif file: the CIF document,
// then gemmi's structure model built from it.
std::size_t gemmiMmcifAtomCount(const char* text, std::size_t size);

// An mmCIF text whose atom_site table repeats the first model of the given entry until it holds
// at least minimumAtoms atoms; each copy gets its own chain ids (the copy's number after the
// original id, so most are two to four characters) and atom serial numbers.
std::string tiledMmcifEntry(const std::string& entry, std::size_t minimumAtoms);
