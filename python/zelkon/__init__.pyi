# SPDX-License-Identifier: GPL-3.0-or-later
# Type hints of the zelkon package, for editors and type checkers.
import os
from typing import List, Literal, Optional, Sequence, Tuple, Union, overload

import numpy
import numpy.typing
import pandas

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Coordinates = numpy.typing.ArrayLike

class Atom:
    @property
    def name(self) -> str: ...
    @property
    def id(self) -> str: ...
    @property
    def index(self) -> int: ...
    @property
    def coordinates(self) -> Tuple[float, float, float]: ...
    @property
    def radius(self) -> float: ...
    @property
    def residue(self) -> Optional[Residue]: ...

class Residue:
    @property
    def name(self) -> str: ...
    @property
    def id(self) -> str: ...
    @property
    def chain(self) -> str: ...
    @property
    def atoms(self) -> List[Atom]: ...
    def __len__(self) -> int: ...

class Chain:
    @property
    def id(self) -> str: ...
    @property
    def residues(self) -> List[Residue]: ...
    @property
    def atom_slice(self) -> slice: ...
    def __len__(self) -> int: ...

class Structure:
    @property
    def path(self) -> Optional[str]: ...
    @property
    def format(self) -> Optional[Literal["pdb", "mmcif"]]: ...
    @property
    def model(self) -> int: ...
    @property
    def pdb_id(self) -> str: ...
    @property
    def radii_file(self) -> Optional[str]: ...
    @property
    def radii_not_found(self) -> List[str]: ...
    @property
    def coordinates(self) -> numpy.ndarray: ...
    @property
    def radii(self) -> numpy.ndarray: ...
    @property
    def chains(self) -> List[Chain]: ...
    @property
    def residues(self) -> List[Residue]: ...
    @property
    def atoms(self) -> List[Atom]: ...
    def __len__(self) -> int: ...

class Analysis:
    atoms: pandas.DataFrame
    residues: pandas.DataFrame
    chains: pandas.DataFrame
    structure: pandas.DataFrame

class Contacts:
    contacts: Optional[pandas.DataFrame]
    binding_residues: pandas.DataFrame
    binding_status: pandas.DataFrame

@overload
def read(
    path: _Path,
    *,
    keep_hydrogens: bool = ...,
    all_altlocs: bool = ...,
    hetatm: bool = ...,
    models: Literal["first"] = ...,
    radii: Optional[_Path] = ...,
) -> Structure: ...
@overload
def read(
    path: _Path,
    *,
    keep_hydrogens: bool = ...,
    all_altlocs: bool = ...,
    hetatm: bool = ...,
    models: Literal["all"],
    radii: Optional[_Path] = ...,
) -> List[Structure]: ...
def from_arrays(
    coordinates: _Coordinates,
    atom_names: Sequence[str],
    residue_names: Sequence[str],
    residue_ids: Sequence[Union[str, int]],
    chain_ids: Sequence[str],
    *,
    radii: Optional[_Coordinates] = ...,
    radii_file: Optional[_Path] = ...,
    pdb_id: str = ...,
) -> Structure: ...
def atom_areas(
    coordinates: _Coordinates,
    radii: _Coordinates,
    *,
    probe: float = ...,
    slice: float = ...,
    chains: Optional[Sequence[str]] = ...,
    threads: int = ...,
) -> numpy.ndarray: ...
def analyse(
    structure: Structure,
    *,
    asa: bool = ...,
    rasa: bool = ...,
    dpx: bool = ...,
    cx: bool = ...,
    hydrophobicity: bool = ...,
    bound: bool = ...,
    unbound: bool = ...,
    probe: float = ...,
    slice: float = ...,
    cx_threshold: float = ...,
    cx_volume: float = ...,
    radii: Optional[_Path] = ...,
    standard_asa: Optional[_Path] = ...,
    hydrophobicity_scale: Optional[_Path] = ...,
    threads: int = ...,
) -> Analysis: ...
def contacts(
    structure: Structure,
    criterion: Union[Literal["distance", "vdw", "asa_change", "atom_pairs"], int] = ...,
    *,
    threshold: Optional[float] = ...,
    delta_asa: float = ...,
    probe: float = ...,
    slice: float = ...,
    radii: Optional[_Path] = ...,
    contact_table: Optional[_Path] = ...,
    threads: int = ...,
) -> Contacts: ...

class Interfaces:
    interfaces: pandas.DataFrame
    residues: pandas.DataFrame

def interfaces(
    structure: Structure,
    partners: Optional[str] = ...,
    *,
    min_delta: float = ...,
    probe: float = ...,
    slice: float = ...,
    radii: Optional[_Path] = ...,
    contact_table: Optional[_Path] = ...,
    threads: int = ...,
) -> Interfaces: ...
