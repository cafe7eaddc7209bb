// SPDX-License-Identifier: GPL-3.0-or-later
// The extension module _zelkon, and the helpers its parts share: threads, interruptible calls,
// parameter files and paths.
#include "module_parts.h"

#include "cpu_allowance.h"
#include "data_location.h"
#include "path_bytes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// How often a waiting call looks for Ctrl-C; a stop is then seen by the computation within a few
// thousand atoms.
constexpr std::chrono::milliseconds signalPollInterval { 50 };

} // namespace

unsigned resolveThreadCount(long threads)
{
    if (threads < 0)
        throw py::value_error(
            "threads must be 0 (the CPUs this process may use) or a positive count, not " + std::to_string(threads));
    if (threads > 0)
        return static_cast<unsigned>(threads);
    // Counted once: reading the affinity and the cgroup files would cost more than a small call.
    static const unsigned allowance = defaultJobCount();
    return allowance;
}

void runInterruptibly(const std::function<void(const sComputeOptions&)>& work, unsigned threads, bool small,
    const std::function<void()>& alongside)
{
    std::atomic<bool> cancelled { false };
    sComputeOptions options;
    options.threadCount = threads;
    options.cancelRequested = [&cancelled] { return cancelled.load(std::memory_order_relaxed); };
    if (small) {
        {
            py::gil_scoped_release release;
            work(options);
        }
        if (alongside)
            alongside();
        return;
    }

    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    std::exception_ptr alongsideFailure;
    std::optional<py::error_already_set> interruption;
    {
        py::gil_scoped_release release;
        std::thread worker([&] {
            try {
                work(options);
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_one();
        });
        if (alongside) {
            py::gil_scoped_acquire acquire;
            try {
                alongside();
            } catch (...) {
                // Nothing of the work is wanted any more.
                alongsideFailure = std::current_exception();
                cancelled = true;
            }
        }
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, signalPollInterval, [&] { return done; })) {
            if (interruption || alongsideFailure)
                continue;
            lock.unlock();
            {
                py::gil_scoped_acquire acquire;
                if (PyErr_CheckSignals() != 0) {
                    interruption.emplace();
                    cancelled = true;
                }
            }
            lock.lock();
        }
        lock.unlock();
        worker.join();
    }
    if (interruption)
        throw *interruption;
    if (alongsideFailure)
        std::rethrow_exception(alongsideFailure);
    if (failure)
        std::rethrow_exception(failure);
}

std::string bundledParameterFile(const char* fileName)
{
    const QString path = bundledDataFile(QString::fromLatin1(fileName));
    if (path.isEmpty())
        throw py::value_error(std::string("the bundled parameter file ") + fileName
            + " was not found; set ZELKON_DATA_DIR to the folder that holds it");
    return pathToBytes(path).toStdString();
}

void raiseOSError(const std::string& message)
{
    PyErr_SetString(PyExc_OSError, message.c_str());
    throw py::error_already_set();
}

std::string pathArgument(const py::object& path)
{
    // os.fsencode gives the file system's bytes of the name, a name that is not UTF-8 included.
    const py::bytes encoded = py::module_::import("os").attr("fsencode")(path);
    return std::string(encoded);
}

PYBIND11_MODULE(_zelkon, module)
{
    module.doc() = "Lee & Richards slice areas, relative areas, depth and protrusion indices, "
                   "hydrophobicity and inter-chain contacts of protein structures.";
    bindStructures(module);
    bindAreas(module);
    bindAnalyses(module);
}
