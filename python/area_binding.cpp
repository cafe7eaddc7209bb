// SPDX-License-Identifier: GPL-3.0-or-later
// atom_areas(): the slice areas of bare coordinates and radii, one frame or many (a trajectory),
// the frames side by side on the threads.
#include "module_parts.h"

#include "atom_space_calculations.h"
#include "run_settings.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using tDoubles = py::array_t<double, py::array::c_style | py::array::forcecast>;
using tFloats = py::array_t<float, py::array::c_style>;

// Below this many atoms in all frames a call computes on the calling thread: starting threads
// would cost more than the areas.
constexpr std::size_t smallCallAtoms = 4000;

// The probe radius and slice thickness within the ranges the batch tool accepts.
sSliceParameters checkedSlicing(double probe, double slice)
{
    // The accepted ranges are read from the settings table on every call, so the messages below
    // quote the same limits that the comparisons use.
    const sSettingKey& probeKey = settingKey(eAnalysisKind::structure, "r_solvent");
    const sSettingKey& sliceKey = settingKey(eAnalysisKind::structure, "z_slice");
    // The comparison is written as a negated "within" so that NaN, for which every comparison is
    // false, is refused too.
    if (!(probe >= probeKey.minimum && probe <= probeKey.maximum))
        throw py::value_error("probe must be within " + settingNumberText(probeKey.minimum).toStdString() + " and "
            + settingNumberText(probeKey.maximum).toStdString() + " A, not " + std::to_string(probe));
    if (!(slice >= sliceKey.minimum && slice <= sliceKey.maximum))
        throw py::value_error("slice must be within " + settingNumberText(sliceKey.minimum).toStdString() + " and "
            + settingNumberText(sliceKey.maximum).toStdString() + " A, not " + std::to_string(slice));
    return { .probeRadius = probe, .sliceThickness = slice };
}

// The atoms' groups: each chain's atoms in order, chains in the order they first appear; one
// group of every atom without chains.
std::vector<std::vector<unsigned>> chainGroups(const py::object& chains, std::size_t atomCount)
{
    // Each atom index lands in exactly one group, so computing group by group fills every area
    // once.
    std::vector<std::vector<unsigned>> groups;
    if (chains.is_none()) {
        groups.emplace_back(atomCount);
        for (std::size_t i = 0; i < atomCount; ++i)
            groups[0][i] = static_cast<unsigned>(i);
        return groups;
    }
    // Copying into a list accepts any iterable and gives it a length. A plain str is split into
    // characters, so "AAB" labels three atoms.
    const py::sequence labels = py::reinterpret_borrow<py::sequence>(py::list(chains));
    if (py::len(labels) != atomCount)
        throw py::value_error(
            "chains has " + std::to_string(py::len(labels)) + " entries for " + std::to_string(atomCount) + " atoms");
    // The map only finds a label's group number; the order of the groups comes from the vector.
    // Labels B, A, B give B number 0 and A number 1, so the groups are {0, 2} and {1}. Labels are
    // compared as their str, so 1 and "1" name the same chain.
    std::map<std::string, std::size_t> groupOf;
    for (std::size_t i = 0; i < atomCount; ++i) {
        const std::string label = py::str(labels[i]);
        auto [found, inserted] = groupOf.try_emplace(label, groups.size());
        if (inserted)
            groups.emplace_back();
        groups[found->second].push_back(static_cast<unsigned>(i));
    }
    return groups;
}

// One thread's atoms, reused from frame to frame.
struct sFrameAtoms {
    std::vector<cResidueAtom> atoms;
};

// Copies each group's atoms into the scratch vector, computes them there and puts the areas back
// at the atoms' own indices. Atoms of other groups are absent from the vector, so they cover
// nothing. frame points at this frame's 3 * n coordinates and areas at its n results.
template <typename Coordinate>
void computeFrame(const Coordinate* frame, const double* radii, const std::vector<std::vector<unsigned>>& groups,
    const sSliceParameters& slicing, const sComputeOptions& options, sFrameAtoms& scratch, double* areas)
{
    for (const std::vector<unsigned>& group : groups) {
        // Resizing keeps the storage and the old elements, so the fields set below must be written
        // anew for each group, or values of the previous group or frame would remain.
        scratch.atoms.resize(group.size());
        for (std::size_t k = 0; k < group.size(); ++k) {
            cResidueAtom& atom = scratch.atoms[k];
            // The index is widened before the multiplication: three times an unsigned index above
            // 1431655765 would wrap around in 32 bits.
            const Coordinate* centre = frame + 3 * std::size_t { group[k] };
            atom.x = centre[0];
            atom.y = centre[1];
            atom.z = centre[2];
            atom.radius = radii[group[k]];
            // As the atom's constructor sets them from its centre and radius.
            atom.zTop = atom.z + atom.radius;
            atom.zBottom = atom.z - atom.radius;
            atom.asa = 0;
        }
        // The cast loses nothing, because atomAreas refuses frames with more atoms than an
        // unsigned can count.
        const unsigned count = static_cast<unsigned>(group.size());
        sPoint maxPoint;
        sPoint minPoint;
        setMinMaxPoints(scratch.atoms.data(), count, &maxPoint, &minPoint);
        calculateAtomASA(scratch.atoms.data(), count, maxPoint, minPoint, slicing, options);
        for (std::size_t k = 0; k < group.size(); ++k)
            areas[group[k]] = scratch.atoms[k].asa;
    }
}

