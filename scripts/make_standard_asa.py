#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Regenerates data/standard.asa, the standard residue areas behind the relative ASA, with the
batch tool: the area of residue X in each extended Ala-X-Ala tripeptide of data/tripeptides/
(Lee & Richards slices of 0.25 A, probe radius 1.4 A, the bundled radii data/protor.radii).

    scripts/make_standard_asa.py [--batch build/cli/zelkon-batch] [--output data/standard.asa]
    scripts/make_standard_asa.py --check     # compare with the shipped table

With --check a difference is printed as a unified diff, the regenerated table is left beside
the shipped one as standard.asa.actual, and the exit status is 1.

The areas are taken from the whole-structure result table as written, five significant digits,
and written in the order the standard ASA file expects: total, backbone, side chain, non-polar,
polar.
"""

import argparse
import difflib
import pathlib
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent.parent
TIMESTAMP = "200001010000"
MIDDLE_RESIDUE_ID = "2"

HEADER = """\
# Standard accessible surface areas, in square angstrom, of residue X in the extended tripeptide
# Ala-X-Ala, the usual reference state for relative areas. One line per residue: the name, then
# the total, backbone, side-chain, non-polar and polar area, separated by blanks.
#
# Computed by this program (zelkon-batch structure: Lee & Richards slices of 0.25 A, probe
# radius 1.4 A, the radii of protor.radii) on the tripeptides in tripeptides/, which pymol's fab
# built as extended beta strands without hydrogens. Backbone atoms are N, CA, C and O; polar
# atoms are the nitrogens and oxygens (sulfur counts as non-polar).
# Regenerate with scripts/make_standard_asa.py.
"""


def structure_config(radii, output_dir):
    # The batch tool reads the window's structure configuration format, one "key:<tab>value" per line.
    settings = [
        ("analyze_bound", "1"), ("analyze_unbound", "0"),
        ("calc_asa", "1"), ("z_slice", "0.25"), ("r_solvent", "1.4"), ("write_asa", "1"),
        ("calc_rasa", "0"), ("standard_asa", ""),
        ("calc_dpx", "0"), ("calc_cx", "0"), ("cx_threshold", "10"), ("cx_volume", "20.1"),
        ("calc_hydro", "0"), ("hydro_file", ""),
        ("radii_filename", str(radii)),
        ("write_xml", "0"), ("write_table", "1"), ("output_dir", str(output_dir) + "/"),
    ]
    return "".join(f"{key}:\t{value}\n" for key, value in settings)


def read_residue_rows(table_path):
    """The residue lines of a result table, each a dict from column title to cell text."""
    lines = table_path.read_text().splitlines()
    for number, line in enumerate(lines):
        if "res name|" in line:
            titles = [title.strip() for title in line.split("|")[:-1]]
            rows = []
            for row in lines[number + 1:]:
                cells = row.split()
                if len(cells) != len(titles):
                    raise SystemExit(f"{table_path}:{number + 1}: {len(cells)} cells under {len(titles)} titles")
                rows.append(dict(zip(titles, cells)))
            return rows
    raise SystemExit(f"{table_path}: no column titles")


def standard_asa_lines(batch, tripeptides, radii):
    inputs = sorted(tripeptides.glob("ala_*_ala.pdb"))
    if len(inputs) != 20:
        raise SystemExit(f"{tripeptides}: expected 20 tripeptides, found {len(inputs)}")
    with tempfile.TemporaryDirectory(prefix="zelkon-standard-asa-") as work:
        work = pathlib.Path(work)
        config = work / "standard_asa.cfg"
        config.write_text(structure_config(radii, work))
        command = [str(batch), "structure", "--config", str(config), "--timestamp", TIMESTAMP, "--quiet"]
        command += [str(path) for path in inputs]
        completed = subprocess.run(command, capture_output=True, text=True)
        if completed.returncode != 0:
            raise SystemExit(f"{' '.join(command)}\nexit {completed.returncode}\n{completed.stderr}")
        lines = []
        for path in inputs:
            base = path.name.split(".", 1)[0]
            rows = read_residue_rows(work / f"{base}_{TIMESTAMP}_bound.tbl")
            middle = [row for row in rows if row["res id"] == MIDDLE_RESIDUE_ID]
            if len(middle) != 1:
                raise SystemExit(f"{path}: no single residue {MIDDLE_RESIDUE_ID}")
            row = middle[0]
            cells = [row["total ASA"], row["b-bone ASA"], row["s-chain ASA"], row["n-polar ASA"], row["polar ASA"]]
            lines.append(f"{row['res name']:<3s}" + "".join(f"{cell:>9s}" for cell in cells))
        return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--batch", default=str(HERE / "build" / "cli" / "zelkon-batch"))
    parser.add_argument("--tripeptides", default=str(HERE / "data" / "tripeptides"))
    parser.add_argument("--radii", default=str(HERE / "data" / "protor.radii"))
    parser.add_argument("--output", default=str(HERE / "data" / "standard.asa"))
    parser.add_argument("--check", action="store_true", help="compare with --output instead of writing it")
    arguments = parser.parse_args()

    text = HEADER + "".join(line + "\n" for line in standard_asa_lines(
        pathlib.Path(arguments.batch), pathlib.Path(arguments.tripeptides), pathlib.Path(arguments.radii)))
    output = pathlib.Path(arguments.output)
    if arguments.check:
        shipped = output.read_text() if output.exists() else ""
        actual = output.with_name(output.name + ".actual")
        if shipped != text:
            actual.write_text(text)
            sys.stdout.writelines(difflib.unified_diff(
                shipped.splitlines(True), text.splitlines(True), str(output), str(actual)))
            return 1
        actual.unlink(missing_ok=True)
        return 0
    output.write_text(text)
    print(f"{output}: 20 residues", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
