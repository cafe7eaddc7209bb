// SPDX-License-Identifier: GPL-3.0-or-later
// The four contact criteria on a real complex (1hpv) and on the same entry tiled into a
// lattice of at least 100 000 atoms, beside one ASA computation of the same structure.
//   bench_contacts --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "pdb_peptide.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Measures the time of four contact computations and of a surface area computation, on one PDB
// entry and on a lattice of its copies. Each registered benchmark passes its eWork value to
// runWork, which picks the text by the benchmark's argument. Every iteration loads a fresh
// structure with the clock stopped, runs one computation with it running, and destroys the
// structure with it stopped again. The entry texts and the contact table are function-local
// statics, built on first use and shared by later runs.
constexpr double probeRadiusA = 1.4;
constexpr double sliceThicknessA = 0.25;

// Reads the whole file in binary mode; a file that cannot be opened gives an empty string.
std::string readText(const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

// Copies of the entry's first model on a lattice of the given counts per axis, each copy shifted by the entry's
// extent plus 2 A (so neighbouring copies nearly touch) and given its own chain identifiers.
std::string tiledEntry(const std::string& pdbText, const int (&copies)[3])
{
    std::istringstream lines(pdbText);
    std::vector<std::string> atomLines;
    // Starting values far outside any PDB coordinate, so that the first atom replaces both bounds
    // on each axis.
    double low[3] = { 1e9, 1e9, 1e9 };
    double high[3] = { -1e9, -1e9, -1e9 };
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ENDMDL", 0) == 0)
            break;
        // The three coordinates fill 8 columns each from offset 30, so a usable line has at least
        // 30 + 3 * 8 = 54 characters.
        if ((line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) && line.size() >= 54) {
            atomLines.push_back(line);
            for (int axis = 0; axis < 3; ++axis) {
                const double value = std::stod(line.substr(30 + 8 * axis, 8));
                low[axis] = std::min(low[axis], value);
                high[axis] = std::max(high[axis], value);
            }
        }
    }
    const std::string chainIds = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string tiled = "HEADER    TILED LATTICE                           01-JAN-26   TILE\n";
    int copy = 0;
    for (int i = 0; i < copies[0]; ++i) {
        for (int j = 0; j < copies[1]; ++j) {
            for (int k = 0; k < copies[2]; ++k, ++copy) {
                const int cell[3] = { i, j, k };
                // Maps the entry's chain letters to new ones, afresh for each copy, so that atoms
                // of one chain stay together within it.
                std::map<char, char> renamed;
                for (std::string line : atomLines) {
                    char& chain = line[21];
                    // Each copy starts three letters further on: in copy 1 the first chain met
                    // gets index 3, 'D', and the second 'E'. The size is taken before the new
                    // entry is added, and the remainder wraps round after 62 letters.
                    if (!renamed.count(chain))
                        renamed[chain] = chainIds[(copy * 3 + renamed.size()) % chainIds.size()];
                    chain = renamed[chain];
                    for (int axis = 0; axis < 3; ++axis) {
                        // The line still holds the original coordinate, so the shift is always
                        // from the entry itself. With an extent of 50 A, cell 2 moves by 2 * 52 =
                        // 104 A.
                        const double value
                            = std::stod(line.substr(30 + 8 * axis, 8)) + cell[axis] * (high[axis] - low[axis] + 2.0);
                        char field[16];
                        // Values from -999.999 to 9999.999 fill exactly 8 characters, so the
                        // replacement leaves the later columns in place.
                        std::snprintf(field, sizeof field, "%8.3f", value);
                        line.replace(30 + 8 * axis, 8, field);
                    }
                    tiled += line + '\n';
                }
            }
        }
    }
    return tiled + "END\n";
}

