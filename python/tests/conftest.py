# SPDX-License-Identifier: GPL-3.0-or-later
# Where the tests find the package's build, the batch tool and the real entries; ctest sets the
# variables, and a run from the source tree falls back to the default build folder.
import os
import pathlib
import subprocess

import pytest

SOURCE_DIR = pathlib.Path(os.environ.get("ZELKON_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
DATA_DIR = pathlib.Path(os.environ.get("ZELKON_TEST_DATA_DIR", SOURCE_DIR / "tests" / "data")).resolve()
BATCH_TOOL = os.environ.get("ZELKON_BATCH_TOOL", str(SOURCE_DIR / "build" / "cli" / "zelkon-batch"))
STAMP = "202701021200"


@pytest.fixture(scope="session")
def data_dir():
    return DATA_DIR


def run_batch(command, arguments, files, output_dir):
    """Runs the batch tool as a user would and returns the CSV tables it wrote, by file name."""
    output_dir = pathlib.Path(output_dir)
    output_dir.mkdir(parents=True, exist_ok=True)
    completed = subprocess.run(
        [BATCH_TOOL, command, "--quiet", "--jobs", "2", "--timestamp", STAMP, "--write-csv",
         "--output-dir", str(output_dir), *arguments, *[str(f) for f in files]],
        capture_output=True, text=True)
    assert completed.returncode == 0, completed.stderr
    return {path.name: path.read_bytes() for path in output_dir.glob("*.csv")}