// Gives the index of the first NaN or infinity, or count when there is none, so the caller tests
// for a result below count.
template <typename Coordinate> std::size_t firstNotFiniteOf(const Coordinate* values, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return i;
    }
    return count;
}

// Everything that can be refused is checked here while the GIL is held. The computation then works
// on raw pointers and plain vectors, with the GIL released.
py::array_t<double> atomAreas(const py::array& coordinateObject, const py::object& radiiObject, double probe,
    double slice, const py::object& chains, long threads)
{
    const sSliceParameters slicing = checkedSlicing(probe, slice);
    const unsigned threadCount = resolveThreadCount(threads);
    // Single precision is read in place and widened atom by atom as each frame is computed; every
    // other type is read as double precision, in place when it is.
    const bool single = py::isinstance<tFloats>(coordinateObject);
    // Just one of these two arrays carries the input; the other is an empty placeholder. Both
    // types ask for C order, which the pointer steps from atom to atom and frame to frame rely on.
    const tFloats singleCoordinates = single ? py::reinterpret_borrow<tFloats>(coordinateObject) : tFloats();
    const tDoubles doubleCoordinates = single ? tDoubles() : tDoubles::ensure(coordinateObject);
    const py::array& coordinates
        = single ? static_cast<const py::array&>(singleCoordinates) : static_cast<const py::array&>(doubleCoordinates);
    // ensure() gives a null array when the conversion fails, so that is tested before the
    // dimensions are read.
    if (!coordinates || (coordinates.ndim() != 2 && coordinates.ndim() != 3)
        || coordinates.shape(coordinates.ndim() - 1) != 3)
        throw py::value_error("coordinates must be an array of shape (n, 3) or (frames, n, 3)");
    const bool oneFrame = coordinates.ndim() == 2;
    const std::size_t frameCount = oneFrame ? 1 : static_cast<std::size_t>(coordinates.shape(0));
    const std::size_t atomCount = static_cast<std::size_t>(coordinates.shape(oneFrame ? 0 : 1));
    if (atomCount > std::numeric_limits<unsigned>::max())
        throw py::value_error("too many atoms for one frame");
    const tDoubles radii = tDoubles::ensure(radiiObject);
    if (!radii || radii.ndim() != 1 || static_cast<std::size_t>(radii.shape(0)) != atomCount)
        throw py::value_error("radii must be an array of shape (n,) for the n atoms of each frame");
    const double* radius = radii.data();
    // A radius of zero is allowed. The negated isfinite test catches NaN, which "less than 0"
    // would let through.
    for (std::size_t i = 0; i < atomCount; ++i) {
        if (!std::isfinite(radius[i]) || radius[i] < 0)
            throw py::value_error("radius of atom " + std::to_string(i) + " is negative or not finite");
    }
    const std::size_t coordinateCount = 3 * atomCount * frameCount;
    const std::size_t firstNotFinite = single ? firstNotFiniteOf(singleCoordinates.data(), coordinateCount)
                                              : firstNotFiniteOf(doubleCoordinates.data(), coordinateCount);
    // Turns the flat index back into atom and frame. With 5 atoms a frame, index 34 is coordinate
    // triple 11, which is atom 1 of frame 2. With no atoms or no frames the count is 0 and this
    // branch is not entered, so nothing is divided by zero.
    if (firstNotFinite < coordinateCount) {
        const std::size_t atom = firstNotFinite / 3 % atomCount;
        const std::size_t frame = firstNotFinite / 3 / atomCount;
        throw py::value_error("coordinates of atom " + std::to_string(atom)
            + (oneFrame ? std::string() : " in frame " + std::to_string(frame)) + " are not finite");
    }
    // Built once and only read afterwards, so all frames and threads share it without a lock.
    const std::vector<std::vector<unsigned>> groups = chainGroups(chains, atomCount);

    std::vector<py::ssize_t> shape;
    if (!oneFrame)
        shape.push_back(static_cast<py::ssize_t>(frameCount));
    shape.push_back(static_cast<py::ssize_t>(atomCount));
    py::array_t<double> result(shape);
    double* areas = result.mutable_data();
    // The limit itself counts as small: 4 frames of 1000 atoms run on one thread. Zero frames are
    // small as well, which keeps frameThreads at 1 and the division by it valid.
    const bool small = atomCount * frameCount <= smallCallAtoms;

    // The call returns only when the work has ended, so the lambda may capture locals by
    // reference. A cancelled computation ends in an exception here, so a partly filled result is
    // not returned.
    runInterruptibly(
        [&](const sComputeOptions& options) {
            // Frames side by side, each on one thread; the threads left over share the frames.
            const unsigned frameThreads
                = small ? 1u : static_cast<unsigned>(std::min<std::size_t>(threadCount, frameCount));
            // A copy, because both the thread count and the cancel test differ from those handed
            // in. With 8 threads and 3 frames, 3 frames run at once with 2 threads each; with 4
            // threads and 10 frames, 4 run at once with 1 each.
            sComputeOptions frameOptions = options;
            frameOptions.threadCount = small ? 1u : std::max(1u, threadCount / frameThreads);
            std::atomic<std::size_t> nextFrame { 0 };
            std::atomic<bool> failed { false };
            std::exception_ptr failure;
            std::mutex failureMutex;
            // One failed frame stops the others through the same test that serves Ctrl-C.
            frameOptions.cancelRequested
                = [&] { return failed.load(std::memory_order_relaxed) || options.isCancelled(); };
            // An exception that left a std::thread would end the process, so each worker catches
            // its own and leaves it for the rethrow after the joins.
            auto worker = [&] {
                try {
                    sFrameAtoms scratch;
                    for (;;) {
                        // Threads claim the next frame as they become free, so slow frames do not
                        // hold up a fixed share. Relaxed order is enough, as only the uniqueness
                        // of the number matters.
                        const std::size_t frame = nextFrame.fetch_add(1, std::memory_order_relaxed);
                        if (frame >= frameCount || frameOptions.isCancelled())
                            return;
                        // With 5 atoms, frame 2 starts at coordinate 30 and at area 10. The
                        // frames' areas do not overlap, so threads write them without a lock.
                        const std::size_t first = 3 * atomCount * frame;
                        if (single)
                            computeFrame(singleCoordinates.data() + first, radius, groups, slicing, frameOptions,
                                scratch, areas + atomCount * frame);
                        else
                            computeFrame(doubleCoordinates.data() + first, radius, groups, slicing, frameOptions,
                                scratch, areas + atomCount * frame);
                    }
                } catch (...) {
                    std::lock_guard lock(failureMutex);
                    // Only the first exception is kept; later ones are dropped.
                    if (!failure)
                        failure = std::current_exception();
                    failed = true;
                }
            };
            std::vector<std::thread> workers;
            // Counting starts at 1 because the current thread takes a worker's share itself.
            for (unsigned i = 1; i < frameThreads; ++i)
                workers.emplace_back(worker);
            worker();
            // All threads must be joined before failure is read without its mutex and before the
            // captured locals go away.
            for (std::thread& thread : workers)
                thread.join();
            if (failure)
                std::rethrow_exception(failure);
        },
        threadCount, small);
    return result;
}

} // namespace

// The defaults of probe and slice are taken from a default sSliceParameters, so they follow that
// type. Everything after radii must be passed by keyword.
void bindAreas(py::module_& module)
{
    module.def("atom_areas", &atomAreas, py::arg("coordinates"), py::arg("radii"), py::kw_only(),
        py::arg("probe") = sSliceParameters {}.probeRadius, py::arg("slice") = sSliceParameters {}.sliceThickness,
        py::arg("chains") = py::none(), py::arg("threads") = 0,
        R"(Lee & Richards slice areas (square angstrom) of atoms given by their centres and radii.

coordinates is an (n, 3) array, or an (f, n, 3) array of f frames, float64 or float32; radii
the (n,) radii in angstrom (without the probe). Returns (n,) or (f, n) areas. probe is the
solvent radius and slice the distance between planes, angstrom. chains, n labels, computes
every chain alone. The frames are computed side by side on threads (0: the CPUs this process
may use); each area is the same to the last bit whatever the count. Ctrl-C stops the call
with KeyboardInterrupt.)");
}
