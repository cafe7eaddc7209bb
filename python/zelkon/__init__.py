# SPDX-License-Identifier: GPL-3.0-or-later
"""Lee & Richards slice areas, relative areas, depth and protrusion indices, hydrophobicity and
inter-chain contacts of protein structures.

    >>> import zelkon
    >>> structure = zelkon.read("1ubq.pdb")
    >>> result = zelkon.analyse(structure, rasa=True)
    >>> result.residues            # the batch tool's CSV table as a pandas DataFrame
    >>> zelkon.atom_areas(structure.coordinates, structure.radii)

The tables of analyse() and contacts() are the CSV tables the batch tool writes for the same
file and settings, read back without losing a bit: numbers are the shortest text of each double,
an undefined value is NaN, and names such as NA stay names.
"""

import os
import pathlib

# A package installed by pip carries the bundled parameter files; the module looks for them there
# unless told otherwise.
_PACKAGE_DATA = pathlib.Path(__file__).resolve().parent / "data"
if (_PACKAGE_DATA / "protor.radii").exists():
    os.environ.setdefault("ZELKON_DATA_DIR", str(_PACKAGE_DATA))

from ._zelkon import Atom, Chain, Residue, Structure, atom_areas, from_arrays, read
from . import _zelkon

__all__ = [
    "Analysis",
    "Atom",
    "Chain",
    "Contacts",
    "Residue",
    "Structure",
    "analyse",
    "atom_areas",
    "contacts",
    "from_arrays",
    "Interfaces",
    "interfaces",
    "read",
]

# Columns of the CSV tables that hold names, not numbers.
_TEXT_COLUMNS = {
    "source_file",
    "pdb_id",
    "analysis_type",
    "chain",
    "residue_id",
    "residue_name",
    "chain_1",
    "residue_id_1",
    "residue_name_1",
    "chain_2",
    "residue_id_2",
    "residue_name_2",
    "criterion",
    "contact_types",
    "partner",
}
_INTEGER_COLUMNS = {
    "binding_status",
    "interface_residues_1",
    "interface_residues_2",
    "residue_contacts",
    "ionic_pairs",
    "polar_pairs",
    "hydrophobic_pairs",
    "interface",
}

# The batch tool's defaults, from its settings.
_DEFAULTS = _zelkon._defaults()


def _table(tables, threads=0):
    """A CSV table of the batch tool (bytes), or several with the same header one after the
    other, as a DataFrame: names as str (an empty name stays ""), counts as int64 (float64
    where a count is undefined, an empty cell), other numbers as float64 read back to the same
    double (an empty cell is NaN)."""
    header, columns = _zelkon._csv_columns(tables, _TEXT_COLUMNS, _INTEGER_COLUMNS, threads)
    return _frame(columns)


def _frame(columns):
    """A DataFrame over columns built for it, without copying them."""
    import pandas

    return pandas.DataFrame(columns, copy=False)


class Analysis:
    """What analyse() computed, as pandas DataFrames; the bound rows come before the unbound ones
    and the column analysis_type tells them apart.

    residues: the batch tool's CSV table, column for column.
    atoms: one row per atom (atom_index is its place in the structure's arrays) with its area
        (asa, A^2), depth index (dpx, A) and protrusion index (cx), those computed.
    chains: each chain's area sums; structure: the whole structure's area sums.

    Name columns are object columns of str (rows with the same name share one str object), so
    comparisons, .str, sorting and to_csv behave as in any DataFrame.
    """

    def __init__(self, atoms, residues, chains, structure):
        self.atoms = atoms
        self.residues = residues
        self.chains = chains
        self.structure = structure

    def __repr__(self):
        return "<zelkon.Analysis: %d residue rows, %d atom rows>" % (len(self.residues), len(self.atoms))


class Contacts:
    """What contacts() found, as pandas DataFrames with the columns of the batch tool's CSV tables:
    contacts (None with the ASA-change criterion, which finds binding residues only),
    binding_residues and binding_status (1 or 0 for every residue)."""

    def __init__(self, contacts, binding_residues, binding_status):
        self.contacts = contacts
        self.binding_residues = binding_residues
        self.binding_status = binding_status

    def __repr__(self):
        count = "no" if self.contacts is None else str(len(self.contacts))
        return "<zelkon.Contacts: %s contacts, %d binding residues>" % (count, len(self.binding_residues))


