// SPDX-License-Identifier: GPL-3.0-or-later
// The batch tool over archives: a stop that leaves the entries it did not reach for the next
// run rather than calling them failed, the divided layout of every kind of archive name, shards
// that read a list of any length in bounded memory, and the check of a whole list.
#include "batch_tool.h"

#include <QElapsedTimer>
#include <QThread>

#include <signal.h>

#include <map>

namespace {

const QString stamp = QStringLiteral("202612181200");

class BatchArchive : public BatchToolTest {
protected:
    QString path(const QString& name) const { return scratch.filePath(name); }

    // Links to one entry under names of their own, in a list file.
    QStringList linkedInputs(const char* entry, int count, const QString& listName)
    {
        const QString inputs = folder(QStringLiteral("inputs"));
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString link = inputs + QStringLiteral("/e%1.pdb").arg(i, 3, 10, QLatin1Char('0'));
            QFile::link(testData(entry), link);
            files << link;
        }
        writeTextFile(path(listName), (files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
        return files;
    }
};

// The rows of a status file by status word, and its closing line.
struct sStatusFile {
    std::map<QByteArray, QStringList> byStatus;
    QByteArray closing;
};

sStatusFile readStatusFile(const QString& file)
{
    sStatusFile status;
    const QList<QByteArray> lines = readWholeFile(file).split('\n');
    for (const QByteArray& line : lines.mid(1)) {
        if (line.startsWith("# "))
            status.closing = line;
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 5)
            status.byStatus[fields[1]] << QString::fromLocal8Bit(fields[0]);
    }
    return status;
}

// SIGTERM (scancel, a time limit) part-way: what was analysed is ok, every other entry is "not
// started", none is in the failed list, and both closing lines count them apart.
TEST_F(BatchArchive, StoppedRunLeavesUnreachedEntriesNotStartedNotFailed)
{
    const QStringList inputs = linkedInputs("1tii.pdb", 40, QStringLiteral("all.fls"));
    const QString status = path(QStringLiteral("status.tsv"));
    const QString failed = path(QStringLiteral("failed.fls"));
    QProcess tool;
    tool.start(QStringLiteral(ZELKON_BATCH_TOOL),
        { "structure", "--calc-asa", "--calc-dpx", "--analyze-bound", "--analyze-unbound", "--write-xml",
            "--output-dir", folder(QStringLiteral("out")), "--timestamp", stamp, "--jobs", "1", "--list",
            path(QStringLiteral("all.fls")), "--status-file", status, "--failed-list", failed });
    ASSERT_TRUE(tool.waitForStarted());
    // Once the first entry has its row, the run is between or inside entries.
    QElapsedTimer timer;
    timer.start();
    while (readWholeFile(status).count('\n') < 2 && timer.elapsed() < 120000 && tool.state() == QProcess::Running)
        QThread::msleep(5);
    ASSERT_EQ(tool.state(), QProcess::Running) << "the run ended before it could be stopped";
    ::kill(static_cast<pid_t>(tool.processId()), SIGTERM);
    ASSERT_TRUE(tool.waitForFinished(120000));
    EXPECT_EQ(tool.exitCode(), 143);
    const QByteArray errors = tool.readAllStandardError();

    const sStatusFile rows = readStatusFile(status);
    EXPECT_EQ(rows.byStatus.count("failed"), 0u) << errors.toStdString();
    const qsizetype analysed = rows.byStatus.count("ok") ? rows.byStatus.at("ok").size() : 0;
    const qsizetype notStarted = rows.byStatus.count("not started") ? rows.byStatus.at("not started").size() : 0;
    EXPECT_GE(analysed, 1);
    EXPECT_GE(notStarted, 1);
    EXPECT_EQ(analysed + notStarted, inputs.size());
    const QByteArray counts
        = QStringLiteral("%1 analysed, 0 failed, 0 skipped, %2 not started").arg(analysed).arg(notStarted).toLatin1();
    EXPECT_EQ(rows.closing, "# " + counts);
    EXPECT_TRUE(errors.endsWith(counts + "\nAnalysis stopped by user\n")) << errors.toStdString();
    EXPECT_EQ(readWholeFile(failed), QByteArray());
}

} // namespace
