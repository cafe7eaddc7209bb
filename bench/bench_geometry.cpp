// SPDX-License-Identifier: GPL-3.0-or-later
// Speed and memory of the surface geometry against FreeSASA's Lee & Richards, side by side.
//
//   build/bench/bench_geometry [--repeat N]
//   build/bench/bench_geometry --write-tiled OUT.pdb [ATOMS]   (only writes the tiled entry, for
//       scripts: at least ATOMS atoms, 100 000 by default; OUT.cif writes it as mmCIF, each chain
//       of each copy with an id of its own, up to four characters)
//   build/bench/bench_geometry --kernels [PDB]         (one-thread ASA with each area kernel)
//
// For real entries and for one entry tiled into a lattice of at least 100 000 atoms, it times the
// bound-mode ASA (probe 1.4 A, slices 0.25 A), depth index and protrusion index on one thread and
// on all threads, and freesasa (--lee-richards -n 27, probe 1.4, the same ProtOr radii,
// --n-threads 1 and all) on the same atoms. Every measurement runs in a child process, so that
// its peak resident memory is its own; the figures are medians over the repetitions.
//
// freesasa is timed as a whole process (reading, classifying, computing, printing), zelkon's
// computations without reading; the reading time is shown beside them.
#include "addition.h"
#include "pdb_peptide.h"
#include "surface_slicing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Both programs must compute the same problem: the probe radius is repeated as text in the
// freesasa arguments in measure, so change the two together.
constexpr double probeRadiusA = 1.4;
constexpr double sliceThicknessA = 0.25;
// The same sphere radius and mean atom volume as the defaults cxThreshold and cxVolume in
// sStructureSettings.
constexpr double protrusionSphereA = 10.0;
constexpr double meanAtomVolumeA3 = 20.1;
constexpr std::size_t tiledMinimumAtoms = 100000;
// Gap between the copies of the tiled entry: they touch as molecules in a crystal do.
constexpr double tileGapA = 4.0;

// Full paths, because runChild starts programs with execv, which does not search PATH.
const char* freesasaProgram = "/usr/bin/freesasa";
const char* freesasaConfig = "/usr/share/freesasa/protor.config";

// The steady clock is used because adjustments of the system time do not move it.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy because it sorts. The list must hold at least one value; an even count gives the
// mean of the middle two, so 1, 2, 3, 10 yields 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The ATOM records of the first model.
std::vector<std::string> atomRecords(const std::string& path)
{
    std::ifstream input(path);
    if (!input) {
        std::fprintf(stderr, "bench_geometry: cannot open %s\n", path.c_str());
        std::exit(1);
    }
    std::vector<std::string> records;
    std::string line;
    // Comparing three characters stops at ENDMDL as well as END, which is what limits the result
    // to the first model.
    while (std::getline(input, line) && line.compare(0, 3, "END") != 0) {
        // The coordinates fill columns 31 to 54, so a record of at least 54 characters can be cut
        // into x, y and z without a range check later. HETATM records are left out.
        if (line.compare(0, 4, "ATOM") == 0 && line.size() >= 54)
            records.push_back(line);
    }
    return records;
}

void writeRecords(const std::string& path, const std::vector<std::string>& records)
{
    std::ofstream output(path);
    for (const std::string& record : records)
        output << record << '\n';
    output << "END\n";
}

// Copies of the entry on a cubic lattice, each translated by whole box widths plus a gap, until
// they hold minimumAtoms atoms; each copy gets its own chain letter.
std::vector<std::string> tiledRecords(
    const std::vector<std::string>& records, std::size_t minimumAtoms = tiledMinimumAtoms)
{
    // Start values beyond any coordinate, so that the first atom replaces them and low and high
    // end up as the bounding box.
    double low[3] = { 1e30, 1e30, 1e30 };
    double high[3] = { -1e30, -1e30, -1e30 };
    for (const std::string& record : records) {
        for (int axis = 0; axis < 3; ++axis) {
            const double value = std::stod(record.substr(30 + 8 * axis, 8));
            low[axis] = std::min(low[axis], value);
            high[axis] = std::max(high[axis], value);
        }
    }
    // Rounded up, so that the copies hold at least minimumAtoms atoms; records must not be empty.
    // 100 000 atoms from an entry of 4000 take 25 copies, and the loop below then picks 3 cells
    // per axis, since 8 cells are too few and 27 suffice.
    const std::size_t copies = (minimumAtoms + records.size() - 1) / records.size();
    int perAxis = 1;
    while (std::size_t(perAxis) * perAxis * perAxis < copies)
        ++perAxis;
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::vector<std::string> tiled;
    for (std::size_t copy = 0; copy < copies; ++copy) {
        // The copy number read as three digits in base perAxis, x running fastest. With 3 cells
        // per axis, copy 14 lies in cell (2, 1, 1).
        const int cell[3] = { int(copy % perAxis), int(copy / perAxis % perAxis), int(copy / perAxis / perAxis) };
        for (const std::string& record : records) {
            std::string line = record;
            for (int axis = 0; axis < 3; ++axis) {
                // Each shift starts from the original coordinate, so rounding to three decimals
                // does not add up from copy to copy.
                const double value
                    = std::stod(record.substr(30 + 8 * axis, 8)) + cell[axis] * (high[axis] - low[axis] + tileGapA);
                char field[16];
                // The columns of a PDB record are fixed, so the number has to fit its 8
                // characters: from -999.999 to 9999.999.
                std::snprintf(field, sizeof field, "%8.3f", value);
                line.replace(30 + 8 * axis, 8, field);
            }
            // Column 22 is the chain. All chains of a copy get the same letter, and the letters
            // start again after 36 copies: copy 36 is A like copy 0.
            line[21] = letters[copy % (sizeof letters - 1)];
            tiled.push_back(line);
        }
    }
    return tiled;
}