def analyse(
    structure,
    *,
    asa=True,
    rasa=False,
    dpx=False,
    cx=False,
    hydrophobicity=False,
    bound=True,
    unbound=False,
    probe=_DEFAULTS["probe"],
    slice=_DEFAULTS["slice"],
    cx_threshold=_DEFAULTS["cx_threshold"],
    cx_volume=_DEFAULTS["cx_volume"],
    radii=None,
    standard_asa=None,
    hydrophobicity_scale=None,
    threads=0,
):
    """Runs the batch tool's structure analysis on a structure and returns an Analysis.

    asa, rasa, dpx, cx and hydrophobicity choose the attributes (relative areas and depth
    indices need the areas, which are then computed but listed only with asa=True); bound is
    the whole structure, unbound each chain alone. probe and slice are the probe radius and slice
    thickness (A), cx_threshold and cx_volume the protrusion index's sphere radius (A) and mean
    atom volume (A^3), within the batch tool's ranges. radii (a radii file) defaults to the one
    the structure was read with; standard_asa and hydrophobicity_scale to the bundled files.
    threads=0 uses the CPUs this process may use. Every number equals what the batch tool writes
    into its CSV tables for the same file and settings.
    """
    raw = _zelkon._analyse(
        structure,
        asa=asa,
        rasa=rasa,
        dpx=dpx,
        cx=cx,
        hydrophobicity=hydrophobicity,
        bound=bound,
        unbound=unbound,
        probe=probe,
        slice=slice,
        cx_threshold=cx_threshold,
        cx_volume=cx_volume,
        radii=radii,
        standard_asa=standard_asa,
        hydrophobicity_scale=hydrophobicity_scale,
        threads=threads,
    )
    return Analysis(
        _frame(raw["atoms"]),
        _table([mode["residues_csv"] for mode in raw["modes"]], threads),
        _frame(raw["chains"]),
        _frame(raw["structure"]),
    )


def contacts(
    structure,
    criterion="distance",
    *,
    threshold=None,
    delta_asa=_DEFAULTS["delta_asa"],
    probe=_DEFAULTS["probe"],
    slice=_DEFAULTS["slice"],
    radii=None,
    contact_table=None,
    threads=0,
):
    """Runs the batch tool's interaction analysis on a structure and returns a Contacts.

    criterion is "distance" (1: some atom pair within threshold, 4.5 A by default), "vdw" (2:
    within the sum of the radii plus threshold, 0.5 A), "asa_change" (3: a residue that loses more
    than delta_asa A^2 in the complex, with probe and slice as in analyse) or "atom_pairs" (4:
    the atom pairs of contact_table, the bundled table by default, within threshold). radii
    defaults to the file the structure was read with. Every value equals what the batch tool
    writes into its CSV tables for the same file and settings.
    """
    raw = _zelkon._interaction(
        structure,
        tables="contacts",
        criterion=criterion,
        threshold=threshold,
        delta_asa=delta_asa,
        probe=probe,
        slice=slice,
        radii=radii,
        contact_table=contact_table,
        partners=None,
        interface_min_delta=_DEFAULTS["interface_min_delta"],
        threads=threads,
    )
    found = raw.get("contacts")
    return Contacts(
        None if found is None else _table(found, threads),
        _table(raw["binding_residues"], threads),
        _table(raw["binding_status"], threads),
    )


class Interfaces:
    """The interface summary of interfaces(), as pandas DataFrames with the columns of the batch
    tool's CSV tables: interfaces (one row per pair of chains or sides) and residues (the
    interface residues of every pair)."""

    def __init__(self, interfaces, residues):
        self.interfaces = interfaces
        self.residues = residues

    def __repr__(self):
        return "<zelkon.Interfaces: %d pairs, %d residue rows>" % (len(self.interfaces), len(self.residues))


def interfaces(
    structure,
    partners=None,
    *,
    min_delta=_DEFAULTS["interface_min_delta"],
    probe=_DEFAULTS["probe"],
    slice=_DEFAULTS["slice"],
    radii=None,
    contact_table=None,
    threads=0,
):
    """Runs the batch tool's interface summary on a structure and returns an Interfaces.

    partners None summarises every pair of chains; "H,L:A" the two sides H+L and A. A residue
    whose area drops by more than min_delta A^2 in the complex is at the interface; probe and
    slice are those of the areas, and contact_table the atom pairs that count as bonds (the
    bundled table by default). Every value equals what the batch tool writes into its CSV tables
    for the same file and settings.
    """
    raw = _zelkon._interaction(
        structure,
        tables="interfaces",
        criterion="distance",
        threshold=None,
        delta_asa=_DEFAULTS["delta_asa"],
        probe=probe,
        slice=slice,
        radii=radii,
        contact_table=contact_table,
        partners=partners,
        interface_min_delta=min_delta,
        threads=threads,
    )
    return Interfaces(_table(raw["interfaces"], threads), _table(raw["interface_residues"], threads))
