// SPDX-License-Identifier: GPL-3.0-or-later
// Reading in blocks of lines on several threads: the blocks keep every line whole and in order,
// and the PDB reader builds the same structure, stops at the same line and reports the same
// missing radii whatever the thread count.
#include "line_blocks.h"
#include "pdb_peptide.h"
#include "structure_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    std::ostringstream text;
    text << input.rdbuf();
    return text.str();
}

// The lines of text as forEachLineBlock hands them over with the given threads and block size.
std::vector<std::string> linesThroughBlocks(const std::string& text, unsigned threads, std::size_t blockBytes)
{
    std::istringstream input(text);
    sComputeOptions options;
    options.threadCount = threads;
    std::vector<std::string> lines;
    std::uint64_t expectedStart = 0;
    const eLineBlocksEnd end = forEachLineBlock<std::vector<std::string>>(
        input, options, [] { return 0; },
        [](const sLineBlock& block, std::vector<std::string>& parsed, int&) {
            parsed.clear();
            std::istringstream lines(block.text);
            for (std::string line; std::getline(lines, line);)
                parsed.push_back(line);
        },
        [&](const sLineBlock& block, const std::vector<std::string>& parsed) {
            EXPECT_EQ(block.firstByte, expectedStart);
            expectedStart += block.text.size();
            // Only the stream's last block may end without a line feed.
            EXPECT_TRUE(block.text.back() == '\n' || expectedStart == text.size());
            lines.insert(lines.end(), parsed.begin(), parsed.end());
            return true;
        },
        blockBytes);
    EXPECT_EQ(end, eLineBlocksEnd::streamEnd);
    return lines;
}

TEST(LineBlocks, EveryLineWholeAndInOrder)
{
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; i < 2000; ++i) {
        // Lines far longer than a block, empty lines and a last line without a line feed.
        expected.push_back(i % 97 == 0 ? std::string(300, char('a' + i % 26)) : i % 13 == 0 ? "" : std::to_string(i));
        text += expected.back();
        if (i + 1 < 2000)
            text += '\n';
    }
    for (unsigned threads : { 1u, 2u, 7u }) {
        for (std::size_t blockBytes : { std::size_t(1), std::size_t(64), std::size_t(1) << 20 })
            EXPECT_EQ(linesThroughBlocks(text, threads, blockBytes), expected) << threads << " " << blockBytes;
    }
    EXPECT_TRUE(linesThroughBlocks("", 4, 64).empty());
}

TEST(LineBlocks, StopsCancelsAndPassesOnFailures)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i) + '\n';
    auto run = [&](const sComputeOptions& options, int failAt, int stopAt, int& consumed) {
        std::istringstream input(text);
        consumed = 0;
        return forEachLineBlock<int>(
            input, options, [] { return 0; },
            [&](const sLineBlock& block, int& parsed, int&) {
                parsed = 0;
                if (block.text.find("\n" + std::to_string(failAt) + "\n") != std::string::npos)
                    throw std::runtime_error("parse failed");
            },
            [&](const sLineBlock&, const int&) { return ++consumed < stopAt; }, 64);
    };
    for (unsigned threads : { 1u, 4u }) {
        sComputeOptions options;
        options.threadCount = threads;
        int consumed = 0;
        EXPECT_EQ(run(options, -1, 10, consumed), eLineBlocksEnd::stopped);
        EXPECT_EQ(consumed, 10);
        EXPECT_THROW(run(options, 3000, 1 << 30, consumed), std::runtime_error);
        EXPECT_LT(consumed, 5000);
        std::atomic<int> polls { 0 };
        options.cancelRequested = [&] { return ++polls > 5; };
        EXPECT_EQ(run(options, -1, 1 << 30, consumed), eLineBlocksEnd::cancelled);
        EXPECT_LT(consumed, 10);
    }
}

struct sRead {
    unsigned result = 0;
    cPdbPeptide structure;
    std::set<std::string> missing;
    std::string reason;
};

void readText(const std::string& text, unsigned threads, const tRadiiTable& radii, const sReadingOptions& rules,
    std::size_t model, sRead& read)
{
    std::istringstream input(text);
    sComputeOptions options;
    options.threadCount = threads;
    read.result = read.structure.loadFromStream(input, radii, read.missing, rules, model, 0, &read.reason, options);
}

void expectSameStructure(const sRead& a, const sRead& b)
{
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.reason, b.reason);
    EXPECT_EQ(a.missing, b.missing);
    EXPECT_EQ(a.structure.pdbId, b.structure.pdbId);
    ASSERT_EQ(a.structure.atoms.size(), b.structure.atoms.size());
    for (std::size_t i = 0; i < a.structure.atoms.size(); ++i) {
        const cResidueAtom& x = a.structure.atoms[i];
        const cResidueAtom& y = b.structure.atoms[i];
        ASSERT_TRUE(x.atomName == y.atomName && x.atomId == y.atomId && x.x == y.x && x.y == y.y && x.z == y.z
            && x.radius == y.radius)
            << "atom " << i;
    }
    ASSERT_EQ(a.structure.residues.size(), b.structure.residues.size());
    for (std::size_t r = 0; r < a.structure.residues.size(); ++r) {
        const cChainResidue& x = a.structure.residues[r];
        const cChainResidue& y = b.structure.residues[r];
        ASSERT_TRUE(x.residueName == y.residueName && x.residueId == y.residueId && x.atomCount == y.atomCount
            && x.residueType == y.residueType)
            << "residue " << r;
    }
    ASSERT_EQ(a.structure.chains.size(), b.structure.chains.size());
    for (std::size_t c = 0; c < a.structure.chains.size(); ++c) {
        EXPECT_EQ(a.structure.chains[c].chainId, b.structure.chains[c].chainId);
        EXPECT_EQ(a.structure.chains[c].pdbId, b.structure.chains[c].pdbId);
        EXPECT_EQ(a.structure.chains[c].atomCount, b.structure.chains[c].atomCount);
    }
}