// A record that ends before the field, or a field of blanks only, gives an empty string. For
// blanks, find_first_not_of returns npos and the first erase removes everything.
std::string trimmedColumns(const std::string& record, std::size_t first, std::size_t count)
{
    std::string text = record.size() > first ? record.substr(first, count) : std::string();
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The tiled entry as an mmCIF atom_site table: the coordinates of tiledRecords, and each chain of
// each copy named by its chain letter and the copy's number in base 36 (up to four characters, as
// the chains of large assemblies are).
void writeTiledMmcif(const std::string& path, const std::vector<std::string>& records, std::size_t minimumAtoms)
{
    const std::vector<std::string> tiled = tiledRecords(records, minimumAtoms);
    std::ofstream output(path);
    output << "data_TILE\n_entry.id TILE\nloop_\n";
    // The order of these tags fixes the order of the values in each row written below; change both
    // together.
    for (const char* tag : { "group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
             "label_asym_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "occupancy",
             "B_iso_or_equiv", "auth_seq_id", "auth_asym_id", "pdbx_PDB_model_num" })
        output << "_atom_site." << tag << '\n';
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string line;
    for (std::size_t i = 0; i < tiled.size(); ++i) {
        const std::string& record = tiled[i];
        // tiledRecords appends copy after copy, so i modulo the entry's size finds the source atom
        // and i divided by it the copy. The letter comes from the source record because the tiled
        // one has been overwritten.
        std::string chain(1, records[i % records.size()][21]);
        std::string copyNumber;
        // Digits are added from the lowest up, at the front. The test for an empty string gives
        // copy 0 its one digit; copy 37 becomes 11, so its chain A is named A11.
        for (std::size_t copy = i / records.size(); copyNumber.empty() || copy > 0; copy /= 36)
            copyNumber.insert(copyNumber.begin(), digits[copy % 36]);
        chain += copyNumber;
        // Values in a row are separated by blanks only, so an empty field would shift all that
        // follow it; a dot is mmCIF's mark for no value.
        auto orDot = [](std::string text) { return text.empty() ? std::string(".") : text; };
        const std::string residueNumber = trimmedColumns(record, 22, 4);
        // Residue number and chain appear twice, once under the label tags and once under the auth
        // tags, and the closing 1 is the model number.
        line = "ATOM " + std::to_string(i + 1) + ' ' + orDot(trimmedColumns(record, 76, 2)) + ' '
            + trimmedColumns(record, 12, 4) + ' ' + orDot(trimmedColumns(record, 16, 1)) + ' '
            + trimmedColumns(record, 17, 3) + ' ' + chain + ' ' + residueNumber + ' '
            + orDot(trimmedColumns(record, 26, 1)) + ' ' + trimmedColumns(record, 30, 8) + ' '
            + trimmedColumns(record, 38, 8) + ' ' + trimmedColumns(record, 46, 8) + ' '
            + orDot(trimmedColumns(record, 54, 6)) + ' ' + orDot(trimmedColumns(record, 60, 6)) + ' ' + residueNumber
            + ' ' + chain + " 1\n";
        output << line;
    }
    output << "#\n";
}

// Child mode: read the entry, compute, print "read asa dpx cx" in seconds.
int runSingle(const std::string& path, const std::string& radiiPath, unsigned threads)
{
    std::ifstream radiiInput(radiiPath);
    tRadiiTable radii;
    if (getVdWrRadii(radiiInput, radii) != 0) {
        std::fprintf(stderr, "bench_geometry: cannot read radii %s\n", radiiPath.c_str());
        return 1;
    }
    std::ifstream input(path);
    std::set<std::string> missing;
    cPdbPeptide structure;
    // The radii table is already loaded at this point, so the read time covers only the structure.
    auto start = std::chrono::steady_clock::now();
    if (structure.loadFromStream(input, radii, missing) != 0)
        return 1;
    const double read = secondsSince(start);
    sComputeOptions options;
    options.threadCount = threads;
    start = std::chrono::steady_clock::now();
    // Each step has its own clock, restarted just before it, and all of them work on the one
    // structure loaded above. The peak memory of this process therefore covers reading and all
    // three computations.
    structure.setAccessibleSurfaceArea({ .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA }, options);
    const double asa = secondsSince(start);
    start = std::chrono::steady_clock::now();
    structure.setDepthIndex(options);
    const double depth = secondsSince(start);
    start = std::chrono::steady_clock::now();
    structure.setProtrusionIndex(protrusionSphereA, meanAtomVolumeA3, options);
    const double protrusion = secondsSince(start);
    // measure reads the first four numbers by position, so their order must stay. The total area
    // that follows is not read there.
    std::printf("%.6f %.6f %.6f %.6f %.4f\n", read, asa, depth, protrusion, structure.asaTotal);
    return 0;
}

// One-thread ASA of the entry with every area kernel this processor offers, median of five runs
// each, interleaved; the areas must agree to the last bit.
int compareKernels(const std::string& path, const std::string& radiiPath)
{
    std::ifstream radiiInput(radiiPath);
    tRadiiTable radii;
    std::ifstream input(path);
    std::set<std::string> missing;
    cPdbPeptide structure;
    if (getVdWrRadii(radiiInput, radii) != 0 || structure.loadFromStream(input, radii, missing) != 0) {
        std::fprintf(stderr, "bench_geometry: cannot read %s\n", path.c_str());
        return 1;
    }
    sComputeOptions options;
    options.threadCount = 1;
    // The plain kernel must stay first: index 0 is the reference for both the speed ratio and the
    // comparison of areas.
    const eSliceKernel kernels[]
        = { eSliceKernel::plain, eSliceKernel::sse2, eSliceKernel::avx2, eSliceKernel::avx512 };
    std::vector<std::vector<double>> seconds(std::size(kernels));
    std::vector<std::vector<double>> areas(std::size(kernels));
    // The kernels take turns within each run instead of running in blocks, so that a slow drift in
    // the processor's speed touches all of them alike.
    for (int run = 0; run < 5; ++run) {
        for (std::size_t k = 0; k < std::size(kernels); ++k) {
            // A kernel that cannot be selected keeps an empty list of times, which the report
            // below takes as not available.
            if (!selectSliceKernel(kernels[k]))
                continue;
            // Every measurement starts from a fresh copy of the structure as loaded, made before
            // the clock starts so that copying is not counted.
            cPdbPeptide copy(structure);
            const auto start = std::chrono::steady_clock::now();
            copy.setAccessibleSurfaceArea({ .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA }, options);
            seconds[k].push_back(secondsSince(start));
            // Only the areas of the last run are kept for the comparison.
            areas[k].clear();
            for (const cResidueAtom& atom : copy.atoms)
                areas[k].push_back(atom.asa);
        }
    }
    std::printf("%zu atoms, one thread, median of 5 runs\n", structure.atoms.size());
    for (std::size_t k = 0; k < std::size(kernels); ++k) {
        if (seconds[k].empty()) {
            std::printf("%-9s not available\n", sliceKernelName(kernels[k]));
            continue;
        }
        // The ratio is plain time over this kernel's time, so above 1 is faster: 0.8 s against 0.2
        // s shows 4.00x. The areas are compared with exact equality, without a tolerance.
        std::printf("%-9s %8.3f s  %5.2fx plain  %s\n", sliceKernelName(kernels[k]), median(seconds[k]),
            median(seconds[0]) / median(seconds[k]), areas[k] == areas[0] ? "same areas" : "AREAS DIFFER");
    }
    return 0;
}

// What one child process cost and printed. The peak is ru_maxrss, which Linux gives in kilobytes.
struct sChildRun {
    double wallSeconds = 0;
    long peakKilobytes = 0;
    std::string output;
};

// Runs one program to its end and collects its standard output, wall time and peak memory. The
// first argument must be the path of the program. A child that cannot start, is killed by a signal
// or returns non-zero ends the whole benchmark, so the callers see successful runs only.
sChildRun runChild(const std::vector<std::string>& arguments)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        std::exit(1);
    // Started before fork and read after wait4, so the wall time includes starting and ending the
    // process.
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        // The child's error output is dropped to keep it out of the table; its exit status still
        // tells of a failure.
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        close(pipeEnds[0]);
        // execv wants a null-terminated array of pointers. They point into arguments, which stays
        // alive until the process image is replaced.
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without flushing the stdio buffers inherited
        // from the parent, which would otherwise print their content twice; the status 127 makes
        // the parent report the failure.
        _exit(127);
    }
    // The parent must give up its write end, or the read loop would never see the end of the
    // output.
    close(pipeEnds[1]);
    sChildRun run;
    char buffer[4096];
    ssize_t got;
    // The pipe is emptied before waiting: a child that fills it blocks until someone reads, and
    // waiting first would then never return.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, std::size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    rusage usage {};
    // wait4 instead of waitpid, because it also hands back the resource usage of this one child;
    // getrusage would mix all children together.
    wait4(child, &status, 0, &usage);
    run.wallSeconds = secondsSince(start);
    run.peakKilobytes = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_geometry: %s failed\n", arguments[0].c_str());
        std::exit(1);
    }
    return run;
}

