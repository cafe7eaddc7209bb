// SPDX-License-Identifier: GPL-3.0-or-later
// The reader on input no PDB writer would produce, and on structures far larger than a usual
// entry: every read ends with a structure or a line number, and every window stays valid.
#include "pdb_fixture.h"

#include "pdb_peptide.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

using pdbfixture::atomLine;
using pdbfixture::headerLine;
using pdbfixture::readText;
using pdbfixture::windowProblem;

namespace {

// Feeds the PDB reader broken and oversized text, then checks where it stopped, how many atoms it
// kept and whether the structure's internal pointers hold. The helpers build the input: repeatable
// random bytes, text with characters swapped, and a line count that takes a last line without line
// feed as a line. That count bounds the stop line the reader may report, whatever the table of
// cases expects. Both tests finish by copying the structure and checking the copy as well, since
// its pointers must lead into its own arrays.
unsigned lineCount(const std::string& text)
{
    unsigned lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines + (!text.empty() && text.back() != '\n');
}

// The standard fixes the output of mt19937 for a given seed, so the bytes, and with them the
// expected counts, are the same on every run.
std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xff);
    return bytes;
}

// The search resumes behind the inserted text. Turning "\n" into "\r\n" would otherwise find the
// line feed just written and never end. The text searched for must not be empty.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

const std::string residueOne = atomLine(1, "N", "ALA", 'A', "1") + atomLine(2, "CA", "ALA", 'A', "1", 1.5, 0, 0);
const std::string megabyte(1 << 20, 'X');

struct sBadInput {
    const char* name;
    std::string text;
    // 0 when the input is read to its end, otherwise the number of the rejected line, counted from
    // 1.
    unsigned stoppedAt;
    // Atoms held afterwards, including those read before a stop.
    std::size_t atoms;
};

TEST(PdbReaderBadInput, EveryInputGivesAStructureOrALine)
{
    std::string nulInName = atomLine(3, "CB", "ALA", 'A', "1");
    // Index 13 is column 14, inside the atom name (columns 13 to 16). A name may hold any byte, so
    // the atom is kept.
    nulInName[13] = '\0';
    std::string nulInCoordinate = atomLine(3, "CB", "ALA", 'A', "1");
    // Index 35 is column 36, inside x (columns 31 to 38), where a NUL makes the number unreadable
    // and stops the reader.
    nulInCoordinate[35] = '\0';
    std::string highBytes = atomLine(3, "CB", "ALA", 'A', "1");
    highBytes[17] = '\xff'; // residue name
    highBytes[21] = '\xe9'; // chain identifier
    const std::string lastAtom = atomLine(3, "CB", "ALA", 'A', "1");

    const sBadInput cases[] = {
        { "binary data", randomBytes(1 << 18, 1), 0, 0 },
        { "binary data after atoms", residueOne + randomBytes(1 << 16, 2), 0, 2 },
        { "only NUL bytes", std::string(4096, '\0'), 0, 0 },
        { "NUL in an atom name", residueOne + nulInName, 0, 3 },
        { "NUL in a coordinate", residueOne + nulInCoordinate, 3, 2 },
        { "bytes above 127 in names and chain", residueOne + highBytes, 0, 3 },
        { "megabyte line of letters", residueOne + megabyte + "\n" + lastAtom, 0, 3 },
        { "megabyte tail on an atom line", residueOne + lastAtom.substr(0, 80) + megabyte + "\n", 0, 3 },
        { "megabyte HEADER", headerLine("1MEG").substr(0, 66) + megabyte + "\n" + residueOne, 0, 2 },
        { "megabyte line without line feed", residueOne + megabyte, 0, 2 },
        { "megabyte of blanks", residueOne + std::string(1 << 20, ' ') + "\n" + lastAtom, 0, 3 },
        { "lines of blanks only", std::string(1000, '\n') + "     \n      \n\t\t\t\t\t\t\n", 0, 0 },
        { "CR-LF line ends", replaceAll(headerLine("1CRL") + residueOne + "TER\nEND\n", "\n", "\r\n"), 0, 2 },
        { "carriage returns only, one long line", replaceAll(headerLine("1MAC") + residueOne, "\n", "\r"), 0, 0 },
        { "last line without line feed", residueOne + lastAtom.substr(0, 54), 0, 3 },
        { "last line cut short", residueOne + lastAtom.substr(0, 53), 3, 2 },
        { "only ATOM, no columns", "ATOM\nATOMS\nATOM  \n", 3, 0 },
        { "tabs for blanks", residueOne + replaceAll(lastAtom, " ", "\t"), 0, 3 }, // trimming takes tabs too
        { "END without line feed", residueOne + "END", 0, 2 },
    };
    for (const sBadInput& c : cases) {
        cPdbPeptide peptide;
        const auto result = readText(peptide, c.text);
        EXPECT_EQ(result.stoppedAt, c.stoppedAt) << c.name;
        EXPECT_LE(result.stoppedAt, lineCount(c.text)) << c.name;
        EXPECT_EQ(peptide.atoms.size(), c.atoms) << c.name;
        // The flag is true only for a finished read; a stopped one may leave atoms without a
        // residue.
        EXPECT_EQ(windowProblem(peptide, result.stoppedAt == 0), "") << c.name;
        const cPdbPeptide copy(peptide);
        EXPECT_EQ(windowProblem(copy, result.stoppedAt == 0), "") << c.name;
    }
}

