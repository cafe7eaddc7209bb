// SPDX-License-Identifier: GPL-3.0-or-later
// The batch tool over archives: a stop that leaves the entries it did not reach for the next
// run rather than calling them failed, the divided layout of every kind of archive name, shards
// that read a list of any length in bounded memory, and the check of a whole list.
#include "batch_tool.h"
#include "input_shard.h"
#include "list_check.h"

#include <QElapsedTimer>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <thread>

extern char** environ;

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
    while (readWholeFile(status).count('\n') < 2 && timer.elapsed() < 120000 && !tool.waitForFinished(5)) { }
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

// Every entry of the lists goes to exactly one shard, FILE arguments first and across lists, as
// the interleaving of the whole list says; a list split beforehand is its shard's whole part.
TEST_F(BatchArchive, ShardsKeepTheirOwnEntriesWhileReadingTheLists)
{
    writeTextFile(path(QStringLiteral("one.fls")), "a1\n\n a2 \r\na3\n");
    writeTextFile(path(QStringLiteral("two.fls")), "b1\nb2\nb3\nb4"); // no line end at the end
    const QStringList lists { path(QStringLiteral("one.fls")), path(QStringLiteral("two.fls")) };
    const QStringList whole { "f1", "f2", "a1", " a2 ", "a3", "b1", "b2", "b3", "b4" };
    QString error;
    QStringList together;
    for (unsigned index = 1; index <= 4; ++index) {
        QStringList files { "f1", "f2" };
        qsizetype count = 0;
        ASSERT_TRUE(gatherInputs(files, lists, sInputShard { index, 4 }, count, error)) << error.toStdString();
        EXPECT_EQ(count, whole.size());
        EXPECT_EQ(files, selectShard(whole, { index, 4 })) << index;
        together += files;
    }
    EXPECT_EQ(together.size(), whole.size());

    // Parts named as split(1) names them: shard 7 of 12 reads parts/07.fls.
    QDir().mkpath(path(QStringLiteral("parts")));
    writeTextFile(path(QStringLiteral("parts/07.fls")), "x1\nx2\n");
    writeTextFile(path(QStringLiteral("parts/08.fls")), "");
    const QString pattern = path(QStringLiteral("parts/{shard}.fls"));
    QStringList files;
    qsizetype count = 0;
    ASSERT_TRUE(gatherInputs(files, { pattern }, sInputShard { 7, 12 }, count, error)) << error.toStdString();
    EXPECT_EQ(files, QStringList({ "x1", "x2" }));
    // An empty part succeeds as a shard beyond the list's end does; a missing one is named.
    files.clear();
    ASSERT_TRUE(gatherInputs(files, { pattern }, sInputShard { 8, 12 }, count, error));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_GE(count, 1);
    EXPECT_FALSE(gatherInputs(files, { pattern }, sInputShard { 9, 12 }, count, error));
    EXPECT_TRUE(error.contains(path(QStringLiteral("parts/09.fls")))) << error.toStdString();
}

// Shared base names found across the whole list, whether the names' hashes fit in memory at
// once or are sorted in runs on the disk and merged.
TEST_F(BatchArchive, ListCheckFindsSharedBaseNamesInBoundedMemory)
{
    QByteArray list;
    for (int i = 0; i < 500; ++i)
        list += QStringLiteral("/archive/%1/pdb%2.ent.gz\n").arg(i % 97).arg(i, 4, 10, QLatin1Char('0')).toLatin1();
    list += "/elsewhere/pdb0042.ent.gz\n"; // entry 501 shares 43's name
    list += "other/0007.pdb\n"; // "0007" is not "pdb0007"
    writeTextFile(path(QStringLiteral("all.fls")), list);
    writeTextFile(path(QStringLiteral("more.fls")), "pdb0003.cif.gz\n\npdb0042.pdb\n");
    const QStringList lists { path(QStringLiteral("all.fls")), path(QStringLiteral("more.fls")) };
    for (const std::size_t chunk : { std::size_t { 1 } << 20, std::size_t { 7 }, std::size_t { 2 } }) {
        sListCheck check;
        QString error;
        ASSERT_TRUE(checkInputLists(lists, check, error, chunk, scratch.path())) << error.toStdString();
        EXPECT_EQ(check.entries, 504) << chunk;
        ASSERT_EQ(check.sharedCount, 3) << chunk;
        ASSERT_EQ(check.shared.size(), 3u);
        EXPECT_EQ(check.shared[0].first, 42);
        EXPECT_EQ(check.shared[0].second, 500);
        EXPECT_EQ(check.shared[0].secondPath, QStringLiteral("/elsewhere/pdb0042.ent.gz"));
        EXPECT_EQ(check.shared[1].first, 3);
        EXPECT_EQ(check.shared[1].second, 502);
        // The third entry named pdb0042 is reported against the first.
        EXPECT_EQ(check.shared[2].first, 42);
        EXPECT_EQ(check.shared[2].second, 503);
    }
    // The temporary runs are gone.
    EXPECT_EQ(QDir(scratch.path()).entryList({ QStringLiteral(".zelkon-list-check-*") }, QDir::Files | QDir::Hidden),
        QStringList());

    const sToolResult shared = runBatchTool({ "check-list", path(QStringLiteral("all.fls")) });
    EXPECT_EQ(shared.exitCode, 2);
    EXPECT_TRUE(shared.err.contains(QStringLiteral("1 of 502 entries share a base name"))) << shared.err.toStdString();
    EXPECT_TRUE(shared.err.contains(QStringLiteral("/archive/42/pdb0042.ent.gz and /elsewhere/pdb0042.ent.gz")))
        << shared.err.toStdString();
    writeTextFile(path(QStringLiteral("fine.fls")), list.left(list.indexOf("/elsewhere")));
    const sToolResult fine = runBatchTool({ "check-list", path(QStringLiteral("fine.fls")) });
    EXPECT_EQ(fine.exitCode, 0) << fine.err.toStdString();
    EXPECT_TRUE(fine.err.contains(QStringLiteral("500 entries, no two share a base name"))) << fine.err.toStdString();
    EXPECT_EQ(runBatchTool({ "check-list", path(QStringLiteral("missing.fls")) }).exitCode, 2);
}

