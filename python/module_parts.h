// SPDX-License-Identifier: GPL-3.0-or-later
// What the parts of the Python module share: the structure as Python holds it, the thread count
// a call asks for, and the way a long computation runs with the interpreter free and stops on
// Ctrl-C.
#pragma once

// Python's headers name a member `slots`, which Qt's headers define as a macro: they come first.
#include <pybind11/pybind11.h>

#include "compute_options.h"
#include "pdb_peptide.h"
#include "structure_format.h"
#include "structure_input.h"

#include <pybind11/numpy.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace py = pybind11;

// One model of a structure file, or a structure built from arrays, with how it was made: an
// analysis that needs other radii reads the same model again.
struct sPyStructure {
    std::shared_ptr<cPdbPeptide> peptide;
    // The file as given to read(), as the file system's bytes; empty for a structure built from arrays.
    std::string path;
    eStructureFormat format = eStructureFormat::unknown;
    // The radii file the atoms' radii came from; empty when the caller gave every radius.
    std::string radiiFile;
    sStructureReadOptions readOptions;
    // The model's place in the file, from 0.
    std::size_t modelIndex = 0;
    std::set<std::string> radiiNotFound;
};

// The threads a call uses: 0 means what the process may use (its CPU affinity and cgroup quota,
// as the batch tool counts them). Negative counts are refused.
unsigned resolveThreadCount(long threads);

// Runs work(options) on a thread of its own while the calling thread, holding the GIL now and
// then, looks for pending signals: a KeyboardInterrupt (or any exception a signal handler raises)
// cancels the work through its options, waits for it to return, and is raised. Small work runs
// inline, GIL released, as the thread would cost more than it saves. An exception of the work is
// raised in the caller. alongside, when given, runs on the calling thread with the GIL while the
// work computes (after it when small): Python objects that do not depend on the work's results.
// Signals are looked for once it returns; an exception of it cancels the work and is raised.
void runInterruptibly(const std::function<void(const sComputeOptions&)>& work, unsigned threads, bool small,
    const std::function<void()>& alongside = {});

// The bundled parameter file of this name, or a ValueError when there is none.
std::string bundledParameterFile(const char* fileName);

// Raises OSError with the message (the caller holds the GIL).
[[noreturn]] void raiseOSError(const std::string& message);

// The file system's bytes of a str, bytes or os.PathLike argument.
std::string pathArgument(const py::object& path);

// A one-dimensional array over the vector's own storage, which the array then owns: no copy.
template <typename T> py::array_t<T> arrayTaking(std::vector<T>&& values)
{
    auto* owned = new std::vector<T>(std::move(values));
    const py::capsule owner(owned, [](void* vector) { delete static_cast<std::vector<T>*>(vector); });
    return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), owner);
}

// The same over storage of size values left uninitialised until they are filled.
template <typename T> py::array_t<T> arrayTaking(std::unique_ptr<T[]> values, std::size_t size)
{
    T* data = values.release();
    const py::capsule owner(data, [](void* array) { delete[] static_cast<T*>(array); });
    return py::array_t<T>(static_cast<py::ssize_t>(size), data, owner);
}

// An object array of rows entries, entry r the object objectOfRow(r) (borrowed; the array takes
// a reference of its own). Rows that hold equal names point at one str.
template <class ObjectOfRow> py::array objectColumn(std::size_t rows, ObjectOfRow&& objectOfRow)
{
    py::array column(py::dtype("O"), py::array::ShapeContainer { static_cast<py::ssize_t>(rows) });
    // numpy fills a new object array with null pointers (None to Python), or with references.
    auto** cells = static_cast<PyObject**>(column.mutable_data());
    for (std::size_t r = 0; r < rows; ++r) {
        PyObject* value = objectOfRow(r);
        Py_INCREF(value);
        Py_XSETREF(cells[r], value);
    }
    return column;
}

// The objects of pattern (borrowed), repeats times over.
py::array repeatedObjectColumn(const std::vector<PyObject*>& pattern, std::size_t repeats);

// The columns of a CSV table of the runs (bytes), or of several with the same header read as
// one: (header, {name: array}). The names of textColumns become object arrays of str, those of
// integerColumns int64, every other float64 read back to the same double (an empty cell is NaN).
// The rows are read on up to threads threads (0: the CPUs this process may use).
py::tuple csvColumns(const py::object& tables, const std::set<std::string>& textColumns,
    const std::set<std::string>& integerColumns, long threads);

void bindStructures(py::module_& module);
void bindAreas(py::module_& module);
void bindAnalyses(py::module_& module);
