// SPDX-License-Identifier: GPL-3.0-or-later
// Reading in blocks of lines on several threads: the blocks keep every line whole and in order,
// and the PDB and mmCIF readers build the same structure, stop at the same line and report the
// same missing radii whatever the thread count.
#include "../support/gzip_text.h"
#include "line_blocks.h"
#include "mmcif_reader.h"
#include "pdb_peptide.h"
#include "structure_builder.h"
#include "structure_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Binary mode keeps the bytes and line ends as they are on disk. A file that cannot be opened
// gives an empty string, not an error, so a test that depends on the content has to check the size
// it got.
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
    // The parse callback keeps nothing between blocks, so a plain int from the factory fills the
    // place of its working state.
    const eLineBlocksEnd end = forEachLineBlock<std::vector<std::string>>(
        input, options, [] { return 0; },
        [](const sLineBlock& block, std::vector<std::string>& parsed, int&) {
            // The result is cleared first, so that lines left in a vector from an earlier block
            // could not be handed over twice.
            parsed.clear();
            std::istringstream lines(block.text);
            // getline drops the line feed, so a last line gives the same entry with or without
            // one, and a text ending in a line feed adds no empty line.
            for (std::string line; std::getline(lines, line);)
                parsed.push_back(line);
        },
        [&](const sLineBlock& block, const std::vector<std::string>& parsed) {
            // Each block has to start where the sizes of the earlier ones add up to. If the first
            // block holds 70 bytes, the next must start at 70, so a gap, an overlap or a swapped
            // pair of blocks shows here.
            EXPECT_EQ(block.firstByte, expectedStart);
            // Added before the check below, so that expectedStart equals the text size just when
            // this block is the last one.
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

// The expected lines are kept beside the joined text, and every mix of thread count and block size
// must return exactly that list. The text is only some kilobytes long, so a block size of 1 is
// shorter than the lines that hold anything, while 1 MiB takes the whole text at once.
TEST(LineBlocks, EveryLineWholeAndInOrder)
{
    std::string text;
    std::vector<std::string> expected;
    // Row 0 is 300 times 'a', row 13 is empty and row 97 is 300 times 't' (97 % 26 = 19). The last
    // row, 1999, is the plain number; an empty last line would not come back from getline and
    // would break the comparison.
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
    // An empty stream must hand over no block at all, since the consumer above looks at the last
    // character of each block.
    EXPECT_TRUE(linesThroughBlocks("", 4, 64).empty());
}

// The blocks of a text (where each starts and how long it is) as the reader cuts it.
std::vector<std::pair<std::uint64_t, std::size_t>> blockBounds(
    const std::string& text, std::size_t blockBytes, std::uint64_t expectedBytes)
{
    // Joining the blocks must give the text back, so the bounds returned describe a complete cut
    // without loss or repetition. An expectedBytes of 0 stands for a stream of unknown size.
    std::istringstream input(text);
    cLineBlockReader reader(input, blockBytes, expectedBytes);
    std::vector<std::pair<std::uint64_t, std::size_t>> bounds;
    std::string joined;
    for (sLineBlock block; reader.next(block);) {
        bounds.emplace_back(block.firstByte, block.text.size());
        joined += block.text;
    }
    EXPECT_EQ(joined, text);
    return bounds;
}

TEST(LineBlocks, ExpectedSizeChangesNoBlock)
{
    // A first read sized to the file, one smaller or larger than it (a file that grew or shrank
    // since it was measured) and one of unknown size, read in pieces: the same blocks. Lines of
    // 70 kB make the first block of the default size longer than the first piece of 64 KiB.
    std::string text;
    // Six of the 40 lines (0, 7, 14, 21, 28 and 35) have 70000 characters, about 420 kB in all,
    // and the others between 51 and 89.
    for (int i = 0; i < 40; ++i)
        text += std::string(i % 7 == 0 ? 70000 : 50 + i, char('a' + i % 26)) + '\n';
    text += "last line without a line feed";
    for (std::size_t blockBytes : { std::size_t(64), std::size_t(100000), lineBlockBytes }) {
        const auto reference = blockBounds(text, blockBytes, 0);
        // The two small block sizes must cut the text at least once, or equal bounds would prove
        // little. At the default size a single block is accepted.
        EXPECT_GT(reference.size(), blockBytes == lineBlockBytes ? 0u : 1u);
        for (std::uint64_t expected : { std::uint64_t(1), std::uint64_t(text.size() - 1), std::uint64_t(text.size()),
                 std::uint64_t(text.size() + 1), std::uint64_t(text.size()) * 8 })
            EXPECT_EQ(blockBounds(text, blockBytes, expected), reference) << blockBytes << " " << expected;
    }
    EXPECT_TRUE(blockBounds("", lineBlockBytes, 100).empty());
}

// Three ways to end early are tried on one text: the consumer returns false, a parse callback
// throws, and the caller asks to cancel. The 5000 lines take 23890 bytes, so blocks of 64 bytes
// leave far more blocks than the ten the consumer accepts.
TEST(LineBlocks, StopsCancelsAndPassesOnFailures)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += std::to_string(i) + '\n';
    // A failAt of -1 switches the failure off, since no line reads -1, and a stopAt of 1 << 30
    // lies beyond the number of blocks, so the consumer does not stop the run. The count is reset
    // on every call.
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
        // An exception thrown while parsing must reach the caller of forEachLineBlock with its
        // type, also when the parsing runs on another thread.
        EXPECT_THROW(run(options, 3000, 1 << 30, consumed), std::runtime_error);
        EXPECT_LT(consumed, 5000);
        std::atomic<int> polls { 0 };
        // The first five polls return false and the sixth and later ones true. The counter is
        // atomic, so the count holds whichever thread polls. Fewer than ten blocks may be consumed
        // by then, so a cancel has to take effect promptly.
        options.cancelRequested = [&] { return ++polls > 5; };
        EXPECT_EQ(run(options, -1, 1 << 30, consumed), eLineBlocksEnd::cancelled);
        EXPECT_LT(consumed, 10);
    }
}

