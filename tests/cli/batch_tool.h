// SPDX-License-Identifier: GPL-3.0-or-later
// Running the built batch tool from a test, as a user runs it from a shell.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <zlib.h>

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
