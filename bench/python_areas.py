#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The Python module's speed, every figure in one run (not a test):
#   1. per-frame areas of 1tii (about 5 200 heavy atoms) over FRAMES frames (200; thermal noise of
#      0.3 A on every atom): zelkon.atom_areas on one thread and on every CPU, against FreeSASA's
#      Python module (freesasa.calcCoord, Shrake & Rupley 100 points and Lee & Richards 20 slices,
#      one thread) and mdtraj's shrake_rupley (100 points, one OpenMP thread), on the same frames
#      and radii; every one-thread figure on one CPU, the tools in turns;
#   2. a call's own cost: a call on no atom (the fixed cost) and on one atom; and the time of a
#      call on 100 atoms (one frame) less the time of the same 100 atoms as one frame among many
#      in a single call, which is the slices' work alone (on one CPU, in turns);
#   3. zelkon.read + zelkon.analyse on 1tii tiled to over 100 000 atoms against the batch tool
#      doing the same work, on every CPU and on one. The same work: every attribute, both modes,
#      the residue CSV table of each mode. The batch tool is timed as a whole process (start-up,
#      reading, computing, writing the two CSV files); the module as read + analyse in one Python
#      process that has already started and imported zelkon and pandas (as a notebook or a
#      pipeline step that analyses many structures has), building its DataFrames (which hold the
#      atoms', chains' and structure's tables besides the residues'). The two run in turns, so
#      that both see the same load. One thread: the batch tool under taskset with --jobs 1, the
#      module with threads=1 in this process pinned to the same CPU.
# The load average is printed before and after: the figures mean little on a busy machine.
# Usage: PYTHONPATH=build/python /usr/bin/python3 bench/python_areas.py [BUILD_DIR]
# FRAMES, REPEATS (default 3), THREADS (default: the CPUs this process may use), CPU (the CPU of
# the one-thread figures, default the last one this process may use) and SECTIONS (default 123,
# the parts to run) change it.
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

# mdtraj's kernel runs on OpenMP: one thread, as the other one-thread figures.
os.environ.setdefault("OMP_NUM_THREADS", "1")

import numpy

import zelkon

SOURCE_DIR = pathlib.Path(__file__).resolve().parent.parent
BUILD_DIR = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else SOURCE_DIR / "build")
FRAMES = int(os.environ.get("FRAMES", 200))
REPEATS = int(os.environ.get("REPEATS", 3))
THREADS = int(os.environ.get("THREADS", 0))
CPU = int(os.environ.get("CPU", max(os.sched_getaffinity(0))))
SECTIONS = os.environ.get("SECTIONS", "123")


def median_seconds(work, repeats=REPEATS):
    times = []
    for _ in range(repeats):
        started = time.perf_counter()
        work()
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def in_turns(works, repeats=REPEATS):
    """The median seconds of each work, the works run one after the other in every repeat."""
    times = [[] for _ in works]
    for _ in range(repeats):
        for work, taken in zip(works, times):
            started = time.perf_counter()
            work()
            taken.append(time.perf_counter() - started)
    return [statistics.median(taken) for taken in times]


def load_average():
    return "load average %.2f %.2f %.2f" % os.getloadavg()


def frames_of(structure):
    noise = numpy.random.default_rng(1).normal(0.0, 0.3, (FRAMES,) + structure.coordinates.shape)
    return structure.coordinates[None, :, :] + noise


def freesasa_frames(frames, radii, parameters):
    import freesasa

    def run():
        for frame in frames:
            freesasa.calcCoord(frame.ravel().tolist(), radii.tolist(), parameters)

    return run


