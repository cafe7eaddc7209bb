#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Builds the twenty extended Ala-X-Ala tripeptides of data/tripeptides/, the reference state
of the standard residue areas, with the fab command of Debian's pymol package (run it with
/usr/bin/python3, the interpreter pymol is built for):

    /usr/bin/python3 scripts/make_tripeptides.py [--output-dir data/tripeptides]

fab builds the peptide as an extended beta strand (ss=3: phi -119, psi 113 degrees) with each side
chain in its default rotamer; hydrogens are left out. The fully flat chain (ss=4, phi = psi =
180) is not used: it puts the gamma atoms of Ile, Thr, Val, Leu, Met and the aromatic residues
within about 2 A of the preceding carbonyl oxygen, and the overlap would shrink their reference
areas. The atoms are written in the
standard PDB order of each residue, without OXT, as chain A, residues 1 to 3.
"""

import argparse
import pathlib
import sys

from pymol import cmd

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from standard_residues import ONE_LETTER, STANDARD_ATOMS  # noqa: E402


def pdb_atom_name(name, element):
    # Names of four characters, and two-letter elements, start in column 13; the rest in 14.
    return name if len(name) == 4 or len(element) == 2 else " " + name.ljust(3)


def build(residue):
    sequence = "A" + ONE_LETTER[residue] + "A"
    cmd.reinitialize()
    cmd.fab(sequence, "pep", ss=3, chain="A", hydro=0)
    model = cmd.get_model("pep")
    by_residue = {}
    for atom in model.atom:
        by_residue.setdefault(int(atom.resi), {})[atom.name] = atom
    lines = [
        f"REMARK   1 ALA-{residue}-ALA, EXTENDED BETA STRAND (PHI -119, PSI 113), NO HYDROGENS",
        f"REMARK   1 BUILT WITH PYMOL {cmd.get_version()[0]} FAB {sequence} SS=3 HYDRO=0",
    ]
    serial = 0
    for number, name in ((1, "ALA"), (2, residue), (3, "ALA")):
        atoms = by_residue[number]
        if sorted(atoms) != sorted(STANDARD_ATOMS[name]):
            raise SystemExit(f"{sequence}: residue {number} has atoms {sorted(atoms)}")
        for atom_name in STANDARD_ATOMS[name]:
            atom = atoms[atom_name]
            serial += 1
            x, y, z = atom.coord
            lines.append(
                f"ATOM  {serial:5d} {pdb_atom_name(atom_name, atom.symbol)} {name:3s} A{number:4d}    "
                f"{x:8.3f}{y:8.3f}{z:8.3f}  1.00  0.00          {atom.symbol:>2s}  ")
    lines.append(f"TER   {serial + 1:5d}      {'ALA':3s} A{3:4d}")
    lines.append("END")
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    here = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--output-dir", default=str(here / "data" / "tripeptides"))
    arguments = parser.parse_args()
    output_dir = pathlib.Path(arguments.output_dir)
    output_dir.mkdir(parents=True, exist_ok=True)
    for residue in sorted(STANDARD_ATOMS):
        path = output_dir / f"ala_{residue.lower()}_ala.pdb"
        path.write_text(build(residue))
    print(f"{output_dir}: {len(STANDARD_ATOMS)} tripeptides", file=sys.stderr)


if __name__ == "__main__":
    main()
