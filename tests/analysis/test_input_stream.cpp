// SPDX-License-Identifier: GPL-3.0-or-later
// Structure inputs: only regular files open (a pipe without a writer must not block), and
// compressed files stream through a cap on their decompressed size.
#include "../support/gzip_text.h"
#include "input_stream.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <zlib.h>

#include <sstream>

namespace {

// The ASSERT needs a function that returns void, and on failure it leaves only this helper, not
// the test that called it. The file is complete on return, because the destructor of QFile flushes
// and closes it.
void writeBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Keeps two kinds of error apart: reason is filled by the attempt to open the file, failure by the
// reading of a file that did open.
struct sReadOutcome {
    bool opened = false;
    std::string reason;
    std::string text;
    std::string failure;
};

sReadOutcome readThrough(const QString& path)
{
    sReadOutcome outcome;
    std::unique_ptr<cInputStream> input = openStructureInput(QFile::encodeName(path).toStdString(), outcome.reason);
    outcome.opened = input != nullptr;
    if (input) {
        std::ostringstream text;
        // Drains the input in one go. When there is nothing to read, this sets the fail bit of
        // text, which does no harm here as only its string is used afterwards.
        text << input->rdbuf();
        outcome.text = text.str();
        // Asked for after the draining, since damage to compressed data shows only once the
        // reading gets to it.
        outcome.failure = input->failure();
    }
    return outcome;
}

// Each test gets a fixture object and so a folder of its own, which is removed with its files when
// the object is destroyed. If SetUp fails, the test body does not run.
class InputStream : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }
    QString path(const char* name) const { return scratch.filePath(QString::fromLatin1(name)); }
    QTemporaryDir scratch;
};

TEST_F(InputStream, OnlyRegularFilesOpen)
{
    // Opening a pipe for reading normally blocks until some process opens it for writing, and none
    // does here.
    ASSERT_EQ(::mkfifo(path("pipe.pdb").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(scratch.path()).mkdir(QStringLiteral("folder.pdb")));
    struct sCase {
        QString path;
        std::string reason;
    };
    // /dev/zero opens without trouble but never ends, so it has to be refused by its file type and
    // not by what it holds. The last two reasons are the system's own texts for EISDIR and ENOENT.
    const sCase cases[] = {
        { path("pipe.pdb"), "Not a regular file" },
        { QStringLiteral("/dev/zero"), "Not a regular file" },
        { path("folder.pdb"), "Is a directory" },
        { path("missing.pdb"), "No such file or directory" },
    };
    QElapsedTimer timer;
    timer.start();
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.path.toStdString());
        const sReadOutcome outcome = readThrough(row.path);
        EXPECT_FALSE(outcome.opened);
        EXPECT_EQ(outcome.reason, row.reason);
    }
    // A pipe without a writer answers at once instead of waiting for one.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST_F(InputStream, DecompressesMembersAsTheyAreRead)
{
    const std::string first = "HEADER    first member\n";
    const std::string second = "REMARK second member\n";
    // gzip allows several members one after the other in a file, and their texts count as one. A
    // reader that stopped at the first end marker would lose the second line.
    writeBytes(path("two.pdb.gz"), gzipped(first) + gzipped(second));
    writeBytes(path("plain.pdb"), first);
    const sReadOutcome plain = readThrough(path("plain.pdb"));
    EXPECT_EQ(plain.text, first);
    EXPECT_EQ(plain.failure, "");
    const sReadOutcome two = readThrough(path("two.pdb.gz"));
    EXPECT_EQ(two.text, first + second);
    EXPECT_EQ(two.failure, "");
}

TEST_F(InputStream, DamagedOrCutArchivesFail)
{
    // 100000 bytes stay below the 1 MiB floor of the size cap, so the failures below cannot come
    // from the cap.
    const std::string member = gzipped(std::string(100000, 'A'));
    writeBytes(path("cut.pdb.gz"), member.substr(0, member.size() / 2));
    std::string damaged = member;
    damaged[damaged.size() / 2] ^= 0x55;
    damaged[damaged.size() / 2 + 1] ^= 0x55;
    writeBytes(path("damaged.pdb.gz"), damaged);
    EXPECT_EQ(readThrough(path("cut.pdb.gz")).failure, "The compressed data ends before its end marker");
    // Any failure will do here, since changed bytes may show up as an invalid code or only in the
    // checksum at the end.
    EXPECT_NE(readThrough(path("damaged.pdb.gz")).failure, "");
    // A download that never started is told apart from one cut short.
    writeBytes(path("empty.pdb.gz"), "");
    EXPECT_EQ(readThrough(path("empty.pdb.gz")).failure, "The compressed file is empty");
}

