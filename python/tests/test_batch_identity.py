# SPDX-License-Identifier: GPL-3.0-or-later
# analyse() and contacts() against the batch tool's CSV tables for the same files and settings:
# the same bytes, and every number of the DataFrames the same double as the file's text.
import csv
import io
import math

import pytest

import zelkon
from zelkon import _zelkon

from conftest import STAMP, run_batch

# Real entries: X-ray and NMR, one and several chains, protein-DNA, PDB and mmCIF, gzipped.
ENTRIES = ["1ubq.pdb", "1a0q.pdb", "1hpv.pdb", "1tii.pdb", "1a8o.cif.gz", "1lcd.cif.gz", "1lcd.pdb.gz"]

STRUCTURE_SETTINGS = {
    # Every attribute, both modes.
    "everything": (
        ["--analyze-bound", "--analyze-unbound", "--calc-asa", "--calc-rasa", "--calc-dpx", "--calc-cx",
         "--calc-hydro"],
        dict(rasa=True, dpx=True, cx=True, hydrophobicity=True, bound=True, unbound=True),
    ),
    # Areas computed for the relative ones but not listed; other slicing; each chain alone only.
    "relative areas without areas": (
        ["--analyze-unbound", "--calc-rasa", "--write-asa", "0", "--r-solvent", "1.2", "--z-slice", "0.3"],
        dict(asa=False, rasa=True, bound=False, unbound=True, probe=1.2, slice=0.3),
    ),
}


def expected_cells(text):
    """The rows of a CSV file as the Python csv module reads them."""
    return list(csv.reader(io.StringIO(text.decode("utf-8"), newline="")))


def assert_frame_matches_file(frame, file_bytes):
    rows = expected_cells(file_bytes)
    assert list(frame.columns) == rows[0]
    assert len(frame) == len(rows) - 1
    for column_index, column in enumerate(rows[0]):
        values = frame[column].tolist()
        for row, value in zip(rows[1:], values):
            cell = row[column_index]
            if frame[column].dtype.kind == "f":
                if cell == "":
                    assert math.isnan(value), (column, cell)
                else:
                    # The same double to the last bit, infinities included.
                    assert value == float(cell) or (math.isnan(value) and math.isnan(float(cell))), (column, cell)
            else:
                assert str(value) == cell, (column, cell)


@pytest.mark.parametrize("settings", STRUCTURE_SETTINGS, ids=list(STRUCTURE_SETTINGS))
def test_structure_tables_equal_the_batch_tool(settings, data_dir, tmp_path):
    arguments, keywords = STRUCTURE_SETTINGS[settings]
    compared = 0
    for index, entry in enumerate(ENTRIES):
        # 1lcd.cif.gz and 1lcd.pdb.gz would write the same names into one folder.
        path = data_dir / entry
        written = run_batch("structure", arguments + ["--models", "all"], [path], tmp_path / str(index))
        structures = zelkon.read(str(path), models="all")
        base = path.name.split(".")[0]
        for structure in structures:
            suffix = "_m%d" % structure.model
            raw = _zelkon._analyse(structure, **{**ANALYSE_DEFAULTS, **keywords})
            result = zelkon.analyse(structure, **keywords)
            modes = [mode["analysis_type"] for mode in raw["modes"]]
            for mode in raw["modes"]:
                name = "%s_%s%s_%s.csv" % (base, STAMP, suffix, mode["analysis_type"])
                assert mode["residues_csv"] == written[name], name
                rows = result.residues[result.residues["analysis_type"] == mode["analysis_type"]]
                assert_frame_matches_file(rows.reset_index(drop=True), written[name])
                compared += 1
            assert modes == [m for m in ("bound", "unbound") if keywords.get(m, m == "bound")]
    # Three models in each of the two 1lcd files, one in every other entry.
    assert compared == (len(ENTRIES) + 4) * len(modes)


