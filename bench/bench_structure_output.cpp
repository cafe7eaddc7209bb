// SPDX-License-Identifier: GPL-3.0-or-later
// The structure writers on a large complex: the XML document and the table of 1tii tiled into
// a lattice of copies (about 150 000 atoms, 19 000 residues) with every attribute computed,
// beside writing the same bytes in one piece, which bounds what the writers can gain, and in
// parts of chains on several threads as the runs write them.
//   bench_structure_output --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "crunqor_linux.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Times the writing of one shared structure, which largeComplex builds on first use: tiledEntry
// makes the input text, then sLargeComplex reads it, computes the attributes and keeps a temporary
// directory. The benchmarks also pass data through that directory: BM_StructureXml and
// BM_StructureTable leave bound.xml and bound.tbl there, and the two OnePiece benchmarks read them
// back as the bytes to write. Each OnePiece benchmark must therefore run after its writer in the
// same process, which the order of registration gives.
constexpr double probeRadiusA = 1.4;
constexpr double sliceThicknessA = 0.25;
constexpr double cxSphereRadiusA = 10.0;
constexpr double cxAtomVolumeA3 = 20.1;
// Three per axis make 3 x 3 x 3 = 27 copies, shifted by 0, 120 or 240 A along each axis; the atom
// count grows with the cube of this value.
constexpr int copiesPerAxis = 3;