// One table row: times are medians in seconds, peaks are the largest seen, in kilobytes. The first
// four times come from the child's own clocks, while freesasa is the wall time of its whole
// process.
struct sMeasured {
    double read = 0;
    double asa = 0;
    double depth = 0;
    double protrusion = 0;
    double freesasa = 0;
    long zelkonPeakKilobytes = 0;
    long freesasaPeakKilobytes = 0;
};

// Runs this program in its child mode and freesasa in turn, repeat times each, on the same file
// and with the same number of threads. Repeat must be at least 1, since median needs a value; main
// sees to that.
sMeasured measure(
    const std::string& self, const std::string& pdb, const std::string& radii, unsigned threads, int repeat)
{
    std::vector<double> read, asa, depth, protrusion, freesasa;
    sMeasured measured;
    for (int r = 0; r < repeat; ++r) {
        const sChildRun ours = runChild({ self, "--single", pdb, radii, std::to_string(threads) });
        std::istringstream fields(ours.output);
        double values[4];
        fields >> values[0] >> values[1] >> values[2] >> values[3];
        read.push_back(values[0]);
        asa.push_back(values[1]);
        depth.push_back(values[2]);
        protrusion.push_back(values[3]);
        // The largest peak is kept, not the median, so the memory figure is an upper bound over
        // the runs.
        measured.zelkonPeakKilobytes = std::max(measured.zelkonPeakKilobytes, ours.peakKilobytes);
        const sChildRun reference
            = runChild({ freesasaProgram, "--lee-richards", "--resolution=27", "--probe-radius=1.4",
                "--n-threads=" + std::to_string(threads), std::string("--config-file=") + freesasaConfig, pdb });
        freesasa.push_back(reference.wallSeconds);
        measured.freesasaPeakKilobytes = std::max(measured.freesasaPeakKilobytes, reference.peakKilobytes);
    }
    measured.read = median(read);
    measured.asa = median(asa);
    measured.depth = median(depth);
    measured.protrusion = median(protrusion);
    measured.freesasa = median(freesasa);
    return measured;
}

} // namespace