// A shard of a list of twenty million lines, fed through a pipe, keeps only its own entries: its
// memory does not grow with the list.
TEST_F(BatchArchive, ShardOfAHugeListStaysSmall)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr long long lines = 2'000'000; // the sanitizer's own memory hides the tool's
#else
    constexpr long long lines = 20'000'000;
#endif
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const QByteArray output = QFile::encodeName(folder(QStringLiteral("out")));
    const QByteArray shardText = QByteArrayLiteral("3/") + QByteArray::number(lines / 4);
    std::vector<QByteArray> words { ZELKON_BATCH_TOOL, "structure", "--calc-asa", "--analyze-bound", "--write-table",
        "--output-dir", output, "--shard", shardText, "--jobs", "1", "--quiet", "--list", "-" };
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    // Entries that do not exist: the shard's four fail at once, so the run is the reading alone.
    QByteArray block;
    for (long long line = 0; line < lines;) {
        block.clear();
        for (int i = 0; i < 4096 && line < lines; ++i, ++line)
            block += "/no/such/entry/e" + QByteArray::number(line) + ".pdb\n";
        for (qsizetype written = 0; written < block.size();) {
            const ssize_t got = ::write(pipeEnds[1], block.constData() + written, block.size() - written);
            ASSERT_GT(got, 0) << std::strerror(errno);
            written += got;
        }
    }
    ::close(pipeEnds[1]);
    int status = 0;
    rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1); // its entries do not exist
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(usage.ru_maxrss, 50 * 1024) << "kB at most, for " << lines << " lines";
#endif
}

// --skip-existing clears what a killed run left of the results it writes again, and --dry-run
// tells which inputs have all their results without writing anything.
TEST_F(BatchArchive, SkipExistingRemovesStaleTemporaryFilesAndDryRunOnlyReports)
{
    const QString output = folder(QStringLiteral("out"));
    const QStringList run { "structure", "--calc-asa", "--analyze-bound", "--write-xml", "--write-table", "--z-slice",
        "0.5", "--output-dir", output, "--timestamp", stamp, "--skip-existing", testData("1ubq.pdb"),
        testData("1hpv.pdb") };
    ASSERT_EQ(runBatchTool(run).exitCode, 0);
    const QString prefix = output + QStringLiteral("/.1ubq_") + stamp;
    const QString stale = prefix + QStringLiteral("_bound.xml.tmp-Ab12Cd");
    const QString otherEntry = output + QStringLiteral("/.1ubqx_") + stamp + QStringLiteral("_bound.xml.tmp-Ab12Cd");
    const QString fresh = prefix + QStringLiteral("_bound.tbl.tmp-Zz99Yy");
    for (const QString& name : { stale, otherEntry })
        writeTextFile(name, "<cut");
    const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : { stale, otherEntry }) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::remove(output + QStringLiteral("/1ubq_") + stamp + QStringLiteral("_bound.xml")));
    ASSERT_TRUE(QFile::remove(output + QStringLiteral("/1hpv_") + stamp + QStringLiteral("_bound.tbl")));

    // The dry run writes nothing and says what the next run would do.
    const QString status = path(QStringLiteral("dry.tsv"));
    const sToolResult dry = runBatchTool(run + QStringList { "--dry-run", "--status-file", status });
    EXPECT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    const sStatusFile rows = readStatusFile(status);
    EXPECT_EQ(rows.byStatus.count("not started") ? rows.byStatus.at("not started").size() : 0, 2);
    EXPECT_EQ(rows.closing, "# 0 analysed, 0 failed, 0 skipped, 2 not started");
    EXPECT_TRUE(QFileInfo::exists(stale));
    EXPECT_EQ(filesIn(output).size(), 2u);
    // Nor a stamp file: it names no results.
    const QString unmade = folder(QStringLiteral("unmade")) + QStringLiteral("/later");
    const sToolResult unstamped = runBatchTool(
        { "structure", "--calc-asa", "--analyze-bound", "--write-xml", "--output-dir", unmade, "--timestamp-file",
            unmade + QStringLiteral("/stamp"), "--skip-existing", "--dry-run", testData("1ubq.pdb") });
    EXPECT_EQ(unstamped.exitCode, 0) << unstamped.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(unmade + QStringLiteral("/stamp")));

    // Another run's, written since this one began.
    writeTextFile(fresh, "<being written");
    {
        QFile file(fresh);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
    }
    const sToolResult again = runBatchTool(run);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(filesIn(output).size(), 4u);
    EXPECT_FALSE(QFileInfo::exists(stale));
    // Another entry's, and the other run's, stay.
    EXPECT_TRUE(QFileInfo::exists(otherEntry));
    EXPECT_TRUE(QFileInfo::exists(fresh));
    EXPECT_EQ(runBatchTool({ "structure", "--calc-asa", "--analyze-bound", "--write-xml", "--output-dir", output,
                               "--dry-run", testData("1ubq.pdb") })
                  .exitCode,
        2);
}

} // namespace