// The outcome of reading one structure, in a form two reads can be compared in. A result of 0
// means no error was met; otherwise it is the number of the line the read stopped at. The reason
// may stay empty even when a line is reported.
struct sRead {
    unsigned result = 0;
    cPdbPeptide structure;
    std::set<std::string> missing;
    std::string reason;
};

// The model is counted from zero, so 1 asks for the second one. The structure is filled in place
// inside read, because its chains and residues point into its own arrays.
void readText(const std::string& text, unsigned threads, const tRadiiTable& radii, const sReadingOptions& rules,
    std::size_t model, sRead& read)
{
    std::istringstream input(text);
    sComputeOptions options;
    options.threadCount = threads;
    read.result = read.structure.loadFromStream(input, radii, read.missing, rules, model, 0, &read.reason, options);
}

// Numbers are compared exactly, without a tolerance, since the thread count must not change a
// single bit of the result that shows in a comparison. The ASSERT checks leave only this function,
// so a caller goes on after a failure here.
void expectSameStructure(const sRead& a, const sRead& b)
{
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.reason, b.reason);
    EXPECT_EQ(a.missing, b.missing);
    EXPECT_EQ(a.structure.pdbId, b.structure.pdbId);
    // Windows and back-pointers as places in their arrays, which the two structures share.
    auto atomAt = [](const cPdbPeptide& p, const cResidueAtom* atom) { return atom - p.atoms.data(); };
    // An atom without a residue gives -1, which no real place can equal, so a null pointer matches
    // only another null pointer.
    auto residueAt = [](const cPdbPeptide& p, const cChainResidue* residue) {
        return residue ? residue - p.residues.data() : std::ptrdiff_t(-1);
    };
    ASSERT_EQ(a.structure.atoms.size(), b.structure.atoms.size());
    for (std::size_t i = 0; i < a.structure.atoms.size(); ++i) {
        const cResidueAtom& x = a.structure.atoms[i];
        const cResidueAtom& y = b.structure.atoms[i];
        // The size check above makes index i valid in both arrays. ASSERT ends the comparison at
        // the first atom that differs, which keeps one shifted atom from reporting thousands of
        // failures.
        ASSERT_TRUE(x.atomName == y.atomName && x.atomId == y.atomId && x.x == y.x && x.y == y.y && x.z == y.z
            && x.radius == y.radius && x.zTop == y.zTop && x.zBottom == y.zBottom
            && std::equal(x.element, x.element + 2, y.element)
            && residueAt(a.structure, x.residue) == residueAt(b.structure, y.residue))
            << "atom " << i;
    }
    ASSERT_EQ(a.structure.residues.size(), b.structure.residues.size());
    for (std::size_t r = 0; r < a.structure.residues.size(); ++r) {
        const cChainResidue& x = a.structure.residues[r];
        const cChainResidue& y = b.structure.residues[r];
        ASSERT_TRUE(x.residueName == y.residueName && x.residueId == y.residueId && x.atomCount == y.atomCount
            && x.residueType == y.residueType && x.standardName == y.standardName && x.labelAsymId == y.labelAsymId
            && x.labelSeqId == y.labelSeqId && x.labelEntityId == y.labelEntityId
            && atomAt(a.structure, x.atoms) == atomAt(b.structure, y.atoms))
            << "residue " << r;
    }
    ASSERT_EQ(a.structure.chains.size(), b.structure.chains.size());
    for (std::size_t c = 0; c < a.structure.chains.size(); ++c) {
        const cProteinChain& x = a.structure.chains[c];
        const cProteinChain& y = b.structure.chains[c];
        EXPECT_EQ(x.chainId, y.chainId);
        EXPECT_EQ(x.pdbId, y.pdbId);
        EXPECT_EQ(x.atomCount, y.atomCount);
        EXPECT_EQ(x.residueCount, y.residueCount);
        EXPECT_EQ(atomAt(a.structure, x.atoms), atomAt(b.structure, y.atoms));
        EXPECT_EQ(residueAt(a.structure, x.residues), residueAt(b.structure, y.residues));
        // The corners, also against a chain built alone over the same window.
        const cProteinChain alone(x.pdbId, x.chainId, x.residues, x.residueCount, x.atoms, x.atomCount);
        // Both structures are held against the chain built alone, so they also equal each other,
        // and an error common to both reads would still show.
        for (const sPoint& p : { x.maxPoint, y.maxPoint })
            EXPECT_TRUE(p.x == alone.maxPoint.x && p.y == alone.maxPoint.y && p.z == alone.maxPoint.z) << "chain " << c;
        for (const sPoint& p : { x.minPoint, y.minPoint })
            EXPECT_TRUE(p.x == alone.minPoint.x && p.y == alone.minPoint.y && p.z == alone.minPoint.z) << "chain " << c;
    }
    // Without atoms there are no corners to compare, so those of an empty structure are left out.
    if (!a.structure.atoms.empty()) {
        for (const auto& [p, q] : { std::pair { a.structure.maxPoint, b.structure.maxPoint },
                 std::pair { a.structure.minPoint, b.structure.minPoint } })
            EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z);
    }
}

