#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes data/aa_contacts.txt, the atom-pair contact table, from the rule list
scripts/aa_contacts.rules:

    scripts/make_aa_contacts.py [--rules scripts/aa_contacts.rules] [--output data/aa_contacts.txt]

Each line of the table names two residues, the index and name of one atom in each, the largest
centre distance and the contact type (1 hydrophobic, 2 polar, 3 ionic), in fixed columns:
1-3 residue, 6-7 atom index, 10-12 atom name, 15-17 residue, 20-21 index, 24-26 name, 29-33
distance, 36 type. The index is the atom's position in its residue as the PDB format orders a
complete residue, counted from 0. The reader also files every line under the swapped residue
pair, so each unordered atom pair is written once.
"""

import argparse
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from standard_residues import STANDARD_ATOMS, atom_index  # noqa: E402

CONTACT_TYPES = {"hydrophobic": 1, "polar": 2, "ionic": 3}
TERMINAL_ATOMS = ("NXT", "OXT")
TITLE = "RS1  I1  AT1  RS2  I2  AT2  DIST   T  (scripts/make_aa_contacts.py, scripts/aa_contacts.rules)"


class RuleError(Exception):
    pass


def residue_atom_index(residue, atom):
    if atom == "NXT":
        return 0
    return atom_index(residue, atom)


def expand_atom(token, where):
    residue, separator, atom = token.partition(".")
    if not separator or not atom:
        raise RuleError(f"{where}: '{token}' is not RESIDUE.ATOM")
    residues = sorted(STANDARD_ATOMS) if residue == "*" else [residue]
    atoms = []
    for name in residues:
        if name not in STANDARD_ATOMS:
            raise RuleError(f"{where}: unknown residue '{name}'")
        if atom not in STANDARD_ATOMS[name] and atom not in TERMINAL_ATOMS:
            raise RuleError(f"{where}: {name} has no atom '{atom}'")
        if len(atom) > 3:
            raise RuleError(f"{where}: atom name '{atom}' does not fit the three-column field")
        atoms.append((name, atom))
    return atoms


def read_rules(path):
    groups = {}
    contacts = []
    for number, raw in enumerate(pathlib.Path(path).read_text().splitlines(), start=1):
        where = f"{path}:{number}"
        fields = raw.split("#", 1)[0].split()
        if not fields:
            continue
        if fields[0] == "group" and len(fields) >= 3:
            members = groups.setdefault(fields[1], [])
            for token in fields[2:]:
                if token.startswith("-"):
                    for atom in expand_atom(token[1:], where):
                        if atom in members:
                            members.remove(atom)
                else:
                    members.extend(atom for atom in expand_atom(token, where) if atom not in members)
        elif fields[0] == "contact" and len(fields) == 5:
            kind, distance, first, second = fields[1:]
            if kind not in CONTACT_TYPES:
                raise RuleError(f"{where}: unknown contact type '{kind}'")
            for group in (first, second):
                if group not in groups:
                    raise RuleError(f"{where}: unknown group '{group}'")
            contacts.append((CONTACT_TYPES[kind], float(distance), first, second))
        else:
            raise RuleError(f"{where}: expected 'group NAME ATOM...' or 'contact TYPE DISTANCE GROUP GROUP'")
    return groups, contacts


def table_entries(groups, contacts):
    entries = set()
    for contact_type, distance, first, second in contacts:
        for side1 in groups[first]:
            for side2 in groups[second]:
                a = (side1[0], residue_atom_index(*side1), side1[1])
                b = (side2[0], residue_atom_index(*side2), side2[1])
                entries.add((min(a, b), max(a, b), contact_type, distance))
    return sorted(entries, key=lambda e: (e[0][0], e[1][0], e[2], e[0][1], e[1][1], e[0][2], e[1][2]))


def format_entry(entry):
    (residue1, index1, atom1), (residue2, index2, atom2), contact_type, distance = entry
    return (f"{residue1:3s}  {index1:2d}  {atom1:<3s}  {residue2:3s}  {index2:2d}  {atom2:<3s}  "
            f"{distance:5.2f}  {contact_type:d}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = pathlib.Path(__file__).resolve().parent
    parser.add_argument("--rules", default=str(here / "aa_contacts.rules"))
    parser.add_argument("--output", default=str(here.parent / "data" / "aa_contacts.txt"))
    arguments = parser.parse_args()
    try:
        groups, contacts = read_rules(arguments.rules)
    except RuleError as error:
        sys.exit(str(error))
    entries = table_entries(groups, contacts)
    with open(arguments.output, "w", newline="\n") as output:
        output.write(TITLE + "\n")
        for entry in entries:
            output.write(format_entry(entry) + "\n")
    print(f"{arguments.output}: {len(entries)} atom pairs", file=sys.stderr)


if __name__ == "__main__":
    main()
