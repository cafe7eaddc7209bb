# SPDX-License-Identifier: GPL-3.0-or-later
"""Lee & Richards slice areas, relative areas, depth and protrusion indices, hydrophobicity and
inter-chain contacts of protein structures."""

from ._zelkon import Atom, Chain, Residue, Structure, atom_areas, from_arrays, read

__all__ = ["Atom", "Chain", "Residue", "Structure", "atom_areas", "from_arrays", "read"]