// Real entries one after another, about 2.9 MB: several blocks, with HETATM records, waters,
// alternate locations and names the bundled radii lack.
const std::string& severalEntries()
{
    // Built on the first call and kept until the program ends, so the tests share one text and the
    // reference returned stays valid.
    static const std::string text = [] {
        std::string all;
        for (const char* name : { "1tii.pdb", "1a0q.pdb", "1hpv.pdb", "1ubq.pdb", "1lcd.pdb", "1tii.pdb", "1a0q.pdb",
                 "1tii.pdb", "1a0q.pdb" }) {
            std::string entry = fileText(fixtures::entryPath(name));
            // Only the last END ends the text, and the cases below place the models.
            for (const char* record : { "\nEND", "\nMODEL" }) {
                // Only the first letter is overwritten: ENDMDL becomes XNDMDL and MODEL becomes
                // XODEL. Length and line count stay the same, and a changed record is not found
                // again, so the search comes to an end.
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
    // A much shorter text, for instance after a missing entry file, could fit into too few blocks
    // to put the threads to work.
    ASSERT_GT(text.size(), std::size_t(2) << 20);
    const tRadiiTable radii = fixtures::bundledRadii();
    sReadingOptions everything;
    everything.heteroAsAtoms = true;
    everything.keepHydrogens = true;
    everything.allAlternateLocations = true;
    for (const sReadingOptions& rules : { sReadingOptions {}, everything }) {
        sRead one;
        // The read on one thread is the reference. It must succeed and hold many atoms before the
        // comparison means anything, as two empty structures would be equal too.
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
    // Lines count from 1 and must exist in the text. One line takes the place of one line, so the
    // numbers of later replacements still hold, and the text is a copy, so the shared entries stay
    // unchanged.
    for (const auto& [lineNumber, line] : replaced) {
        std::size_t start = 0;
        for (std::size_t n = 1; n < lineNumber; ++n)
            start = text.find('\n', start) + 1;
        // The line feed itself is kept; only the characters before it are exchanged.
        text.replace(start, text.find('\n', start) - start, line);
    }
    return text;
}

// The expected value is the number of the line where the read must stop, or 0 where the bad line
// lies after the END or ENDMDL that finishes the requested model. Parsers on several threads may
// already have met that later line, and its error must not come through.
TEST(ParallelPdbReading, SameStopsModelsAndErrorsOnEveryThreadCount)
{
    const std::string& text = severalEntries();
    // A well-formed record to cut from: the characters from 38 up to 46 hold the second
    // coordinate, which the first case replaces with eight others, so the later columns keep their
    // places.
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
    // The first poll lets the read begin and the second stops it.
    options.cancelRequested = [&] { return ++polls > 1; };
    cPdbPeptide structure;
    std::set<std::string> missing;
    // A stopped read returns 0, the same as a read without error, so the result alone does not
    // tell a caller that the structure is there. The empty arrays checked below do.
    EXPECT_EQ(structure.loadFromStream(input, fixtures::bundledRadii(), missing, {}, 0, 0, nullptr, options), 0u);
    EXPECT_TRUE(structure.atoms.empty());
    EXPECT_TRUE(structure.residues.empty());
    EXPECT_TRUE(structure.chains.empty());
}

} // namespace

namespace {

TEST(ParallelPdbReading, ReportsTheShareReadAfterEachBlock)
{
    for (unsigned threads : { 1u, 4u }) {
        std::istringstream input(severalEntries());
        sComputeOptions options;
        options.threadCount = threads;
        std::vector<double> shares;
        // The callback appends to a plain vector without a lock, so the reader must call it from
        // one thread at a time, and in the order of the text for the shares to come out sorted.
        options.progressed = [&](double share) { shares.push_back(share); };
        cPdbPeptide structure;
        std::set<std::string> missing;
        ASSERT_EQ(structure.loadFromStream(input, fixtures::bundledRadii(), missing, {}, 0, 0, nullptr, options), 0u);
        ASSERT_GE(shares.size(), 3u) << threads; // after two of the three blocks, and at the END record
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
        EXPECT_GT(shares.front(), 0);
        // The comparison is exact: the read has to finish on a share of 1, not on a value rounded
        // close to it.
        EXPECT_EQ(shares.back(), 1);
    }
}

// Records handed to the builder in batches of many sizes: on 8 threads a batch is filtered,
// delimited and built in chunks, and must give what one record after another gives. The rows put
// what chunks and batches could cut wrongly at their edges: hydrogens before a chunk's first atom,
// residues, chains and alternate locations running on into the next batch, residue ids that differ
// in letter case only, leading nitrogens, blank and case-distinct chains, waters, names the radii
// lack, and rows that hold no record.
TEST(ParallelStructureBuilding, BatchesOnThreadsEqualRecordsOneByOne)
{
    struct sRow {
        bool hetero, present;
        std::string atomId, name, altloc, residueName, chain, residueId, element, seq;
        double x, y, z;
    };
    const char* chains[] = { "A", " ", "BB", "a", "CCCC" };
    const char* names[] = { "N", "CA", "C", "O", "CB", "HB" };
    std::vector<sRow> rows;
    for (int i = 0; i < 70000; ++i) {
        // The second term shifts the number in the middle of a group of six. Rows 6996 to 7000
        // belong to residue 1166, row 7001 alone to 1167, and row 7002 starts 1168, so residues do
        // not all have the same length.
        const int residue = i / 6 + i / 7001;
        sRow row;
        row.present = i % 1000 != 999;
        row.residueName = residue % 97 == 0 ? "HOH" : residue % 89 == 0 ? "SEP" : residue % 2 ? "ALA" : "GLY";
        row.hetero = row.residueName != "ALA" && row.residueName != "GLY";
        row.atomId = std::to_string(i + 1);
        row.name = names[i % 6];
        // Besides every sixth row, the first three rows of each 2048 are hydrogens whatever their
        // name, which puts hydrogens at the start of stretches such as 4096 to 4098.
        row.element = i % 6 == 5 || i % 2048 < 3 ? "H" : std::string(1, row.name[0]);
        row.altloc = residue % 13 == 0 ? (i % 2 ? "A" : "B") : residue % 29 == 0 ? "A" : " ";
        // The chain changes every 2500 rows and the five ids come round again after 12500, so an
        // id returns after other chains have come between.
        row.chain = chains[(i / 2500) % 5];
        row.seq = std::to_string(residue);
        // Every eleventh residue switches case from row to row: rows 66 to 71 read 11A, 11a, 11A
        // and so on.
        row.residueId = row.seq + (residue % 11 == 0 ? (i % 2 ? "a" : "A") : "");
        row.x = i * 0.01;
        row.y = -(i % 977) * 0.5;
        row.z = (i % 313) * 0.25;
        rows.push_back(row);
    }
    const tRadiiTable radii = fixtures::bundledRadii();
    cRadiusResolver resolver(radii);
    // The radii are looked up once, before building, and handed over with radiusGiven set, so both
    // builds start from the same values and the same misses.
    std::vector<std::pair<double, bool>> rowRadii;
    for (const sRow& row : rows) {
        double radius = 0;
        const bool found = resolver.findRadius(row.residueName, row.name, radius);
        rowRadii.emplace_back(radius, found);
    }
    sReadingOptions everything;
    everything.heteroAsAtoms = true;
    everything.keepHydrogens = true;
    everything.allAlternateLocations = true;
    // The sizes are used in turn and add up to 50384, so the 70000 rows take a second round, whose
    // last batch is cut to the 1519 rows left. The batch of one row puts a batch edge on both
    // sides of a single record.
    const std::size_t batches[] = { 5000, 4096, 1, 9000, 4095, 20000, 8192 };
    for (const sReadingOptions& rules : { sReadingOptions {}, everything }) {
        sRead built[2];
        for (int which = 0; which < 2; ++which) {
            // Both builds get the same batches; only the thread count differs, 1 for the first and
            // 8 for the second.
            cStructureBuilder builder(built[which].structure, radii, built[which].missing, rules, which == 0 ? 1 : 8);
            builder.reserveAtoms(rows.size());
            std::size_t first = 0;
            for (std::size_t b = 0; first < rows.size(); ++b) {
                const std::size_t count = std::min(rows.size() - first, batches[b % std::size(batches)]);
                // The index counts within the batch, so first + i finds the row. The callback only
                // reads the shared rows and writes to the record it is given, so calls for
                // different rows do not disturb each other.
                builder.addAtoms(count, [&](std::size_t i, sAtomRecord& record, std::string&) {
                    const sRow& row = rows[first + i];
                    if (!row.present)
                        return false;
                    record.hetero = row.hetero;
                    record.atomId = row.atomId;
                    record.atomName = row.name;
                    record.alternateLocation = row.altloc;
                    record.residueName = row.residueName;
                    record.chainId = row.chain;
                    record.residueId = row.residueId;
                    record.element = row.element;
                    record.labelAsymId = row.chain;
                    record.labelSeqId = row.seq;
                    record.labelEntityId = row.hetero ? "2" : "1";
                    record.x = row.x;
                    record.y = row.y;
                    record.z = row.z;
                    record.radiusGiven = true;
                    std::tie(record.radius, record.radiusFound) = rowRadii[first + i];
                    return true;
                });
                // Moved on only after addAtoms has returned, since the callback reads first by
                // reference.
                first += count;
            }
            builder.finish();
        }
        // More than 20 chains from five ids shows that a returning id opens a new chain. Together
        // with the missing radii below, this makes sure the hard cases are really present in what
        // is compared.
        ASSERT_GT(built[0].structure.chains.size(), 20u);
        ASSERT_FALSE(built[0].missing.empty());
        expectSameStructure(built[0], built[1]);
    }
}

} // namespace

namespace {

// An atom_site loop of rows rows as the archive writes it, with what makes rows hard to split:
// quoted names, rows over two lines, text fields, comments between rows, alternate locations,
// hydrogens, waters, chain ids of up to four characters and two models. change(row, text) may
// alter a row's text.
std::string hardAtomSiteLoop(int rows, const std::function<void(int, std::string&)>& change = {})
{
    std::string text = "data_HARD\n_entry.id HARD\nloop_\n";
    // The order of these 15 tags is the order in which each row below writes its values; a tag
    // added or moved here needs the same change in the row.
    for (const char* tag : { "group_PDB", "id", "type_symbol", "label_atom_id", "label_alt_id", "label_comp_id",
             "label_asym_id", "label_seq_id", "pdbx_PDB_ins_code", "Cartn_x", "Cartn_y", "Cartn_z", "auth_seq_id",
             "auth_asym_id", "pdbx_PDB_model_num" })
        text += std::string("_atom_site.") + tag + "\n";
    const char* chains[] = { "A", "BB", "CCC", "DDDD" };
    const char* names[] = { "N", "CA", "C", "O", "CB" };
    for (int i = 0; i < rows; ++i) {
        const int residue = i / 5 + 1;
        const std::string chain = chains[(i / 2000) % 4];
        const bool water = residue % 40 == 0;
        std::string name = names[i % 5];
        // A text field has to open with a semicolon at the start of a line, hence the line feed
        // before it, and it closes with another one. Row 0 already takes this form.
        if (i % 997 == 0)
            name = "\n;" + name + "\n;\n";
        else if (i % 89 == 0)
            name = "\"C1'\"";
        const char* element = i % 30 == 7 ? "H" : "C";
        const char* altloc = residue % 50 == 0 ? (i % 2 ? "A" : "B") : ".";
        // Five rows make a residue, and every fortieth is water, first in rows 195 to 199. Every
        // 333rd row breaks after its first coordinate. The first half of the rows belongs to model
        // 1 and the rest to model 2.
        std::string row = std::string(water ? "HETATM" : "ATOM") + " " + std::to_string(i + 1) + " " + element + " "
            + name + " " + altloc + " " + (water ? "HOH" : "ALA") + " " + chain + " " + std::to_string(residue) + " ? "
            + std::to_string(i % 97) + ".125" + (i % 333 == 0 ? "\n" : " ") + std::to_string(i % 89) + ".5 -"
            + std::to_string(i % 13) + ".25 " + std::to_string(residue) + " " + chain + " " + (i < rows / 2 ? "1" : "2")
            + "\n";
        if (i % 500 == 0)
            row += "# a comment between rows\n";
        // Called last, so the change sees the finished row with its line feed and, in every 500th
        // row, the comment line after it.
        if (change)
            change(i, row);
        text += row;
    }
    return text
        + "#\nloop_\n_pdbx_struct_mod_residue.label_comp_id\n_pdbx_struct_mod_residue.parent_comp_id\nMSE MET\n";
}

// One parse followed by the building of each model. The error belongs to the parse; a failure
// while building is kept in the result and reason of that structure. The list stays empty when the
// parse fails.
struct sMmcifParallelRead {
    bool parsed = false;
    sStructureReadError error;
    std::size_t models = 0;
    std::vector<sRead> structures;
};

sMmcifParallelRead readMmcifText(
    const std::string& text, unsigned threads, std::size_t blockBytes, const sReadingOptions& rules = {})
{
    sMmcifParallelRead read;
    cMmcifFile file;
    sComputeOptions options;
    options.threadCount = threads;
    read.parsed = file.parse(text, read.error, options, blockBytes);
    read.models = file.modelCount();
    const tRadiiTable radii = fixtures::bundledRadii();
    for (std::size_t model = 0; read.parsed && model < file.modelCount(); ++model) {
        // The reference is used only within this round, as the next emplace_back may move the
        // elements.
        sRead& structure = read.structures.emplace_back();
        sStructureReadError error;
        // The outcome is put in the form the PDB reads use, 0 or the line of the error, so that
        // expectSameStructure serves both formats.
        structure.result = file.loadModel(model, structure.structure, radii, structure.missing, error, rules, options)
            ? 0
            : error.line;
        structure.reason = error.message;
    }
    return read;
}

void expectSameRead(const sMmcifParallelRead& a, const sMmcifParallelRead& b)
{
    EXPECT_EQ(a.parsed, b.parsed);
    EXPECT_EQ(a.error.line, b.error.line);
    EXPECT_EQ(a.error.message, b.error.message);
    EXPECT_EQ(a.models, b.models);
    ASSERT_EQ(a.structures.size(), b.structures.size());
    for (std::size_t model = 0; model < a.structures.size(); ++model) {
        SCOPED_TRACE("model " + std::to_string(model));
        expectSameStructure(a.structures[model], b.structures[model]);
        // A failed ASSERT in expectSameStructure returns only from there. This one ends the
        // comparison when the residue counts differ, before the next model is looked at.
        ASSERT_EQ(a.structures[model].structure.residues.size(), b.structures[model].structure.residues.size());
    }
}

// The whole text in one block is the tokenizer's own sequential reading; blocks of a few lines
// or of a few kilobytes cut rows, text fields and comments at every place.
const std::pair<unsigned, std::size_t> mmcifReadings[] = { { 1, 4096 }, { 3, 4096 }, { 8, 1000 }, { 8, 150 } };

TEST(ParallelMmcifReading, SameStructureOnEveryThreadCount)
{
    sReadingOptions everything;
    everything.heteroAsAtoms = true;
    everything.keepHydrogens = true;
    everything.allAlternateLocations = true;
    std::vector<std::string> texts = { hardAtomSiteLoop(24000) };
    for (const char* entry : { "1lcd.cif.gz", "1a8o.cif.gz", "1as5.cif.gz" })
        texts.push_back(gunzippedFile(fixtures::entryPath(entry)));
    for (const std::string& text : texts) {
        for (const sReadingOptions& rules : { sReadingOptions {}, everything }) {
            // A block size above the length of the text puts everything into one block, which
            // gives the reference for the cut readings.
            const sMmcifParallelRead one = readMmcifText(text, 1, text.size() + 1, rules);
            ASSERT_TRUE(one.parsed) << one.error.line << ": " << one.error.message;
            ASSERT_FALSE(one.structures.empty());
            ASSERT_GT(one.structures[0].structure.atoms.size(), 100u);
            for (const auto& [threads, blockBytes] : mmcifReadings) {
                SCOPED_TRACE(std::to_string(threads) + " threads, blocks of " + std::to_string(blockBytes));
                expectSameRead(one, readMmcifText(text, threads, blockBytes, rules));
            }
        }
    }
}

TEST(ParallelMmcifReading, SameErrorsInLateBlocks)
{
    // Row and change belong together, because each change looks for text that its row must
    // contain. Row 13003 lies in chain CCC, as 13003 / 2000 = 6 and 6 % 4 = 2; in a row of another
    // chain the search would fail and replace would throw.
    const struct {
        const char* what;
        int row;
        std::function<void(std::string&)> change;
        const char* message;
        int rows = 24000;
    } cases[] = {
        { "a bad coordinate", 19001, [](std::string& row) { row.replace(row.find(".125"), 4, ".1x5"); },
            "is not a number" },
        // Past the first batches of rows whose numbers are read on the threads.
        { "a bad coordinate far into the second model", 90001,
            [](std::string& row) { row.replace(row.find(".125"), 4, ".1x5"); }, "is not a number", 100000 },
        { "a line feed in a chain id", 13003,
            [](std::string& row) { row.replace(row.find(" CCC "), 5, "\n;C\nC\n;\n"); }, "holds a control character" },
        { "an unterminated quote", 20002, [](std::string& row) { row.replace(row.find(" ALA "), 5, " 'ALA "); },
            "unterminated 'string'" },
        { "a row short of a value", 23999, [](std::string& row) { row.erase(row.rfind(' ')); }, "Wrong number" },
        { "an unterminated text field", 21500, [](std::string& row) { row += ";\nunended\n"; },
            "unterminated text field" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const std::string text = hardAtomSiteLoop(testCase.rows, [&](int row, std::string& rowText) {
            if (row == testCase.row)
                testCase.change(rowText);
        });
        const sMmcifParallelRead one = readMmcifText(text, 1, text.size() + 1);
        // Some of these errors end the parse, others appear only when a model is built. In the
        // second case the reasons of both models are joined, so the message is found whichever
        // model holds the bad row.
        const std::string& reason
            = one.parsed ? one.structures.at(0).reason + one.structures.at(1).reason : one.error.message;
        EXPECT_NE(reason.find(testCase.message), std::string::npos) << reason;
        for (const auto& [threads, blockBytes] : mmcifReadings) {
            SCOPED_TRACE(std::to_string(threads) + " threads, blocks of " + std::to_string(blockBytes));
            // The cut readings must agree with the reference on the line and the full wording of
            // the error, not just on the part searched for above.
            expectSameRead(one, readMmcifText(text, threads, blockBytes));
        }
    }
}

TEST(ParallelMmcifReading, StopsAndReportsTheShareRead)
{
    const std::string text = hardAtomSiteLoop(24000);
    for (unsigned threads : { 1u, 4u }) {
        SCOPED_TRACE(threads);
        sComputeOptions options;
        options.threadCount = threads;
        std::vector<double> shares;
        options.progressed = [&](double share) { shares.push_back(share); };
        cMmcifFile file;
        sStructureReadError error;
        ASSERT_TRUE(file.parse(text, error, options, 8192));
        ASSERT_GT(shares.size(), 10u);
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
        EXPECT_EQ(shares.back(), 1);

        // A stopped read keeps nothing and names no error.
        std::atomic<int> polls { 0 };
        // Three polls pass and the fourth stops the parse, so some blocks may have been read
        // before the stop.
        options.cancelRequested = [&] { return ++polls > 3; };
        cMmcifFile stopped;
        EXPECT_FALSE(stopped.parse(text, error, options, 8192));
        EXPECT_TRUE(error.message.empty());
        EXPECT_EQ(error.line, 0u);
        EXPECT_EQ(stopped.modelCount(), 0u);

        // Stopped while building the atoms of a file read whole.
        options.cancelRequested = [] { return true; };
        cPdbPeptide structure;
        std::set<std::string> missing;
        // The file was parsed before the cancel was set and still holds its models, so the false
        // returned here comes from stopping the build.
        EXPECT_FALSE(file.loadModel(0, structure, fixtures::bundledRadii(), missing, error, {}, options));
        EXPECT_TRUE(error.message.empty());
    }
}

} // namespace
