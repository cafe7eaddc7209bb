// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile structure files, generated here and read as a run reads its inputs: each is read, or
// refused with one red line that says what is wrong with it and where.
#include "../support/gzip_text.h"
#include "structure_input.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

#include <string>

namespace {

// An ATOM record with the coordinates as the given 8-column texts.
std::string atomLine(int serial, const char* name, const std::string& x = "   1.000", const std::string& y = "   2.000",
    const std::string& z = "   3.000")
{
    // The record takes 79 bytes with its line feed while each text fits its field, so the buffer
    // has room to spare. A coordinate longer than 8 characters would push the later columns to the
    // right, because %8s pads a short text but does not cut a long one.
    char line[128];
    std::snprintf(line, sizeof line, "ATOM  %5d  %-3s ALA A   1    %8s%8s%8s  1.00  0.00           C\n", serial, name,
        x.c_str(), y.c_str(), z.c_str());
    return line;
}

// Reads without complaint on its own. Some cases put it after the hostile bytes, so that a lack of
// atoms cannot be the reason for their refusal.
const std::string pdbEntry = atomLine(1, "N") + atomLine(2, "CA") + atomLine(3, "C") + "END\n";

std::string mmcifEntry(const std::string& rows = "ATOM N ALA A 1 1 2 3\nATOM CA ALA A 1 2 2 3\n")
{
    return "loop_\n_atom_site.group_PDB\n_atom_site.auth_atom_id\n_atom_site.auth_comp_id\n"
           "_atom_site.auth_asym_id\n_atom_site.auth_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
           "_atom_site.Cartn_z\n"
        + rows;
}

// Text that deflate can barely shrink, so that a file of it stays under its decompression cap.
std::string noise(std::size_t lines)
{
    std::string text;
    // The fixed seed gives the same bytes on every run, so a test that damages the packed text
    // hits the same place each time.
    unsigned state = 2027;
    for (std::size_t line = 0; line < lines; ++line) {
        text += "REMARK 999 ";
        for (int column = 0; column < 60; ++column) {
            state = state * 1103515245u + 12345u;
            // The letter comes from the upper bits, because the low bits of this kind of generator
            // repeat in short cycles that deflate could exploit.
            text += static_cast<char>('A' + (state >> 16) % 26);
        }
        text += '\n';
    }
    return text;
}

// Lines of 80 bytes, short enough for the line cap.
std::string textLines(std::size_t count)
{
    std::string lines;
    // 14000 of these lines make 1120000 bytes: as one mmCIF value that is past 1 MiB, while no
    // single line comes near it.
    for (std::size_t i = 0; i < count; ++i)
        lines += std::string(79, 'x') + '\n';
    return lines;
}

TEST(HostileInputs, EachIsReadOrRefusedWithWhatItIs)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::string damaged = gzipped(noise(2000) + pdbEntry);
    // Nearly all of the archive is packed noise, so its middle lies in the compressed data and not
    // in the gzip header or trailer. XOR with a mask other than zero is certain to change both
    // bytes.
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[damaged.size() / 2 + 1] ^= 0x55;
    std::string bomb = pdbEntry;
    // 8 MiB of line feeds pack to roughly 8 KB. 64 times that is about half a MiB, so the 1 MiB
    // floor of the cap applies, and the text passes it long before the valid entry at its end.
    bomb.insert(0, std::string(8u << 20, '\n'));
    const struct {
        const char* name;
        // A std::string keeps its length, which the cases with null bytes in them need: a plain C
        // string would end at the first one.
        std::string bytes;
        const char* expected; // in the red line after the path; null: read
        // %1 stands for the path. A row that leaves this out expects no warning.
        const char* warning = nullptr;
    } cases[] = {
        { "empty.pdb", "", " is empty" },
        { "binary.pdb",
            std::string("\x7f"
                        "ELF\x02\x01\x01\0\0\0\0",
                12)
                + std::string(200, '\0'),
            " is neither a PDB nor an mmCIF file: it holds binary data" },
        { "prose.cif", "A note about an entry.\n",
            " is neither a PDB nor an mmCIF file: it starts with no CIF data_ block" },
        { "word.pdb", atomLine(1, "N") + atomLine(2, "CA", "  abc.de"),
            " at line 2: x coordinate `abc.de` is not a number" },
        { "blank.pdb", atomLine(1, "N") + atomLine(2, "CA", "   1.000", "        "),
            " at line 2: y coordinate is blank" },
        { "nan.pdb", atomLine(1, "N", "   1.000", "   2.000", "     nan"),
            " at line 1: z coordinate `nan` is not a number" },
        { "exponent.pdb", atomLine(1, "N", "   1e300"), " at line 1: x coordinate `1e300` is not a number" },
        { "long-atom.pdb",
            atomLine(1, "N") + atomLine(2, "CA").substr(0, 60) + std::string(2u << 20, ' ') + "\n" + pdbEntry,
            " at line 2: the line is longer than 1 MiB" },
        { "global.cif", "global_\n_cell.length_a 1\n" + pdbEntry, "mmCIF file %1 at line 1: global_" },
        { "long-token.cif", "data_X\n_struct.title\n;" + textLines(14000) + ";\n" + mmcifEntry(),
            "mmCIF file %1 at line 3: a value longer than 1 MiB" },
        { "line-feed-id.cif", "data_X\n" + mmcifEntry("ATOM N ALA\n;A\nB\n;\n1 1 2 3\n"),
            "mmCIF file %1 at line 12: _atom_site.auth_asym_id `A\\x0aB` holds a control character" },
        { "blocks.cif", "data_FIRST\n" + mmcifEntry() + "data_SECOND\n" + mmcifEntry(), nullptr,
            "mmCIF file %1 holds 2 data blocks; only the atoms of data_FIRST were read" },
        { "good.pdb.gz", gzipped(pdbEntry), nullptr },
        { "padded.pdb.gz", gzipped(pdbEntry) + std::string(512, '\0'), nullptr },
        { "trailing.pdb.gz", gzipped(pdbEntry) + "garbage", ": There are bytes after the end of the compressed data" },
        { "damaged.pdb.gz", damaged, ": The compressed data is damaged" },
        { "bomb.pdb.gz", gzipped(bomb), ": It decompresses to more than" },
        { "binary-bomb.pdb.gz", gzipped(std::string(8u << 20, '\0')), ": It decompresses to more than" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const QString path = folder.filePath(QString::fromLatin1(testCase.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testCase.bytes.data(), static_cast<qint64>(testCase.bytes.size()));
        // Closing flushes what QFile still buffers, so that the reader finds the complete file.
        file.close();
        const sStructureModels read = readInput(path, {}, [] {}, {});
        if (!testCase.expected) {
            EXPECT_FALSE(read.models.empty()) << read.error.toStdString();
            EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
        } else {
            EXPECT_TRUE(read.models.empty());
            QString expected = QString::fromLatin1(testCase.expected);
            expected = expected.contains("%1") ? expected.arg(path) : path + expected;
            EXPECT_TRUE(read.error.contains(expected)) << read.error.toStdString() << "\n" << expected.toStdString();
        }
        const QStringList warnings
            = testCase.warning ? QStringList { QString::fromLatin1(testCase.warning).arg(path) } : QStringList();
        // The whole list is compared, so a stray warning fails the case too, also for a file that
        // is refused.
        EXPECT_EQ(read.warnings, warnings);
    }
}

} // namespace