def mdtraj_frames(structure, frames, radii):
    import mdtraj

    topology = mdtraj.Topology()
    for chain in structure.chains:
        added = topology.add_chain()
        for residue in chain.residues:
            residue_added = topology.add_residue(residue.name, added)
            for atom in residue.atoms:
                symbol = "".join(c for c in atom.name if c.isalpha())[0]
                topology.add_atom(atom.name, mdtraj.element.get_by_symbol(symbol), residue_added)
    trajectory = mdtraj.Trajectory(frames / 10.0, topology)
    # The same radii in nm: mdtraj's change_radii takes them by element, so every atom gets its
    # element's mean ProtOr radius; the work per atom is what is timed.
    by_element = {}
    for atom, radius in zip(topology.atoms, radii):
        by_element.setdefault(atom.element.symbol, []).append(radius / 10.0)
    change = {symbol: float(numpy.mean(values)) for symbol, values in by_element.items()}

    def run():
        mdtraj.shrake_rupley(trajectory, probe_radius=0.14, n_sphere_points=100, change_radii=change)

    return run


def tiled_entry(folder, copies=19):
    """1tii copied side by side until it holds over 100 000 atoms, as a PDB file."""
    atoms = [line for line in (SOURCE_DIR / "tests" / "data" / "1tii.pdb").read_text().splitlines()
             if line.startswith("ATOM")]
    lines, serial = [], 0
    for copy in range(copies):
        offset = 80.0 * copy
        for line in atoms:
            serial += 1
            x = float(line[30:38]) + offset
            lines.append("%s%5d%s%8.3f%s" % (line[:6], serial % 100000, line[11:30], x, line[38:]))
        lines.append("TER")
    lines.append("END")
    path = pathlib.Path(folder) / "tiled.pdb"
    path.write_text("\n".join(lines) + "\n")
    return path


def main():
    threads = THREADS or len(os.sched_getaffinity(0))
    print("zelkon %s, %d CPUs, %s" % (BUILD_DIR, threads, load_average()))
    structure = zelkon.read(str(SOURCE_DIR / "tests" / "data" / "1tii.pdb"))
    radii = structure.radii
    if "1" in SECTIONS:
        per_frame_areas(structure, radii, threads)
    if "2" in SECTIONS:
        call_overhead(structure, radii)
    if "3" in SECTIONS:
        analysis_against_batch_tool(threads)
    print("   %s" % load_average())


def per_frame_areas(structure, radii, threads):
    frames = frames_of(structure)
    print("1. per-frame areas: 1tii, %d atoms, %d frames (ms per frame, median of %d; one thread on CPU %d,"
          " the one-thread rows in turns)" % (len(structure), FRAMES, REPEATS, CPU))
    one_thread = [("zelkon slices 0.25 A, 1 thread", lambda: zelkon.atom_areas(frames, radii, threads=1))]
    try:
        import freesasa

        one_thread.append(("FreeSASA Shrake & Rupley 100, 1 thread",
                           freesasa_frames(frames, radii, freesasa.Parameters(
                               {"algorithm": freesasa.ShrakeRupley, "n-points": 100, "n-threads": 1}))))
        one_thread.append(("FreeSASA Lee & Richards 20, 1 thread",
                           freesasa_frames(frames, radii, freesasa.Parameters(
                               {"algorithm": freesasa.LeeRichards, "n-slices": 20, "n-threads": 1}))))
    except ImportError:
        print("   (no freesasa module: apt-get install python3-freesasa)")
    try:
        one_thread.append(("mdtraj shrake_rupley 100, 1 thread", mdtraj_frames(structure, frames, radii)))
    except ImportError:
        print("   (no mdtraj: apt-get install python3-mdtraj)")
    # The processors of a shared machine differ in speed and load: every one-thread figure is
    # taken on the same CPU, the tools in turns.
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {CPU})
    try:
        seconds = in_turns([work for _, work in one_thread], REPEATS)
    finally:
        os.sched_setaffinity(0, allowed)
    figures = {label: taken / FRAMES * 1000 for (label, _), taken in zip(one_thread, seconds)}
    every = "zelkon slices 0.25 A, %d threads" % threads
    figures[every] = median_seconds(lambda: zelkon.atom_areas(frames, radii, threads=THREADS)) / FRAMES * 1000
    for label in [one_thread[0][0], every] + [label for label, _ in one_thread[1:]]:
        print("   %-44s %8.2f" % (label, figures[label]))
    one = figures[one_thread[0][0]]
    fastest = min((v for k, v in figures.items() if k.startswith("FreeSASA")), default=None)
    if fastest:
        print("   zelkon 1 thread / FreeSASA's fastest: %.2f (goal <= 1)" % (one / fastest))
    print("   speed-up on %d threads: %.2f (goal >= %.1f)" % (threads, one / figures[every], 0.7 * threads))