int main(int argc, char** argv)
{
    // The child mode that measure starts through runChild. It is tested first, so that a child
    // never goes on to start children of its own.
    if (argc == 5 && std::strcmp(argv[1], "--single") == 0)
        return runSingle(argv[2], argv[3], unsigned(std::stoul(argv[4])));

    if (argc >= 2 && argc <= 3 && std::strcmp(argv[1], "--kernels") == 0)
        return compareKernels(
            argc == 3 ? argv[2] : std::string(ZELKON_BENCH_DATA_DIR) + "/1tii.pdb", ZELKON_BENCH_RADII);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--write-tiled") == 0) {
        const std::string path = argv[2];
        const std::size_t atoms = argc == 4 ? std::size_t(std::stoull(argv[3])) : tiledMinimumAtoms;
        const std::vector<std::string> records = atomRecords(std::string(ZELKON_BENCH_DATA_DIR) + "/1tii.pdb");
        // The length test asks for at least one character before the extension. Any name that does
        // not end in .cif gets the PDB format.
        if (path.size() > 4 && path.compare(path.size() - 4, 4, ".cif") == 0)
            writeTiledMmcif(path, records, atoms);
        else
            writeRecords(path, tiledRecords(records, atoms));
        return 0;
    }
    // A --single with the wrong number of arguments has to stop here, or it would fall through to
    // the full benchmark.
    if (argc > 1 && std::strcmp(argv[1], "--single") == 0) {
        std::fprintf(stderr, "usage: bench_geometry --single PDB RADII THREADS\n");
        return 2;
    }
    int repeat = 5;
    // The bound i + 1 < argc means an option without a value is ignored. If --repeat is given more
    // than once the last one counts, and a value that is not a number becomes 0 and is raised to
    // 1.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    if (access(freesasaProgram, X_OK) != 0) {
        std::fprintf(stderr, "bench_geometry: %s is not installed\n", freesasaProgram);
        return 1;
    }
    char selfPath[4096];
    // The link gives the full path of the running program, which execv needs and argv[0] may not
    // hold. readlink adds no terminator, so one byte is kept free for it.
    const ssize_t length = readlink("/proc/self/exe", selfPath, sizeof selfPath - 1);
    if (length <= 0)
        return 1;
    selfPath[length] = '\0';

    const std::string dataDir = ZELKON_BENCH_DATA_DIR;
    const std::string radii = ZELKON_BENCH_RADII;
    // A writable array, because mkdtemp replaces the six X characters in place with a unique
    // ending.
    char folderTemplate[] = "/tmp/zelkon-bench-geometry-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);

    struct sEntry {
        std::string name;
        std::string path;
        std::size_t atoms;
    };
    std::vector<sEntry> entries;
    // The entries are written out anew with only the ATOM records of the first model, so that both
    // programs read the same atoms and records.size() is the true count for the figures per atom.
    for (const char* name : { "1ubq", "1a0q", "1tii" }) {
        const std::vector<std::string> records = atomRecords(dataDir + "/" + name + ".pdb");
        const std::string path = folder + "/" + name + ".pdb";
        writeRecords(path, records);
        entries.push_back({ name, path, records.size() });
    }
    const std::vector<std::string> tiled = tiledRecords(atomRecords(dataDir + "/1tii.pdb"));
    writeRecords(folder + "/1tii_tiled.pdb", tiled);
    entries.push_back({ "1tii tiled", folder + "/1tii_tiled.pdb", tiled.size() });

    // hardware_concurrency may return 0 when the number is not known; 1 is then used.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Line buffering makes each row appear as soon as it is measured, even when the output goes to
    // a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf(
        "Medians of %d runs; %u hardware threads. Times in seconds; ratio = freesasa / zelkon ASA.\n\n", repeat, cores);
    std::printf("%-11s %7s %3s %7s %8s %8s %8s %9s %7s %9s %9s\n", "entry", "atoms", "thr", "read", "ASA", "DPX", "CX",
        "freesasa", "ratio", "B/atom", "fs B/atom");
    for (const sEntry& entry : entries) {
        // Large entries get fewer runs to keep the total time down: the default of 5 becomes 3,
        // and a repeat of 1 stays 1.
        const int runs = entry.atoms > 50000 ? std::max(1, repeat / 2 + 1) : repeat;
        double sequentialAsa = 0;
        // One thread has to come first: its ASA time is the base of the speed-up printed after the
        // second pass. On a machine with one hardware thread both passes are sequential and no
        // speed-up is shown.
        for (const unsigned threads : { 1u, cores }) {
            const sMeasured m = measure(selfPath, entry.path, radii, threads, runs);
            if (threads == 1)
                sequentialAsa = m.asa;
            // Kilobytes times 1024 over the number of atoms gives bytes per atom. A ratio above 1
            // means that freesasa's whole process took longer than the ASA step alone.
            std::printf("%-11s %7zu %3u %7.3f %8.3f %8.3f %8.3f %9.3f %7.2f %9.0f %9.0f\n", entry.name.c_str(),
                entry.atoms, threads, m.read, m.asa, m.depth, m.protrusion, m.freesasa, m.freesasa / m.asa,
                m.zelkonPeakKilobytes * 1024.0 / entry.atoms, m.freesasaPeakKilobytes * 1024.0 / entry.atoms);
            // The target is 70 percent of a perfect speed-up: 5.60 on 8 threads.
            if (threads != 1)
                std::printf("%-11s %7s     ASA speed-up on %u threads: %.2f (target %.2f)\n", "", "", threads,
                    sequentialAsa / m.asa, 0.7 * cores);
        }
    }
    std::printf("\nB/atom: peak resident memory of the whole process (reading and all three computations) per atom.\n");
    // The files go first, because rmdir removes only an empty folder.
    for (const sEntry& entry : entries)
        std::remove(entry.path.c_str());
    rmdir(folder.c_str());
    return 0;
}
