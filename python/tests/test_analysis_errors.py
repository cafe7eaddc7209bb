# SPDX-License-Identifier: GPL-3.0-or-later
# Settings that the batch tool refuses are refused by analyse(), contacts() and interfaces() with
# its message; parameter files that cannot be opened are OSErrors.
import numpy
import pytest

import zelkon


@pytest.fixture(scope="module")
def structure(data_dir):
    return zelkon.read(str(data_dir / "1ubq.pdb"))


CASES = {
    "probe out of range": (zelkon.analyse, dict(probe=3.0), ValueError, r"analyse\(probe=3.0\).*r_solvent"),
    "slice out of range": (zelkon.analyse, dict(slice=0.01), ValueError, r"z_slice"),
    "no mode": (zelkon.analyse, dict(bound=False), ValueError, r"Please choose an analysis type"),
    "no attribute": (zelkon.analyse, dict(asa=False), ValueError, r"No attributes selected"),
    "missing standard areas": (zelkon.analyse, dict(rasa=True, standard_asa="/nonexistent.asa"), OSError,
                               r"Could not open file /nonexistent\.asa"),
    "negative threads": (zelkon.analyse, dict(threads=-1), ValueError, r"threads must be 0"),
    "unknown criterion": (zelkon.contacts, dict(criterion="closest"), ValueError, r"criterion must be"),
    "criterion number out of range": (zelkon.contacts, dict(criterion=7), ValueError, r"contact_criterion"),
    "threshold out of range": (zelkon.contacts, dict(criterion="vdw", threshold=6.0), ValueError,
                               r"out of range \(0 to 5 for contact criterion 2\)"),
    "partners not two sides": (zelkon.interfaces, dict(partners="A"), ValueError, r"interfaces\(partners=A\)"),
    "partner the structure lacks": (zelkon.interfaces, dict(partners="A:Q"), ValueError,
                                    r"1ubq\.pdb: the structure has no chain Q"),
}


@pytest.mark.parametrize("case", CASES, ids=list(CASES))
def test_refused_settings(case, structure):
    function, keywords, error, message = CASES[case]
    with pytest.raises(error, match=message):
        function(structure, **keywords)


def test_other_radii_read_the_model_again(data_dir, tmp_path, structure):
    # Every radius 0.5 A larger: the areas of most residues change.
    lines = (data_dir.parent.parent / "data" / "protor.radii").read_text().splitlines()
    larger = ["%-8s%.2f" % (line.split()[0], float(line.split()[1]) + 0.5) for line in lines
              if line.strip() and not line.startswith("#")]
    radii = tmp_path / "larger.radii"
    radii.write_text("\n".join(larger) + "\n")
    plain = zelkon.analyse(structure).residues.asa_total
    again = zelkon.analyse(structure, radii=str(radii)).residues.asa_total
    assert (again != plain).mean() > 0.5
    assert again.equals(zelkon.analyse(zelkon.read(str(data_dir / "1ubq.pdb"), radii=str(radii))).residues.asa_total)
    built = zelkon.from_arrays(structure.coordinates, ["N"] * len(structure), ["GLY"] * len(structure),
                               list(range(len(structure))), ["A"] * len(structure), radii=numpy.ones(len(structure)))
    with pytest.raises(ValueError, match="built from arrays"):
        zelkon.analyse(built, radii=str(radii))
