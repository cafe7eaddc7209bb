// SPDX-License-Identifier: GPL-3.0-or-later
// Running the built batch tool from a test, as a user runs it from a shell.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <zlib.h>

#include <map>

struct sToolResult {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

inline sToolResult runBatchTool(const QStringList& arguments, const QString& workingDirectory = QString())
{
    QProcess tool;
    if (!workingDirectory.isEmpty())
        tool.setWorkingDirectory(workingDirectory);
    tool.start(QStringLiteral(ZELKON_BATCH_TOOL), arguments);
    sToolResult result;
    if (!tool.waitForFinished(300000)) {
        tool.kill();
        tool.waitForFinished();
        result.crashed = true;
    }
    result.crashed = result.crashed || tool.exitStatus() != QProcess::NormalExit;
    result.exitCode = tool.exitCode();
    result.out = QString::fromLocal8Bit(tool.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(tool.readAllStandardError());
    return result;
}

inline void writeTextFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline QString testData(const char* name)
{
    return QStringLiteral(ZELKON_TEST_DATA_DIR "/") + QString::fromLatin1(name);
}

inline QString bundledData(const char* name)
{
    return QStringLiteral(ZELKON_SOURCE_DIR "/data/") + QString::fromLatin1(name);
}

// The file names of a directory, sorted.
inline QStringList filesIn(const QString& directory) { return QDir(directory).entryList(QDir::Files, QDir::Name); }

// A gzip-compressed copy, as the archive distributes its entries.
inline void gzipCopy(const QString& source, const QString& target)
{
    const QByteArray bytes = readWholeFile(source);
    gzFile file = gzopen(target.toLocal8Bit().constData(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(gzwrite(file, bytes.constData(), static_cast<unsigned>(bytes.size())), bytes.size());
    gzclose(file);
}

// Every file below a folder, by its path relative to it, with its bytes.
inline std::map<QString, QByteArray> fileTree(const QString& root)
{
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        files[QDir(root).relativeFilePath(file)] = readWholeFile(file);
    }
    return files;
}

// The modification time of every file below a folder, by its path relative to it.
inline std::map<QString, QDateTime> modificationTimes(const QString& root)
{
    std::map<QString, QDateTime> times;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        times[QDir(root).relativeFilePath(file)] = QFileInfo(file).lastModified();
    }
    return times;
}

// Every file of the expected folder is in the actual one with the same bytes, and no other; a
// file that differs is reported with its first differing line.
inline void expectSameFiles(const QString& expectedFolder, const QString& actualFolder)
{
    const QStringList expected = filesIn(expectedFolder);
    ASSERT_FALSE(expected.isEmpty()) << expectedFolder.toStdString();
    EXPECT_EQ(filesIn(actualFolder), expected) << actualFolder.toStdString();
    for (const QString& name : expected) {
        const QByteArray want = readWholeFile(expectedFolder + QLatin1Char('/') + name);
        const QByteArray got = readWholeFile(actualFolder + QLatin1Char('/') + name);
        if (want == got)
            continue;
        const QList<QByteArray> wantLines = want.split('\n');
        const QList<QByteArray> gotLines = got.split('\n');
        qsizetype line = 0;
        while (line < wantLines.size() && line < gotLines.size() && wantLines[line] == gotLines[line])
            ++line;
        ADD_FAILURE() << (actualFolder + QLatin1Char('/') + name).toStdString() << " differs first in line " << line + 1
                      << ":\n  expected: " << wantLines.value(line).toStdString()
                      << "\n  actual:   " << gotLines.value(line).toStdString();
    }
}

// A scratch folder for each test, and the bundled data found where this process finds it: the
// result files print the parameter files' paths, so the test and the tool must resolve them
// alike.
class BatchToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("ZELKON_DATA_DIR", QByteArrayLiteral(ZELKON_SOURCE_DIR "/data"));
        ASSERT_TRUE(scratch.isValid());
    }

    // A folder of that name in the scratch folder, made when missing.
    QString folder(const QString& name) const
    {
        const QString path = scratch.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QTemporaryDir scratch;
};