// Reads the radii and parses the text anew on each call, which is why runWork calls it with the
// clock stopped. On a read error it prints a message and still returns the structure.
std::unique_ptr<cPdbPeptide> loadStructure(const std::string& pdbText)
{
    tRadiiTable radii;
    std::ifstream radiiFile(std::string(ZELKON_DATA_DIR) + "/protor.radii", std::ios::binary);
    getVdWrRadii(radiiFile, radii);
    std::istringstream input(pdbText);
    auto peptide = std::make_unique<cPdbPeptide>();
    std::set<std::string> radiiNotFound;
    if (peptide->loadFromStream(input, radii, radiiNotFound) != 0)
        std::cerr << "could not read the benchmark structure\n";
    return peptide;
}

// The first call builds both texts, whichever is asked for; the references stay valid until the
// program ends.
const std::string& entryText(bool tiled)
{
    static const std::string complex = readText(std::string(ZELKON_TEST_DATA_DIR) + "/1hpv.pdb");
    // 5 x 5 x 3 copies of the 1516 atoms the reader keeps: 113 700 atoms in 150 protein chains.
    static const std::string lattice = tiledEntry(complex, { 5, 5, 3 });
    return tiled ? lattice : complex;
}

const tContactMap& contactTable()
{
    // The lambda fills the map once, and later calls return the same table.
    static const tContactMap table = [] {
        tContactMap map;
        std::ifstream input(std::string(ZELKON_DATA_DIR) + "/aa_contacts.txt", std::ios::binary);
        createStringContactMap(input, map);
        return map;
    }();
    return table;
}

enum eWork { maximumDistance, prism, merix, halvik, asaOnly };

void runWork(benchmark::State& state, eWork work)
{
    const bool tiled = state.range(0) != 0;
    // Fetched before the loop, so that reading and tiling the entry are not timed.
    const std::string& text = entryText(tiled);
    std::size_t contacts = 0;
    std::size_t atoms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The computations store their results in the structure, so each iteration needs a new one
        // to start from the same state.
        auto peptide = loadStructure(text);
        atoms = peptide->atoms.size();
        state.ResumeTiming();
        switch (work) {
        case maximumDistance:
            peptide->resolveThresholdContacts(4.5);
            break;
        case prism:
            peptide->resolvePRISMContacts(0.5);
            break;
        case merix:
            peptide->resolveOskelNYMContacts(1.125, 6.0, contactTable());
            break;
        case halvik:
            // The area is computed here too, so this figure includes the work that asaOnly times
            // alone.
            peptide->setAccessibleSurfaceArea({ .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA });
            peptide->resolveHalvikContacts(50.0, { .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA });
            break;
        case asaOnly:
            peptide->setAccessibleSurfaceArea({ .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA });
            break;
        }
        contacts = peptide->residueContacts.size();
        // Makes the result count as used, so the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize(peptide->residueContacts.data());
        state.PauseTiming();
        // Freeing a large structure takes time of its own, so it happens while the clock is
        // stopped.
        peptide.reset();
        state.ResumeTiming();
    }
    // Both counts come from the last iteration; they let a reader see that two runs did the same
    // work.
    state.counters["atoms"] = static_cast<double>(atoms);
    state.counters["contacts"] = static_cast<double>(contacts);
}

// Thin wrappers that give each kind of work its own name in the report and for the benchmark
// filter.
void BM_MaximumDistance(benchmark::State& state) { runWork(state, maximumDistance); }
void BM_Prism(benchmark::State& state) { runWork(state, prism); }
void BM_Merix(benchmark::State& state) { runWork(state, merix); }
void BM_Halvik(benchmark::State& state) { runWork(state, halvik); }
void BM_AsaOfTheComplex(benchmark::State& state) { runWork(state, asaOnly); }

} // namespace

// Argument 0: 1hpv itself; 1: the tiled lattice, one iteration per repetition (the area
// computations take seconds there).
BENCHMARK(BM_MaximumDistance)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaximumDistance)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prism)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Prism)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merix)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merix)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halvik)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Halvik)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsaOfTheComplex)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AsaOfTheComplex)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Supplies main, which reads the --benchmark_ options and runs the benchmarks registered above.
BENCHMARK_MAIN();
