# SPDX-License-Identifier: GPL-3.0-or-later
# read() with the batch tool's reading rules, the structure's chains, residues, atoms and arrays,
# from_arrays(), and the errors of bad input.
import csv
import math

import numpy
import pytest

import zelkon

from conftest import run_batch

READING_CASES = {
    "PDB": ("1ubq.pdb", []),
    "mmCIF, gzipped": ("1a8o.cif.gz", []),
    "every model of an ensemble": ("1lcd.pdb.gz", ["--models", "all"]),
    "HETATM records as atoms": ("pdb/ligands_and_waters.pdb", ["--hetatm"]),
    "every alternate location": ("pdb/alternate_locations.pdb", ["--all-altlocs"]),
    "hydrogens kept": ("1lcd.pdb", ["--keep-hydrogens"]),
}
KEYWORDS = {"--models": dict(models="all"), "--hetatm": dict(hetatm=True), "--all-altlocs": dict(all_altlocs=True),
            "--keep-hydrogens": dict(keep_hydrogens=True)}


@pytest.mark.parametrize("case", READING_CASES, ids=list(READING_CASES))
def test_read_keeps_the_atoms_the_batch_tool_reads(case, data_dir, tmp_path):
    entry, options = READING_CASES[case]
    keywords = {}
    for option in options:
        keywords.update(KEYWORDS.get(option, {}))
    run_batch("structure", ["--analyze-bound", "--calc-asa", "--status-file", str(tmp_path / "status.tsv"), *options],
              [data_dir / entry], tmp_path / "out")
    with open(tmp_path / "status.tsv", newline="") as status:
        rows = [row for row in csv.reader(status, delimiter="\t") if row and row[0] != "path"]
    batch_atoms = int(rows[0][3])
    read = zelkon.read(str(data_dir / entry), **keywords)
    structures = read if isinstance(read, list) else [read]
    assert sum(len(s) for s in structures) == batch_atoms
    assert len(structures) == (3 if keywords.get("models") else 1)


def test_structure_views_agree_with_its_arrays(data_dir):
    structure = zelkon.read(str(data_dir / "1tii.pdb"))
    coordinates, radii = structure.coordinates, structure.radii
    assert coordinates.shape == (len(structure), 3) and radii.shape == (len(structure),)
    seen = 0
    for chain in structure.chains:
        atoms = [atom for residue in chain.residues for atom in residue.atoms]
        assert [atom.index for atom in atoms] == list(range(len(structure)))[chain.atom_slice]
        # The first atom N of every chain is named NXT.
        assert atoms[0].name == "NXT"
        for atom in atoms:
            assert atom.coordinates == tuple(coordinates[atom.index])
            assert atom.radius == radii[atom.index]
            assert atom.residue.chain == chain.id
        seen += len(atoms)
    assert seen == len(structure)
    assert structure.format == "pdb" and structure.pdb_id == "1TII" and structure.model == 1
    assert zelkon.read(str(data_dir / "1a8o.cif.gz")).format == "mmcif"


def test_from_arrays_builds_the_structure_read_gives(data_dir):
    read = zelkon.read(str(data_dir / "1hpv.pdb"))
    atoms = read.atoms
    residues = [atom.residue for atom in atoms]
    # The arrays as another library would hold them: the leading N with its own name.
    names = ["N" if a.name == "NXT" else a.name for a in atoms]
    built = zelkon.from_arrays(read.coordinates, names, [r.name for r in residues], [r.id for r in residues], [r.chain for r in residues],
                               pdb_id="1HPV")
    assert numpy.array_equal(built.radii, read.radii)
    assert [a.name for a in built.atoms] == [a.name for a in atoms]
    mine = zelkon.analyse(built, rasa=True, unbound=True).residues.drop(columns="source_file")
    theirs = zelkon.analyse(read, rasa=True, unbound=True).residues.drop(columns="source_file")
    assert mine.equals(theirs)
    given = zelkon.from_arrays(read.coordinates, names, [r.name for r in residues], [r.id for r in residues],
                               [r.chain for r in residues], radii=numpy.full(len(read), 1.8))
    assert numpy.array_equal(given.radii, numpy.full(len(read), 1.8)) and given.radii_file is None