// Binary mode keeps the byte count equal to the file's size. A file that cannot be opened gives an
// empty string, not an error.
std::string readText(const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

// Copies of the entry's ATOM records on a lattice 120 A apart, each copy with chain
// identifiers of its own so that the reader keeps them apart.
std::string tiledEntry(const std::string& pdbText)
{
    static const std::string chainNames = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<std::string> atomLines;
    std::istringstream lines(pdbText);
    for (std::string line; std::getline(lines, line);) {
        // Only the first model is tiled; the atoms of later models would lie over those of the
        // first.
        if (line.rfind("ENDMDL", 0) == 0)
            break;
        // The three coordinates end at column 54, so a shorter line could not be shifted below.
        if (line.rfind("ATOM", 0) == 0 && line.size() >= 54)
            atomLines.push_back(line);
    }
    std::string tiled;
    int copy = 0;
    for (int i = 0; i < copiesPerAxis; ++i)
        for (int j = 0; j < copiesPerAxis; ++j)
            for (int k = 0; k < copiesPerAxis; ++k, ++copy) {
                const double shift[3] = { 120.0 * i, 120.0 * j, 120.0 * k };
                // Taken by value because the line is edited: the next copy has to start from the
                // unshifted coordinates.
                for (std::string line : atomLines) {
                    for (int axis = 0; axis < 3; ++axis) {
                        char field[16];
                        // Coordinates are 8 characters wide and start at index 30, 38 and 46.
                        // Writing them back at the same width keeps the later columns in place:
                        // 12.345 shifted by 240 becomes 252.345, padded with one space.
                        std::snprintf(
                            field, sizeof field, "%8.3f", std::stod(line.substr(30 + 8 * axis, 8)) + shift[axis]);
                        line.replace(30 + 8 * axis, 8, field);
                    }
                    const auto chain = chainNames.find(line[21]);
                    // The index moves on by 7 per copy, modulo the 62 names; an identifier outside
                    // the names, such as a blank, counts as index 0. Chain C (index 2) becomes J
                    // (9) in copy 1, and K in copy 10, as 72 % 62 = 10.
                    line[21] = chainNames[(copy * 7 + (chain == std::string::npos ? 0 : chain)) % chainNames.size()];
                    tiled += line;
                    tiled += '\n';
                }
            }
    return tiled;
}

// The constructor does all the reading and computing, so that the benchmarks time output alone.
// QTemporaryDir removes the directory and its files when the object is destroyed, here at program
// exit.
struct sLargeComplex {
    cPdbPeptide peptide;
    cRunQOR run;
    QTemporaryDir directory;

    sLargeComplex()
    {
        tRadiiTable radii;
        tStandardAsaTable standardAsa;
        tHydrophobicityTable hydrophobicities;
        std::ifstream radiiInput(ZELKON_DATA_DIR "/protor.radii");
        std::ifstream standardAsaInput(ZELKON_DATA_DIR "/standard.asa");
        std::ifstream hydrophobicityInput(ZELKON_DATA_DIR "/kyte_doolittle.hpb");
        getVdWrRadii(radiiInput, radii);
        getStandardAsa(standardAsaInput, standardAsa);
        getHydrophobicity(hydrophobicityInput, hydrophobicities);

        std::istringstream input(tiledEntry(readText(ZELKON_TEST_DATA_DIR "/1tii.pdb")));
        std::set<std::string> radiiNotFound;
        peptide.loadFromStream(input, radii, radiiNotFound);
        peptide.setAccessibleSurfaceArea({ .probeRadius = probeRadiusA, .sliceThickness = sliceThicknessA });
        peptide.setRelativeAccessibleSurfaceArea(standardAsa);
        peptide.setDepthIndex();
        peptide.setProtrusionIndex(cxSphereRadiusA, cxAtomVolumeA3);
        peptide.setHydrophobicity(hydrophobicities);

        // The run is given the same constants and tables the peptide was computed with above.
        // Change both sides together, or the settings would no longer describe the values.
        run.setASAAttributes(true, probeRadiusA, sliceThicknessA, true);
        run.setRASAAttributes(true, standardAsa);
        run.setDPXAttributes(true);
        run.setCXAttributes(true, cxSphereRadiusA, cxAtomVolumeA3);
        run.setHydrophobicityAttributes(true, hydrophobicities);
        run.setRadiiFilename("protor.radii");
        run.setRASAFilename("standard.asa");
        run.setHydroFilename("kyte_doolittle.hpb");
        // Sent to stderr, apart from the benchmark report on stdout.
        std::cerr << peptide.atoms.size() << " atoms, " << peptide.residues.size() << " residues, "
                  << peptide.chains.size() << " chains\n";
    }

    std::string path(const char* name) const { return directory.filePath(QString::fromLatin1(name)).toStdString(); }
};

// The benchmark library may enter a function several times while it settles the iteration count;
// the static object spares each entry a new computation. Callers fetch it before their timing
// loop, so building it is not timed.
sLargeComplex& largeComplex()
{
    static sLargeComplex complex;
    return complex;
}

void BM_StructureXml(benchmark::State& state)
{
    sLargeComplex& complex = largeComplex();
    const std::string path = complex.path("bound.xml");
    for (auto _ : state) {
        // The writer lives for one iteration, so its construction and destruction are timed along
        // with the formatting.
        cXmlWriter writer(path);
        complex.run.writePeptideAttributeXml(writer, complex.peptide, "bound");
    }
    // Reading the file back happens after the loop, outside the timing.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(readText(path).size()));
}
BENCHMARK(BM_StructureXml)->Unit(benchmark::kMillisecond);

void BM_StructureXmlBytesInOnePiece(benchmark::State& state)
{
    sLargeComplex& complex = largeComplex();
    // Without bound.xml the content would be empty, and the loop would time only opening and
    // closing a file.
    const std::string content = readText(complex.path("bound.xml"));
    const std::string path = complex.path("copy.xml");
    for (auto _ : state) {
        // Opening and closing are timed here too. Closing hands the bytes to the system without
        // forcing them to the disk, so this is not the disk's speed.
        std::ofstream output(path, std::ios::binary | std::ios::trunc);
        output.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_StructureXmlBytesInOnePiece)->Unit(benchmark::kMillisecond);

void BM_StructureTable(benchmark::State& state)
{
    sLargeComplex& complex = largeComplex();
    const std::string path = complex.path("bound.tbl");
    for (auto _ : state) {
        std::ofstream output(path, std::ios::binary | std::ios::trunc);
        const std::string text = complex.run.peptideAttributeTableText(complex.peptide, "bound");
        output.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(readText(path).size()));
}
BENCHMARK(BM_StructureTable)->Unit(benchmark::kMillisecond);

void BM_StructureTableBytesInOnePiece(benchmark::State& state)
{
    sLargeComplex& complex = largeComplex();
    // Depends on BM_StructureTable in the same way as the XML baseline depends on BM_StructureXml.
    const std::string content = readText(complex.path("bound.tbl"));
    const std::string path = complex.path("copy.tbl");
    for (auto _ : state) {
        std::ofstream output(path, std::ios::binary | std::ios::trunc);
        output.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(content.size()));
}
BENCHMARK(BM_StructureTableBytesInOnePiece)->Unit(benchmark::kMillisecond);

// The documents as the runs format them: in parts of chains on the given number of threads,
// handed to a file in order.
void BM_StructureXmlInParts(benchmark::State& state)
{
    sLargeComplex& complex = largeComplex();
    const std::string path = complex.path("parts.xml");
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::ofstream output(path, std::ios::binary | std::ios::trunc);
        // Destroyed before the output stream declared above it, which it writes to.
        cXmlWriter writer(output);
        complex.run.writePeptideAttributeXml(writer, complex.peptide, "bound", threads);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(readText(path).size()));
}
// Wall time is needed here: by default the rate rests on the CPU time of the main thread, which
// leaves out work done on other threads.
BENCHMARK(BM_StructureXmlInParts)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StructureTableInParts(benchmark::State& state)
{
    sLargeComplex& complex = largeComplex();
    const std::string path = complex.path("parts.tbl");
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::ofstream output(path, std::ios::binary | std::ios::trunc);
        // The table has a method of its own for parts and passes text to a callback, where the XML
        // goes through the writer.
        complex.run.writePeptideAttributeTableInParts(complex.peptide, "bound", threads,
            [&output](std::string_view text) { output.write(text.data(), static_cast<std::streamsize>(text.size())); });
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(readText(path).size()));
}
// The same formatting into memory, without a file.
void BM_StructureXmlInPartsNoFile(benchmark::State& state)
{
    sLargeComplex& complex = largeComplex();
    const auto threads = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        // A new string each time, so its growth is part of the timing. Set against
        // BM_StructureXmlInParts at the same thread count, the difference is the cost of the file.
        std::string text;
        cXmlWriter writer(text);
        complex.run.writePeptideAttributeXml(writer, complex.peptide, "bound", threads);
    }
}
BENCHMARK(BM_StructureXmlInPartsNoFile)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_StructureTableInParts)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
