// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the PDB and mmCIF readers against gemmi's, on real entries tiled to at least
// 100 000 atoms (PDB) and 250 000 atoms (mmCIF) and held in memory, so that no reader waits for
// the disk.
//
//   build/bench/bench_pdb_reader --benchmark_repetitions=15
//       --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
//
// Interleaving the repetitions of both readers keeps a busy machine from favouring either.
//
// ZELKON_BENCH_PDB, ZELKON_BENCH_MMCIF (plain or gzipped) and ZELKON_BENCH_RADII replace the
// entries and the radii file. Every reader reports bytes per second; the counter "atoms" is the
// number of atoms each one built. gemmi's mmCIF figure is its read_structure on a .cif file: the
// CIF document, then its structure model.
#include "gemmi_reader.h"

#include "addition.h"
#include "mmcif_reader.h"
#include "pdb_peptide.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr std::size_t minimumAtoms = 100000;
constexpr std::size_t minimumMmcifAtoms = 250000;

const char* setting(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return value && *value ? value : fallback;
}

std::string fileText(const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "bench_pdb_reader: cannot open %s\n", path.c_str());
        std::exit(1);
    }
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

// The entry's header records once, then its first model's coordinate records repeated until the
// copies hold minimumAtoms ATOM records, each copy under its own chain letter and closed by TER.
std::string tiledEntry(const std::string& entry)
{
    std::string header;
    std::vector<std::string> coordinates;
    std::size_t atomsPerCopy = 0;
    std::istringstream lines(entry);
    std::string line;
    while (std::getline(lines, line) && line.compare(0, 3, "END") != 0) {
        const bool atom = line.compare(0, 4, "ATOM") == 0;
        if ((atom || line.compare(0, 6, "HETATM") == 0) && line.size() >= 54) {
            coordinates.push_back(line);
            atomsPerCopy += atom;
        } else if (coordinates.empty()) {
            header += line + "\n";
        }
    }
    if (atomsPerCopy == 0) {
        std::fprintf(stderr, "bench_pdb_reader: the entry has no ATOM records\n");
        std::exit(1);
    }
    const char chainLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string tiled = header;
    for (std::size_t copy = 0; copy * atomsPerCopy < minimumAtoms; ++copy) {
        for (std::string record : coordinates) {
            record[21] = chainLetters[copy % 26];
            tiled += record;
            tiled += '\n';
        }
        tiled += "TER\n";
    }
    tiled += "END\n";
    return tiled;
}

const std::string& benchmarkText()
{
    static const std::string text = tiledEntry(fileText(setting("ZELKON_BENCH_PDB", ZELKON_BENCH_DEFAULT_ENTRY)));
    return text;
}

std::string gunzippedFileText(const std::string& path)
{
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) {
        std::fprintf(stderr, "bench_pdb_reader: cannot open %s\n", path.c_str());
        std::exit(1);
    }
    std::string text;
    char buffer[1 << 16];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(read));
    gzclose(file);
    return text;
}

const std::string& benchmarkMmcifText()
{
    static const std::string text = tiledMmcifEntry(
        gunzippedFileText(setting("ZELKON_BENCH_MMCIF", ZELKON_BENCH_DEFAULT_MMCIF_ENTRY)), minimumMmcifAtoms);
    return text;
}

const tRadiiTable& benchmarkRadii()
{
    static const tRadiiTable radii = [] {
        std::ifstream input(setting("ZELKON_BENCH_RADII", ZELKON_BENCH_DEFAULT_RADII));
        tRadiiTable table;
        if (!input || getVdWrRadii(input, table) != 0)
            std::fprintf(stderr, "bench_pdb_reader: no usable radii file, every radius will be the default\n");
        return table;
    }();
    return radii;
}

// An input stream over text held in memory, without copying it (seeking included, as the reader
// seeks to the start).
class cMemoryBuffer : public std::streambuf {
public:
    explicit cMemoryBuffer(const std::string& text)
    {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override
    {
        char* target = direction == std::ios_base::beg ? eback() + offset
            : direction == std::ios_base::cur          ? gptr() + offset
                                                       : egptr() + offset;
        if (target < eback() || target > egptr())
            return pos_type(off_type(-1));
        setg(eback(), target, egptr());
        return pos_type(target - eback());
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode mode) override
    {
        return seekoff(off_type(position), std::ios_base::beg, mode);
    }
};

void zelkonLoadFromStream(benchmark::State& state)
{
    const std::string& text = benchmarkText();
    const tRadiiTable& radii = benchmarkRadii();
    std::size_t atoms = 0;
    for (auto _ : state) {
        cMemoryBuffer buffer(text);
        std::istream input(&buffer);
        std::set<std::string> radiiNotFound;
        cPdbPeptide peptide;
        if (peptide.loadFromStream(input, radii, radiiNotFound) != 0)
            state.SkipWithError("the reader rejected the tiled entry");
        atoms = peptide.atoms.size();
        benchmark::DoNotOptimize(peptide.atoms.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["atoms"] = static_cast<double>(atoms);
}

void gemmiReadPdbFromMemory(benchmark::State& state)
{
    const std::string& text = benchmarkText();
    std::size_t atoms = 0;
    for (auto _ : state) {
        atoms = gemmiAtomCount(text.data(), text.size());
        benchmark::DoNotOptimize(atoms);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["atoms"] = static_cast<double>(atoms);
}

// The text is handed over as a copy, as a run hands over the file it has read.
void zelkonReadMmcif(benchmark::State& state)
{
    const std::string& text = benchmarkMmcifText();
    const tRadiiTable& radii = benchmarkRadii();
    std::size_t atoms = 0;
    for (auto _ : state) {
        cMmcifFile file;
        sStructureReadError error;
        std::set<std::string> radiiNotFound;
        cPdbPeptide peptide;
        if (!file.parse(text, error) || !file.loadModel(0, peptide, radii, radiiNotFound, error))
            state.SkipWithError(error.message.c_str());
        atoms = peptide.atoms.size();
        benchmark::DoNotOptimize(peptide.atoms.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["atoms"] = static_cast<double>(atoms);
}

void gemmiReadMmcifStructure(benchmark::State& state)
{
    const std::string& text = benchmarkMmcifText();
    std::size_t atoms = 0;
    for (auto _ : state) {
        atoms = gemmiMmcifAtomCount(text.data(), text.size());
        benchmark::DoNotOptimize(atoms);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["atoms"] = static_cast<double>(atoms);
}

} // namespace

BENCHMARK(zelkonLoadFromStream)->Unit(benchmark::kMillisecond);
BENCHMARK(gemmiReadPdbFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(zelkonReadMmcif)->Unit(benchmark::kMillisecond);
BENCHMARK(gemmiReadMmcifStructure)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
