// SPDX-License-Identifier: GPL-3.0-or-later
// Files that hold no structure at all, mixed into the input list of both runs: each must give
// exactly one red line naming it and no result files, count as failed, and leave the good file
// after it fully analysed.
#include "crunqor_linux.h"
#include "run_vex_linux.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zlib.h>

#include <functional>
#include <vector>

namespace {

// Builds eight unusable inputs and one good entry in a temporary folder and passes the same list
// to cRunQOR and to cRunVEX. The constructor of sUnusableInputs does all the writing, and the
// object owns the folder, so it has to live until the results have been checked. Each test
// connects its collector before run() and hands the messages to expectOneRedLineEach(), which also
// inspects the output folder; the structure test then compares the exact wording of six of the red
// lines.
QByteArray testEntry(const char* name)
{
    QFile file(QString::fromLatin1(ZELKON_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves only this function: the caller continues, but the test is marked as
// failed. The file is closed on return, so it can be read at once.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The entry compressed, then cut off where the first half of its lines ends, as an interrupted
// download can leave it: what does decompress is a shorter but well-formed PDB text.
void writeCutGzip(const QString& path, const QByteArray& entry)
{
    const QString fullPath = path + ".full";
    gzFile file = gzopen(fullPath.toStdString().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Finds the first line end at or after the middle. If the entry has 1000 bytes and that
    // newline is at 512, half is 513 and the cut falls between two lines.
    const qsizetype half = entry.indexOf('\n', entry.size() / 2) + 1;
    gzwrite(file, entry.constData(), static_cast<unsigned>(half));
    // The flush forces everything compressed so far into the file. Without it zlib would still
    // hold back data, and the size taken next would not mark the end of the first half.
    gzflush(file, Z_FULL_FLUSH);
    const qint64 cut = QFileInfo(fullPath).size();
    gzwrite(file, entry.constData() + half, static_cast<unsigned>(entry.size() - half));
    gzclose(file);
    QFile full(fullPath);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    // Keeping only the first bytes drops the second half and also the checksum and length that
    // gzclose() put at the end.
    writeBytes(path, full.readAll().left(cut));
}

struct sUnusableInputs {
    QTemporaryDir folder;
    QStringList bad;
    QString good;
    QString output;

    sUnusableInputs()
    {
        const QByteArray protease = testEntry("1hpv.pdb");
        QByteArray hetatmOnly;
        // The HEADER line stays so that the file is still recognised as PDB and is refused for its
        // lack of ATOM records.
        for (const QByteArray& line : protease.split('\n'))
            if (line.startsWith("HETATM") || line.startsWith("HEADER"))
                hetatmOnly += line + '\n';
        QByteArray binary(3000, '\0');
        // Gives the same bytes on every run: 7, 138, 18 and so on. As 131 and 251 have no common
        // factor, all values from 0 to 250 occur, including the zero byte.
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<char>((i * 131 + 7) % 251);

        writeBytes(folder.filePath("empty.pdb"), QByteArray());
        writeBytes(folder.filePath("hetatm.pdb"), hetatmOnly + "END\n");
        writeBytes(folder.filePath("binary.pdb"), binary);
        writeCutGzip(folder.filePath("cut.pdb.gz"), protease);
        // A folder with the name of a PDB file: the path exists but holds nothing to read.
        QDir(folder.path()).mkpath("folder.pdb");
        // mmCIF whatever the name says; its second atom's quoted name is never closed (line 7).
        writeBytes(folder.filePath("broken.pdb"),
            "# atoms\ndata_BROKEN\nloop_\n_atom_site.auth_atom_id\n_atom_site.Cartn_x\nCA 1.0\n'CB 2.0\n");
        writeBytes(folder.filePath("notes.cif"), "Structures to look at:\n1abc, 2xyz\n");
        // The second line is a comment of a little over 3 MiB, well beyond the limit of 1 MiB that
        // the expected message names.
        writeBytes(folder.filePath("long.cif"), "data_LONG\n# " + QByteArray(3 << 20, 'x') + "\n");
        bad = QStringList { folder.filePath("long.cif"), folder.filePath("empty.pdb"), folder.filePath("hetatm.pdb"),
            folder.filePath("binary.pdb"), folder.filePath("cut.pdb.gz"), folder.filePath("folder.pdb"),
            folder.filePath("broken.pdb"), folder.filePath("notes.cif") };
        good = folder.filePath("good.pdb");
        writeBytes(good, testEntry("1ubq.pdb"));
        output = folder.filePath("out");
        QDir().mkpath(output);
    }

    // The good file comes last, so its results prove that the run got past all the others.
    QStringList all() const { return bad + QStringList { good }; }
};

void expectOneRedLineEach(const std::vector<cStatusMessage>& messages, const sUnusableInputs& inputs)
{
    for (const QString& path : inputs.all()) {
        int red = 0;
        // A message may name the path at its end or in the middle, followed by a space or a colon.
        // Requiring one of these keeps a longer path that merely begins the same from matching.
        for (const cStatusMessage& message : messages)
            if (message.colour == Qt::red
                && (message.text.endsWith(path) || message.text.contains(path + ' ')
                    || message.text.contains(path + ':')))
                ++red;
        EXPECT_EQ(red, path == inputs.good ? 0 : 1) << path.toStdString();
    }
    const QStringList written = QDir(inputs.output).entryList(QDir::Files);
    for (const QString& name : written)
        EXPECT_TRUE(name.startsWith("good_")) << name.toStdString();
    // Needed because the loop above would also pass with no files at all.
    EXPECT_FALSE(written.isEmpty());
}

TEST(UnusableInputs, StructureRunReportsEachAndGoesOn)
{
    sUnusableInputs inputs;
    QStringList files = inputs.all();
    QString output = inputs.output;
    // Nearly all atoms of the good entry lack a radius here, which must not produce a red line
    // naming it.
    tRadiiTable radii { { "ALA_CA", 1.87 } };
    cRunQOR run;
    std::vector<cStatusMessage> messages;
    QObject::connect(&run, &cRunQOR::sendStatusMessage, [&](cStatusMessage& message) { messages.push_back(message); });
    run.setFilesfForAnalysis(files);
    run.setOutputDirectoryName(output);
    run.setOutputTypes(true, false);
    run.setAnalysisTypes(true, false);
    run.setASAAttributes(true, 1.4, 1.0, true);
    run.setRadii(radii);
    run.setTimeStamp("202612180000");
    run.run();

    expectOneRedLineEach(messages, inputs);
    EXPECT_EQ(run.failedFileCount(), inputs.bad.size());
    // What each red line says: only a PDB file without ATOM records is told it has none.
    const struct {
        const char* file;
        QString text;
    } reasons[] = {
        { "hetatm.pdb", "There are no ATOM records in PDB file %1" },
        { "empty.pdb", "File %1 is empty" },
        { "binary.pdb", "File %1 is neither a PDB nor an mmCIF file: it holds binary data" },
        { "notes.cif",
            "File %1 is neither a PDB nor an mmCIF file: it starts with no CIF data_ block and its first 64 KiB hold "
            "no PDB record" },
        { "broken.pdb", "There was an error in mmCIF file %1 at line 7: unterminated 'string'" },
        { "long.cif", "There was an error in mmCIF file %1 at line 2: the line is longer than 1 MiB" },
    };
    for (const auto& reason : reasons) {
        const QString expected = reason.text.arg(inputs.folder.filePath(reason.file));
        bool sent = false;
        // Any one message may match, so the results are combined; colour and full text must both
        // agree.
        for (const cStatusMessage& message : messages)
            sent |= message.colour == Qt::red && message.text == expected;
        EXPECT_TRUE(sent) << expected.toStdString();
    }
}

TEST(UnusableInputs, InteractionRunReportsEachAndGoesOn)
{
    sUnusableInputs inputs;
    QStringList files = inputs.all();
    QString output = inputs.output;
    tRadiiTable radii { { "ALA_CA", 1.87 } };
    tContactMap noTable;
    cRunVEX run;
    std::vector<cStatusMessage> messages;
    QObject::connect(&run, &cRunVEX::sendStatusMessage, [&](cStatusMessage& message) { messages.push_back(message); });
    run.setFilesForAnalysis(files);
    run.setOutputDirectoryName(output);
    run.setOutputTypes(true, false);
    run.setOutputFileTypes(true, true, true);
    run.setRadii(radii);
    // The criterion is a distance, and the contact map handed over next is empty.
    run.setInteractionCriterion(IC_MAXIMUM_DISTANCE, 4.5);
    run.setContactMap(noTable);
    run.setTimeStamp("202612180000");
    run.run();

    expectOneRedLineEach(messages, inputs);
    EXPECT_EQ(run.failedFileCount(), inputs.bad.size());
}

} // namespace
