# SPDX-License-Identifier: GPL-3.0-or-later
# atom_areas() over one frame and many: the areas of the structure run to the last bit, frames
# and threads that change nothing, the interpreter free while it computes, Ctrl-C, bad input.
import os
import signal
import threading
import time

import numpy
import pytest

import zelkon


@pytest.fixture(scope="module")
def complex_(data_dir):
    return zelkon.read(str(data_dir / "1tii.pdb"))


def test_areas_equal_those_of_the_structure_run(complex_):
    result = zelkon.analyse(complex_, unbound=True)
    atoms = result.atoms
    for mode, chains in (("bound", None), ("unbound", [atom.residue.chain for atom in complex_.atoms])):
        rows = atoms[atoms.analysis_type == mode]
        expected = numpy.empty(len(complex_))
        expected[rows.atom_index.to_numpy()] = rows.asa.to_numpy()
        areas = zelkon.atom_areas(complex_.coordinates, complex_.radii, chains=chains)
        assert numpy.array_equal(areas, expected), mode


def test_frames_threads_and_precision_change_nothing(data_dir):
    models = zelkon.read(str(data_dir / "1lcd.pdb.gz"), models="all")
    radii = models[0].radii
    frames = numpy.stack([model.coordinates for model in models] * 3)
    one_by_one = numpy.stack([zelkon.atom_areas(frame, radii, threads=1) for frame in frames])
    for threads in (1, 2, 0):
        assert numpy.array_equal(zelkon.atom_areas(frames, radii, threads=threads), one_by_one), threads
    single = frames.astype(numpy.float32)
    assert numpy.array_equal(zelkon.atom_areas(single, radii),
                             zelkon.atom_areas(single.astype(numpy.float64), radii))
    assert numpy.array_equal(zelkon.atom_areas(single[::2], radii),
                             zelkon.atom_areas(single[::2].astype(numpy.float64), radii))
    # A strided view (every other frame) reads the same numbers.
    assert numpy.array_equal(zelkon.atom_areas(frames[::2], radii), one_by_one[::2])


@pytest.fixture
def ctrl_c():
    """Python's own SIGINT handler, whatever the test runner inherited (a background job ignores
    SIGINT), and a timer that presses Ctrl-C after 0.3 s."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = threading.Timer(0.3, lambda: os.kill(os.getpid(), signal.SIGINT))
    yield timer
    timer.cancel()
    timer.join()
    signal.signal(signal.SIGINT, previous)


def long_frames(structure, count=400):
    # About a minute on one thread at the finest slices: long enough to be interrupted.
    return numpy.broadcast_to(structure.coordinates, (count,) + structure.coordinates.shape)


def test_interpreter_runs_while_areas_compute(complex_):
    ticks = []
    stop = threading.Event()

    def tick():
        while not stop.is_set():
            ticks.append(time.perf_counter())
            time.sleep(0.005)

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        started = time.perf_counter()
        zelkon.atom_areas(long_frames(complex_, 12), complex_.radii, slice=0.1, threads=1)
        finished = time.perf_counter()
    finally:
        stop.set()
        ticker.join()
    during = [t for t in ticks if started < t < finished]
    assert finished - started > 0.2
    # With the GIL held the other thread would not tick at all until the call returned.
    assert len(during) > 0.5 * (finished - started) / 0.005 * 0.5


def test_ctrl_c_stops_a_long_call_within_a_second(complex_, ctrl_c):
    frames = long_frames(complex_)
    started = time.perf_counter()
    ctrl_c.start()
    with pytest.raises(KeyboardInterrupt):
        zelkon.atom_areas(frames, complex_.radii, slice=0.1, threads=2)
    assert time.perf_counter() - started < 0.3 + 1.0


def test_ctrl_c_stops_an_analysis(complex_, ctrl_c):
    tiled = numpy.concatenate([complex_.coordinates + 60.0 * k for k in range(12)])
    count = len(tiled)
    names = [a.name for a in complex_.atoms] * 12
    residues = [a.residue for a in complex_.atoms] * 12
    chains = [r.chain + str(k) for k in range(12) for r in residues[: len(complex_)]]
    big = zelkon.from_arrays(tiled, names, [r.name for r in residues], [r.id for r in residues], chains)
    assert len(big) == count
    started = time.perf_counter()
    ctrl_c.start()
    with pytest.raises(KeyboardInterrupt):
        zelkon.analyse(big, dpx=True, cx=True, unbound=True, slice=0.1, threads=1)
    assert time.perf_counter() - started < 0.3 + 1.0


ERRORS = {
    "one coordinate too few": (dict(coordinates=numpy.zeros((4, 2))), r"shape \(n, 3\) or \(frames, n, 3\)"),
    "four dimensions": (dict(coordinates=numpy.zeros((1, 1, 4, 3))), r"shape"),
    "radii of other atoms": (dict(radii=numpy.ones(3)), r"radii must be an array of shape \(n,\)"),
    "coordinate not a number": (dict(coordinates=numpy.array([[[0, 0, 0]] * 4, [[0, 0, 0]] * 3 + [[numpy.nan] * 3]])),
                                r"atom 3 in frame 1 are not finite"),
    "infinite coordinate": (dict(coordinates=numpy.array([[0, 0, 0]] * 3 + [[0, numpy.inf, 0]])),
                            r"atom 3 are not finite"),
    "single-precision coordinate not a number": (
        dict(coordinates=numpy.array([[0, 0, 0], [0, 0, numpy.nan]] + [[0, 0, 0]] * 2, dtype=numpy.float32)),
        r"atom 1 are not finite"),
    "negative radius": (dict(radii=numpy.array([1.5, 1.5, -0.1, 1.5])), r"radius of atom 2 is negative"),
    "probe out of range": (dict(probe=-1.0), r"probe must be within 0 and 2"),
    "slice out of range": (dict(slice=0.0), r"slice must be within 0.1 and 1"),
    "slice not a number": (dict(slice=float("nan")), r"slice must be within"),
    "negative threads": (dict(threads=-2), r"threads must be 0"),
    "chains of other atoms": (dict(chains=["A"]), r"chains has 1 entries for 4 atoms"),
}


@pytest.mark.parametrize("case", ERRORS, ids=list(ERRORS))
def test_bad_input_raises_value_error(case):
    arguments = dict(coordinates=numpy.arange(12.0).reshape(4, 3), radii=numpy.full(4, 1.5))
    changes, message = ERRORS[case]
    arguments.update(changes)
    coordinates = arguments.pop("coordinates")
    radii = arguments.pop("radii")
    with pytest.raises(ValueError, match=message):
        zelkon.atom_areas(coordinates, radii, **arguments)


def test_unknown_keyword_is_refused():
    with pytest.raises(TypeError):
        zelkon.atom_areas(numpy.zeros((1, 3)), numpy.ones(1), probe_radius=1.4)
