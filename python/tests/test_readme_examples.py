# SPDX-License-Identifier: GPL-3.0-or-later
# The worked examples of the README's Python section, run as a user would run them, in a folder
# with the entries and a trajectory MDAnalysis writes from the models of an NMR ensemble.
import gzip
import os
import pathlib
import re
import subprocess
import sys
import warnings

import numpy
import pytest

from conftest import SOURCE_DIR


def readme_examples():
    text = (SOURCE_DIR / "README.md").read_text()
    section = text[text.index("## Python module (`zelkon`)"):]
    section = section[:section.index("\n## ", 1)]
    return re.findall(r"```python\n(.*?)```", section, re.S)


@pytest.fixture(scope="module")
def folder(tmp_path_factory, data_dir):
    MDAnalysis = pytest.importorskip("MDAnalysis")
    folder = tmp_path_factory.mktemp("examples")
    for entry in ("1tii.pdb", "1ubq.pdb"):
        (folder / entry).write_bytes((data_dir / entry).read_bytes())
    # The ensemble's ATOM records, the same atoms in every model (its HETATM records differ).
    lines = gzip.decompress((data_dir / "1lcd.pdb.gz").read_bytes()).decode().splitlines(keepends=True)
    (folder / "1lcd.pdb").write_text("".join(l for l in lines if l.startswith(("ATOM", "MODEL", "ENDMDL", "END"))))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        ensemble = MDAnalysis.Universe(str(folder / "1lcd.pdb"), multiframe=True)
        ensemble.atoms.write(str(folder / "ensemble.pdb"))
        with MDAnalysis.Writer(str(folder / "ensemble.dcd"), ensemble.atoms.n_atoms) as trajectory:
            for _ in ensemble.trajectory:
                trajectory.write(ensemble.atoms)
    return folder


def run(folder, code):
    import zelkon
    # The package under test, wherever the folder is.
    environment = {**os.environ, "PYTHONPATH": str(pathlib.Path(zelkon.__file__).parent.parent)}
    completed = subprocess.run([sys.executable, "-W", "ignore", "-c", code], cwd=folder, capture_output=True,
                               text=True, env=environment)
    assert completed.returncode == 0, completed.stderr
    return completed.stdout


def test_there_are_three_examples():
    assert len(readme_examples()) == 3


def test_relative_area_table(folder):
    printed = run(folder, readme_examples()[0])
    assert "buried" in printed and len(printed.splitlines()) >= 10


def test_areas_per_frame_of_a_trajectory(folder):
    import zelkon
    code = readme_examples()[1] + "\nnumpy.save('areas.npy', areas)\n"
    run(folder, code)
    assert (folder / "asa_per_frame.png").stat().st_size > 1000
    areas = numpy.load(folder / "areas.npy")
    # The trajectory's frames are the ensemble's models: the areas of each model as read.
    models = zelkon.read(str(folder / "1lcd.pdb"), models="all")
    assert areas.shape == (3, len(models[0]))
    for frame, model in zip(areas, models):
        expected = zelkon.atom_areas(model.coordinates.astype(numpy.float32), model.radii)
        assert numpy.array_equal(frame, expected)


def test_b_factor_colouring(folder):
    gemmi = pytest.importorskip("gemmi")
    import zelkon
    run(folder, readme_examples()[2])
    coloured = gemmi.read_structure(str(folder / "1ubq_relative_asa.pdb"))
    residues = zelkon.analyse(zelkon.read(str(folder / "1ubq.pdb")), rasa=True).residues
    first = coloured[0]["A"][0]
    assert first[0].b_iso == pytest.approx(residues.relative_asa_total[0], abs=0.005)
    waters = [r for r in coloured[0]["A"] if r.name == "HOH"]
    assert waters and all(atom.b_iso == -1.0 for r in waters for atom in r)
