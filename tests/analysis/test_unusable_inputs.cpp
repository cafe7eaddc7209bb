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

QByteArray testEntry(const char* name)
{
    QFile file(QString::fromLatin1(ZELKON_TEST_DATA_DIR "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    const qsizetype half = entry.indexOf('\n', entry.size() / 2) + 1;
    gzwrite(file, entry.constData(), static_cast<unsigned>(half));
    gzflush(file, Z_FULL_FLUSH);
    const qint64 cut = QFileInfo(fullPath).size();
    gzwrite(file, entry.constData() + half, static_cast<unsigned>(entry.size() - half));
    gzclose(file);
    QFile full(fullPath);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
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
        for (const QByteArray& line : protease.split('\n'))
            if (line.startsWith("HETATM") || line.startsWith("HEADER"))
                hetatmOnly += line + '\n';
        QByteArray binary(3000, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = static_cast<char>((i * 131 + 7) % 251);

        writeBytes(folder.filePath("empty.pdb"), QByteArray());
        writeBytes(folder.filePath("hetatm.pdb"), hetatmOnly + "END\n");
        writeBytes(folder.filePath("binary.pdb"), binary);
        writeCutGzip(folder.filePath("cut.pdb.gz"), protease);
        QDir(folder.path()).mkpath("folder.pdb");
        bad = QStringList { folder.filePath("empty.pdb"), folder.filePath("hetatm.pdb"), folder.filePath("binary.pdb"),
            folder.filePath("cut.pdb.gz"), folder.filePath("folder.pdb") };
        good = folder.filePath("good.pdb");
        writeBytes(good, testEntry("1ubq.pdb"));
        output = folder.filePath("out");
        QDir().mkpath(output);
    }

    QStringList all() const { return bad + QStringList { good }; }
};

void expectOneRedLineEach(const std::vector<cStatusMessage>& messages, const sUnusableInputs& inputs)
{
    for (const QString& path : inputs.all()) {
        int red = 0;
        for (const cStatusMessage& message : messages)
            if (message.colour == QColor(Qt::red)
                && (message.text.endsWith(path) || message.text.contains(path + ' ')
                    || message.text.contains(path + ':')))
                ++red;
        EXPECT_EQ(red, path == inputs.good ? 0 : 1) << path.toStdString();
    }
    const QStringList written = QDir(inputs.output).entryList(QDir::Files);
    for (const QString& name : written)
        EXPECT_TRUE(name.startsWith("good_")) << name.toStdString();
    EXPECT_FALSE(written.isEmpty());
}

TEST(UnusableInputs, StructureRunReportsEachAndGoesOn)
{
    sUnusableInputs inputs;
    QStringList files = inputs.all();
    QString output = inputs.output;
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
    bool noAtomsReported = false;
    for (const cStatusMessage& message : messages)
        noAtomsReported
            |= message.text == "There are no ATOM records in PDB file " + inputs.folder.filePath("hetatm.pdb");
    EXPECT_TRUE(noAtomsReported);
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
    run.setInteractionCriterion(IC_MAXIMUM_DISTANCE, 4.5);
    run.setContactMap(noTable);
    run.setTimeStamp("202612180000");
    run.run();

    expectOneRedLineEach(messages, inputs);
    EXPECT_EQ(run.failedFileCount(), inputs.bad.size());
}

} // namespace