// Far beyond the room a reader might set aside in advance: 320 000 atoms in 80 000 residues and
// 80 chains. Every window and back-pointer must point into the final arrays.
TEST(PdbReaderSize, LargeStructureKeepsEveryWindowValid)
{
    constexpr int chainCount = 80;
    constexpr int residuesPerChain = 1000;
    const char* const atomNames[] = { " N  ", " CA ", " C  ", " O  " };
    const char chainIds[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string text;
    // A line takes 79 characters with its line feed, so 81 per atom also covers the TER and END
    // lines.
    text.reserve(std::size_t(chainCount) * residuesPerChain * 4 * 81);
    int serial = 0;
    char line[96];
    for (int c = 0; c < chainCount; ++c) {
        // The 36 identifiers repeat from the 37th chain on, but neighbours always differ: 9 is
        // followed by A.
        const char chainId = chainIds[c % 36];
        for (int r = 1; r <= residuesPerChain; ++r) {
            for (const char* name : atomNames) {
                ++serial;
                // The values must fit their columns. The serial wraps, so atom 100000 is written
                // as 0, and the lowest z, 1000 * -0.75, fills all eight characters as -750.000.
                // Coordinates are multiples of 0.25, so three decimals lose nothing.
                std::snprintf(line, sizeof line, "ATOM  %5d %s GLY %c%4d    %8.3f%8.3f%8.3f  1.00  0.00           C\n",
                    serial % 100000, name, chainId, r, (serial % 1000) * 0.5, c * 1.25, r * -0.75);
                text += line;
            }
        }
        text += "TER\n";
    }
    text += "END\n";

    cPdbPeptide peptide;
    const auto result = readText(peptide, text, { { "GLY_CA", 1.87 } });
    ASSERT_EQ(result.stoppedAt, 0u);
    ASSERT_EQ(peptide.atoms.size(), 320000u);
    ASSERT_EQ(peptide.residues.size(), 80000u);
    ASSERT_EQ(peptide.chains.size(), std::size_t(chainCount));
    EXPECT_EQ(windowProblem(peptide), "");
    for (const cProteinChain& chain : peptide.chains) {
        EXPECT_EQ(chain.residueCount, unsigned(residuesPerChain));
        EXPECT_EQ(chain.atomCount, unsigned(residuesPerChain * 4));
    }
    const cResidueAtom& last = peptide.atoms.back();
    EXPECT_EQ(last.residue, &peptide.residues.back());
    EXPECT_EQ(last.residue->residueId, "1000");
    EXPECT_DOUBLE_EQ(last.y, 79 * 1.25);
    EXPECT_DOUBLE_EQ(last.z, -750);
    EXPECT_DOUBLE_EQ(peptide.atoms[1].radius, 1.87);
    EXPECT_DOUBLE_EQ(peptide.minPoint.z, -750);
    // x peaks where serial % 1000 is 999: 999 * 0.5 = 499.5.
    EXPECT_DOUBLE_EQ(peptide.maxPoint.x, 499.5);

    const cPdbPeptide copy(peptide);
    EXPECT_EQ(windowProblem(copy), "");
    // Equal contents would not be enough here: the address must lie in the copy's own residue
    // array.
    EXPECT_EQ(copy.atoms.back().residue, &copy.residues.back());
}

} // namespace