// Real entries one after another, about 2.9 MB: several blocks, with HETATM records, waters,
// alternate locations and names the bundled radii lack.
const std::string& severalEntries()
{
    static const std::string text = [] {
        std::string all;
        for (const char* name : { "1tii.pdb", "1a0q.pdb", "1hpv.pdb", "1ubq.pdb", "1lcd.pdb", "1tii.pdb", "1a0q.pdb",
                 "1tii.pdb", "1a0q.pdb" }) {
            std::string entry = fileText(fixtures::entryPath(name));
            // Only the last END ends the text, and the cases below place the models.
            for (const char* record : { "\nEND", "\nMODEL" }) {
                for (std::size_t at; (at = entry.find(record)) != std::string::npos;)
                    entry[at + 1] = 'X';
            }
            all += entry;
        }
        return all + "END\n";
    }();
    return text;
}

TEST(ParallelPdbReading, SameStructureOnEveryThreadCount)
{
    const std::string& text = severalEntries();
    ASSERT_GT(text.size(), std::size_t(2) << 20);
    const tRadiiTable radii = fixtures::bundledRadii();
    sReadingOptions everything;
    everything.heteroAsAtoms = true;
    everything.keepHydrogens = true;
    everything.allAlternateLocations = true;
    for (const sReadingOptions& rules : { sReadingOptions {}, everything }) {
        sRead one;
        readText(text, 1, radii, rules, 0, one);
        ASSERT_EQ(one.result, 0u);
        ASSERT_GT(one.structure.atoms.size(), 25000u);
        for (unsigned threads : { 3u, 8u }) {
            sRead many;
            readText(text, threads, radii, rules, 0, many);
            expectSameStructure(one, many);
        }
    }
}

// Lines replaced far into the text, where the parsers work on later blocks than the builder.
std::string withLines(std::string text, const std::vector<std::pair<std::size_t, std::string>>& replaced)
{
    for (const auto& [lineNumber, line] : replaced) {
        std::size_t start = 0;
        for (std::size_t n = 1; n < lineNumber; ++n)
            start = text.find('\n', start) + 1;
        text.replace(start, text.find('\n', start) - start, line);
    }
    return text;
}

TEST(ParallelPdbReading, SameStopsModelsAndErrorsOnEveryThreadCount)
{
    const std::string& text = severalEntries();
    const std::string atom = "ATOM      1  CA  GLY Z   1      10.000  10.000  10.000  1.00  0.00           C";
    struct sCase {
        const char* what;
        std::string text;
        std::size_t model;
        unsigned expected;
    };
    const std::vector<sCase> cases = {
        { "a bad coordinate in a late block",
            withLines(text, { { 30001, atom.substr(0, 38) + "  1x.000" + atom.substr(46) } }), 0, 30001 },
        { "a short record", withLines(text, { { 25000, "ATOM      1  CA  GLY Z   1" } }), 0, 25000 },
        { "END before a bad line", withLines(text, { { 20000, "END" }, { 30001, "ATOM  bad" } }), 0, 0 },
        { "the second model, whose bad line stops it",
            withLines(text,
                { { 8000, "MODEL        1" }, { 9000, "ENDMDL" }, { 9001, "MODEL        2" },
                    { 31000, "ATOM      1  CA  GLY Z   1" } }),
            1, 31000 },
        { "the first model, ended before the bad line",
            withLines(text, { { 8000, "MODEL        1" }, { 19000, "ENDMDL" }, { 31000, "ATOM   bad" } }), 0, 0 },
    };
    const tRadiiTable radii = fixtures::bundledRadii();
    for (const sCase& testCase : cases) {
        sRead one;
        readText(testCase.text, 1, radii, {}, testCase.model, one);
        EXPECT_EQ(one.result, testCase.expected) << testCase.what;
        EXPECT_EQ(one.reason.empty(), testCase.expected != 30001) << one.reason;
        sRead many;
        readText(testCase.text, 6, radii, {}, testCase.model, many);
        expectSameStructure(one, many);
    }
}

TEST(ParallelPdbReading, StoppedReadLeavesNoAtoms)
{
    std::istringstream input(severalEntries());
    sComputeOptions options;
    options.threadCount = 4;
    std::atomic<int> polls { 0 };
    options.cancelRequested = [&] { return ++polls > 1; };
    cPdbPeptide structure;
    std::set<std::string> missing;
    EXPECT_EQ(structure.loadFromStream(input, fixtures::bundledRadii(), missing, {}, 0, 0, nullptr, options), 0u);
    EXPECT_TRUE(structure.atoms.empty());
    EXPECT_TRUE(structure.residues.empty());
    EXPECT_TRUE(structure.chains.empty());
}

} // namespace