def test_from_gemmi_structure(data_dir):
    gemmi = pytest.importorskip("gemmi")
    model = gemmi.read_structure(str(data_dir / "1ubq.pdb"))[0]
    atoms = [(chain.name, residue, atom) for chain in model for residue in chain if residue.het_flag == "A"
             for atom in residue if not atom.is_hydrogen()]
    structure = zelkon.from_arrays(
        numpy.array([[a.pos.x, a.pos.y, a.pos.z] for _, _, a in atoms]),
        [a.name for _, _, a in atoms], [r.name for _, r, _ in atoms],
        [str(r.seqid.num) + r.seqid.icode.strip() for _, r, _ in atoms], [c for c, _, _ in atoms])
    read = zelkon.read(str(data_dir / "1ubq.pdb"))
    assert numpy.array_equal(zelkon.atom_areas(structure.coordinates, structure.radii),
                             zelkon.atom_areas(read.coordinates, read.radii))


def write(tmp_path, name, text):
    path = tmp_path / name
    path.write_text(text)
    return str(path)


ERROR_CASES = {
    "missing file": (lambda d, t: str(t / "missing.pdb"), {}, OSError, r"Could not open file .*missing\.pdb"),
    "folder": (lambda d, t: str(t), {}, OSError, r"Could not open file .*: Is a directory"),
    "not a structure file": (lambda d, t: write(t, "notes.txt", "hello\n"), {}, ValueError,
                             r"notes\.txt is neither a PDB nor an mmCIF file"),
    "bad coordinate": (lambda d, t: str(d / "pdb" / "bad_coordinate.pdb"), {}, ValueError,
                       r"bad_coordinate\.pdb at line 7"),
    "no atoms": (lambda d, t: str(d / "pdb" / "no_atoms.pdb"), {}, ValueError, r"no_atoms\.pdb"),
    "unknown models choice": (lambda d, t: str(d / "1ubq.pdb"), dict(models="last"), ValueError, r"models must be"),
    "malformed radii file": (lambda d, t: str(d / "1ubq.pdb"), "bad radii", ValueError,
                             r"bad\.radii: radii file not properly formatted at line 2"),
}


@pytest.mark.parametrize("case", ERROR_CASES, ids=list(ERROR_CASES))
def test_read_errors_name_the_file_and_line(case, data_dir, tmp_path):
    path, keywords, error, message = ERROR_CASES[case]
    if keywords == "bad radii":
        keywords = dict(radii=write(tmp_path, "bad.radii", "ALA_N 1.65\nnot a radius line\n"))
    with pytest.raises(error, match=message):
        zelkon.read(path(data_dir, tmp_path), **keywords)


FROM_ARRAYS_ERRORS = {
    "coordinates of the wrong shape": (dict(coordinates=numpy.zeros((3, 2))), r"shape \(n, 3\)"),
    "a name missing": (dict(atom_names=["N", "CA"]), r"atom_names has 2 entries for 3 atoms"),
    "coordinate not a number": (dict(coordinates=numpy.array([[0, 0, 0], [1, math.nan, 0], [2, 0, 0]])),
                                r"atom 1 are not finite"),
    "negative radius": (dict(radii=numpy.array([1.6, -1.0, 1.6])), r"radius of atom 1 is negative"),
}


@pytest.mark.parametrize("case", FROM_ARRAYS_ERRORS, ids=list(FROM_ARRAYS_ERRORS))
def test_from_arrays_refuses_bad_arrays(case):
    arguments = dict(coordinates=numpy.zeros((3, 3)) + numpy.arange(3)[:, None], atom_names=["N", "CA", "C"],
                     residue_names=["GLY"] * 3, residue_ids=[1] * 3, chain_ids=["A"] * 3)
    changes, message = FROM_ARRAYS_ERRORS[case]
    arguments.update(changes)
    with pytest.raises(ValueError, match=message):
        zelkon.from_arrays(**arguments)