def call_overhead(structure, radii):

    # A call's fixed cost is that of a call on no atom. On 100 atoms of the protein (about 9 us
    # of slices each at 0.25 A), its cost is the time of a call less that of the same atoms as one
    # frame among many in a single call, whose time per frame is the slices' work with the call's
    # cost spread over the frames; both on one CPU, in turns, as the difference is small beside
    # the slices.
    calls = 1000
    hundred, hundred_radii = structure.coordinates[:100].copy(), radii[:100].copy()
    repeated = numpy.ascontiguousarray(numpy.broadcast_to(hundred, (calls,) + hundred.shape))
    atom, atom_radius = structure.coordinates[:1].copy(), radii[:1].copy()
    nothing, no_radius = numpy.zeros((0, 3)), numpy.zeros(0)
    allowed = os.sched_getaffinity(0)
    os.sched_setaffinity(0, {CPU})
    try:
        per_call, per_frame, one_atom, no_atom = (seconds / calls for seconds in in_turns([
            lambda: [zelkon.atom_areas(hundred, hundred_radii, threads=1) for _ in range(calls)],
            lambda: zelkon.atom_areas(repeated, hundred_radii, threads=1),
            lambda: [zelkon.atom_areas(atom, atom_radius, threads=1) for _ in range(calls)],
            lambda: [zelkon.atom_areas(nothing, no_radius, threads=1) for _ in range(calls)]], 9))
    finally:
        os.sched_setaffinity(0, allowed)
    print("2. a call on no atom %.1f us, on one atom %.1f us (CPU %d, median of 9)" % (no_atom * 1e6, one_atom * 1e6, CPU))
    print("   on 100 atoms of 1tii %.1f us, the same atoms as one of %d frames %.1f us: overhead %.1f us"
          % (per_call * 1e6, calls, per_frame * 1e6, (per_call - per_frame) * 1e6))
    print("   (goal: the overhead of a call on 100 atoms under 100 us)")


def analysis_against_batch_tool(threads):

    batch = BUILD_DIR / "cli" / "zelkon-batch"
    with tempfile.TemporaryDirectory() as folder:
        path = tiled_entry(folder)
        attributes = ["--calc-asa", "--calc-rasa", "--calc-dpx", "--calc-cx", "--calc-hydro",
                      "--analyze-bound", "--analyze-unbound"]
        atoms = len(zelkon.read(str(path)))
        print("3. 1tii tiled, %d atoms, every attribute, both modes (s, median of %d, in turns):"
              % (atoms, REPEATS))
        for count in (threads, 1):
            command = [str(batch), "structure", "-q", "--write-csv", "--output-dir", folder, "--jobs", str(count),
                       "--timestamp", "202701021200", *attributes, str(path)]
            allowed = os.sched_getaffinity(0)
            if count == 1:
                command = ["taskset", "-c", str(CPU)] + command
                os.sched_setaffinity(0, {CPU})
            try:
                module, tool = in_turns([
                    lambda: zelkon.analyse(zelkon.read(str(path)), rasa=True, dpx=True, cx=True, hydrophobicity=True,
                                           unbound=True, threads=count),
                    lambda: subprocess.run(command, check=True)])
            finally:
                os.sched_setaffinity(0, allowed)
            print("   %2d thread%s: zelkon.read + zelkon.analyse %.3f, zelkon-batch %.3f: ratio %.3f (goal <= 1.1)"
                  % (count, "s" if count > 1 else " ", module, tool, module / tool))


if __name__ == "__main__":
    main()