TEST_F(InputStream, ArchivesExpandingPastTheCapAreRefused)
{
    // The three sizes cover the three ranges of the cap: the floor of 1 MiB, 64 times the
    // compressed size, and the ceiling of 4 GiB, which 64 times 1 TiB would far exceed.
    EXPECT_EQ(decompressedSizeCap(0), 1u << 20);
    EXPECT_EQ(decompressedSizeCap(1000000), 64000000u);
    EXPECT_EQ(decompressedSizeCap(std::uint64_t(1) << 40), std::uint64_t(4) << 30);

    // 64 members of 1 MiB of blank lines: about 70 KB on the disk, 64 MiB unpacked, cap 4.5 MB.
    std::string blankLines;
    while (blankLines.size() < (1u << 20))
        blankLines += std::string(80, ' ') + '\n';
    const std::string member = gzipped(blankLines);
    std::string bomb;
    // One member unpacks to just over 1 MiB, well below the cap for the whole file. Only the sum
    // over the members passes it, so a count that started again with each member would miss this
    // file.
    for (int i = 0; i < 64; ++i)
        bomb += member;
    writeBytes(path("bomb.pdb.gz"), bomb);
    const sReadOutcome outcome = readThrough(path("bomb.pdb.gz"));
    EXPECT_NE(outcome.failure.find("decompresses to more than"), std::string::npos) << outcome.failure;
    // Text from before the stop may have been handed out, but no more of it than the cap allows.
    EXPECT_LE(outcome.text.size(), decompressedSizeCap(bomb.size()));
}

// A line without an end must not grow without bound: reading stops at it and names it.
TEST_F(InputStream, LinesPastTheCapStopTheReadingAndAreNamed)
{
    // A thousand lines of letters that compress little, so that the compressed file's cap
    // lies beyond the long line.
    std::string firstLines;
    // The 101000 bytes of letters pack to roughly 60 KB, which puts the cap near 4 MB, above the
    // 1.25 MB or so that the file unpacks to. With text that packs well, the 1 MiB floor would end
    // the reading first.
    unsigned state = 12345;
    for (int line = 0; line < 1000; ++line) {
        for (int column = 0; column < 100; ++column) {
            state = state * 1103515245u + 12345u;
            firstLines += static_cast<char>('A' + (state >> 16) % 26);
        }
        firstLines += '\n';
    }
    const std::string endless(cSourceBuffer::maxLineBytes + 100000, 'x');
    // The plain file ends inside its long line, while the compressed one goes on with a line feed
    // and END, so the line is caught whether or not its end ever comes.
    writeBytes(path("long.pdb"), firstLines + endless);
    writeBytes(path("long.pdb.gz"), gzipped(firstLines + endless + "\nEND\n"));
    writeBytes(path("at-cap.pdb"), std::string(cSourceBuffer::maxLineBytes, 'x') + "\nEND\n");
    for (const char* name : { "long.pdb", "long.pdb.gz" }) {
        SCOPED_TRACE(name);
        std::string reason;
        std::unique_ptr<cInputStream> input = openStructureInput(path(name).toStdString(), reason);
        ASSERT_TRUE(input);
        std::ostringstream text;
        text << input->rdbuf();
        // Lines are counted from 1: the 1000 lines of letters come first, so the long one is 1001.
        EXPECT_EQ(input->overlongLine(), 1001u);
        EXPECT_EQ(input->failure(), "Line 1001 is longer than 1 MiB");
        EXPECT_LE(text.str().size(), firstLines.size() + cSourceBuffer::maxLineBytes);
    }
    const sReadOutcome atCap = readThrough(path("at-cap.pdb"));
    EXPECT_EQ(atCap.failure, "");
    // A line of exactly the maximum length passes, as its line feed does not count towards it. The
    // 5 extra bytes are that line feed, END and the last line feed.
    EXPECT_EQ(atCap.text.size(), cSourceBuffer::maxLineBytes + 5);
}

} // namespace