ANALYSE_DEFAULTS = dict(asa=True, rasa=False, dpx=False, cx=False, hydrophobicity=False, bound=True, unbound=False,
                        probe=1.4, slice=0.25, cx_threshold=10.0, cx_volume=20.1, radii=None, standard_asa=None,
                        hydrophobicity_scale=None, threads=0)

CRITERIA = {
    "maximum distance": (["--contact-criterion", "1"], dict(criterion="distance")),
    "maximum distance 6 A": (["--contact-criterion", "1", "--threshold", "6"], dict(criterion=1, threshold=6.0)),
    "van der Waals": (["--contact-criterion", "2"], dict(criterion="vdw")),
    "ASA change": (["--contact-criterion", "3", "--delta-asa", "2.5"], dict(criterion="asa_change", delta_asa=2.5)),
    "atom pairs": (["--contact-criterion", "4"], dict(criterion="atom_pairs")),
}


@pytest.mark.parametrize("criterion", CRITERIA, ids=list(CRITERIA))
def test_contact_tables_equal_the_batch_tool(criterion, data_dir, tmp_path):
    arguments, keywords = CRITERIA[criterion]
    entries = ["1tii.pdb", "1a0q.pdb", "1lcd.cif.gz", "1hpv.pdb", "1lcd.pdb.gz"]
    for index, entry in enumerate(entries):
        path = data_dir / entry
        written = run_batch("interaction", arguments + ["--write-contacts", "--write-binding-residues",
                                                        "--write-binding-state"], [path], tmp_path / str(index))
        found = zelkon.contacts(zelkon.read(str(path)), **keywords)
        base = "%s_%s" % (path.name.split(".")[0], STAMP)
        tables = {"binding_residues": found.binding_residues, "binding_status": found.binding_status}
        if keywords["criterion"] == "asa_change":
            assert found.contacts is None and base + "_contacts.csv" not in written
        else:
            tables["contacts"] = found.contacts
        for table, frame in tables.items():
            assert_frame_matches_file(frame, written["%s_%s.csv" % (base, table)])
        assert len(found.binding_residues) > 0, path.name


PARTNERS = {
    "every pair of chains": ([], {}),
    "two sides": (["--partners", "D,E:H", "--interface-min-delta", "0.5"], dict(partners="D,E:H", min_delta=0.5)),
}


@pytest.mark.parametrize("partners", PARTNERS, ids=list(PARTNERS))
def test_interface_tables_equal_the_batch_tool(partners, data_dir, tmp_path):
    arguments, keywords = PARTNERS[partners]
    entries = ["1tii.pdb"] if keywords else ["1tii.pdb", "1a0q.pdb", "1lcd.cif.gz"]
    for index, entry in enumerate(entries):
        path = data_dir / entry
        written = run_batch("interaction", arguments + ["--write-interfaces"], [path], tmp_path / str(index))
        found = zelkon.interfaces(zelkon.read(str(path)), **keywords)
        base = "%s_%s" % (path.name.split(".")[0], STAMP)
        assert_frame_matches_file(found.interfaces, written[base + "_interfaces.csv"])
        assert_frame_matches_file(found.residues, written[base + "_interface_residues.csv"])
        assert len(found.interfaces) > 0


def test_residue_contacts_undefined_under_the_asa_change_criterion_read_as_nan(data_dir, tmp_path):
    # That criterion pairs no residues: the batch tool leaves the cells empty, a DataFrame of its
    # table holds NaN there and keeps the other counts as int64.
    written = run_batch("interaction", ["--contact-criterion", "3", "--write-interfaces"], [data_dir / "1hpv.pdb"],
                        tmp_path)
    text = written["1hpv_%s_interfaces.csv" % STAMP]
    frame = zelkon._table(text)
    assert len(frame) == 1 and frame["residue_contacts"].isna().all()
    assert frame["ionic_pairs"].dtype == "int64" and frame["interface_residues_1"].dtype == "int64"
    assert_frame_matches_file(frame, text)
