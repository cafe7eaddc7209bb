# SPDX-License-Identifier: GPL-3.0-or-later
# The package as users get it: installed by cmake --install into the interpreter's site
# directory, and the type stub that editors read agreeing with the real signatures.
import ast
import inspect
import os
import pathlib
import re
import subprocess
import sys

import pytest

import zelkon

BINARY_DIR = pathlib.Path(os.environ.get("ZELKON_BINARY_DIR", pathlib.Path(__file__).resolve().parents[2] / "build"))


def test_cmake_install_puts_an_importable_package_into_site_packages(data_dir, tmp_path):
    completed = subprocess.run(["cmake", "--install", str(BINARY_DIR)], env={**os.environ, "DESTDIR": str(tmp_path)},
                               capture_output=True, text=True)
    assert completed.returncode == 0, completed.stderr
    packages = list(tmp_path.rglob("zelkon/__init__.py"))
    assert len(packages) == 1
    site = packages[0].parent.parent
    # The interpreter's own site directory, under DESTDIR.
    purelib = [p for p in sys.path if p.endswith("-packages")]
    assert any(str(site) == str(tmp_path) + p for p in purelib), (site, purelib)
    for name in ("_zelkon", "__init__.pyi", "py.typed"):
        assert any(entry.name.startswith(name) for entry in (site / "zelkon").iterdir()), name
    environment = {key: value for key, value in os.environ.items() if key != "PYTHONPATH"}
    environment["PYTHONPATH"] = str(site)
    script = "import zelkon, sys; s = zelkon.read(sys.argv[1]); print(zelkon.__file__, len(s))"
    ran = subprocess.run([sys.executable, "-c", script, str(data_dir / "1ubq.pdb")],
                         env=environment, capture_output=True, text=True, cwd=tmp_path)
    assert ran.returncode == 0, ran.stderr
    assert ran.stdout.startswith(str(site)) and ran.stdout.split()[1] == "602"


def stub_functions():
    tree = ast.parse((pathlib.Path(zelkon.__file__).parent / "__init__.pyi").read_text())
    functions = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            arguments = node.args
            functions[node.name] = ([a.arg for a in arguments.args], [a.arg for a in arguments.kwonlyargs])
    return functions


def real_parameters(function):
    try:
        signature = inspect.signature(function)
        positional = [p.name for p in signature.parameters.values() if p.kind is not p.KEYWORD_ONLY]
        keywords = [p.name for p in signature.parameters.values() if p.kind is p.KEYWORD_ONLY]
        return positional, keywords
    except ValueError:
        # An extension function: pybind11 writes its signature as the docstring's first line.
        first = function.__doc__.splitlines()[0]
        inside = first[first.index("(") + 1:first.rindex(") ->")]
        names = [re.match(r"\s*(\*|\w+)", part).group(1) for part in inside.split(",")]
        star = names.index("*") if "*" in names else len(names)
        return names[:star], names[star + 1:]


@pytest.mark.parametrize("name", ["read", "from_arrays", "atom_areas", "analyse", "contacts", "interfaces"])
def test_stub_matches_the_signatures(name):
    assert stub_functions()[name] == real_parameters(getattr(zelkon, name))


def test_every_public_name_has_help():
    for name in zelkon.__all__:
        assert getattr(zelkon, name).__doc__, name
