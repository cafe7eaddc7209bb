// SPDX-License-Identifier: GPL-3.0-or-later
// Result files that survive kills, signals, full disks, links and concurrent runs, and inputs
// that cannot hang or flood the tool: pipes, gzip bombs, lists from pipes, names that are not
// UTF-8. Every check runs the built tool as a user would.
#include "batch_tool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <vector>

extern char** environ;

namespace {

const QString stamp = QStringLiteral("202612181200");

// The tool started directly with arguments as bytes (names that are not UTF-8 stay as they
// are), its standard error in a file; waited for with wait4, whose usage is that of this child
// alone.
struct sSpawned {
    pid_t pid = -1;
    QString errorPath;

    int wait(rusage* usage = nullptr)
    {
        int status = 0;
        rusage own {};
        while (::wait4(pid, &status, 0, usage ? usage : &own) < 0 && errno == EINTR) { }
        return status;
    }
    QByteArray errorText() const { return readWholeFile(errorPath); }
};

sSpawned spawnTool(const std::vector<QByteArray>& arguments, const QString& errorPath, const char* inputPath = nullptr)
{
    std::vector<QByteArray> words { QByteArrayLiteral(ZELKON_BATCH_TOOL) };
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, STDERR_FILENO, QFile::encodeName(errorPath).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputPath ? inputPath : "/dev/null", O_RDONLY, 0);
    sSpawned spawned;
    spawned.errorPath = errorPath;
    EXPECT_EQ(posix_spawn(&spawned.pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return spawned;
}

std::vector<QByteArray> bytesOf(const QStringList& arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments)
        bytes.push_back(QFile::encodeName(argument));
    return bytes;
}

// Every name in a folder, hidden ones included.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Any temporary file, or only those of result files (the tool's check of the output folder
// makes one of its own before the run).
bool hasTemporaryFile(const QString& folder, bool resultsOnly = false)
{
    for (const QString& name : namesIn(folder))
        if (name.startsWith(QLatin1Char('.')) && name.contains(QLatin1String(".tmp-"))
            && (!resultsOnly || name.contains(QLatin1Char('_') + stamp + QLatin1Char('_'))))
            return true;
    return false;
}

// Waits until a temporary result file shows that a result is being written.
bool waitForWriting(const QString& folder, pid_t pid)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 120000) {
        if (hasTemporaryFile(folder, true))
            return true;
        if (::waitpid(pid, nullptr, WNOHANG) != 0)
            return false;
        QThread::usleep(200);
    }
    return false;
}

// The final-named XML documents of a folder that xmllint refuses.
QStringList unparsableDocuments(const QString& folder)
{
    QStringList bad;
    for (const QString& name : QDir(folder).entryList({ QStringLiteral("*.xml") }, QDir::Files)) {
        QProcess lint;
        lint.start(QStringLiteral("xmllint"), { QStringLiteral("--noout"), folder + QLatin1Char('/') + name });
        lint.waitForFinished(60000);
        if (lint.exitStatus() != QProcess::NormalExit || lint.exitCode() != 0)
            bad << name;
    }
    return bad;
}

class BatchDurability : public BatchToolTest {
protected:
    // Links to one large entry under names of their own.
    QStringList largeInputs(int count)
    {
        const QString inputs = folder(QStringLiteral("large"));
        QStringList files;
        for (int i = 0; i < count; ++i) {
            const QString link = inputs + QStringLiteral("/t%1.pdb").arg(i, 2, 10, QLatin1Char('0'));
            QFile::link(testData("1tii.pdb"), link);
            files << link;
        }
        return files;
    }

    static QStringList structureOptions(const QString& output)
    {
        return { "structure", "--calc-asa", "--write-asa", "--analyze-bound", "--analyze-unbound", "--write-xml",
            "--write-table", "--output-dir", output, "--timestamp", stamp };
    }

    // A structure run over `inputs` into `output` with `jobs` threads, given each signal in turn
    // once a result file is being written, then waited for. `writing` is false when it ended
    // before it wrote.
    struct sSignalledRun {
        bool writing = false;
        int status = 0;
        QByteArray errorText;
    };
    sSignalledRun signalWhileWriting(
        const QString& output, const QStringList& inputs, const char* jobs, std::initializer_list<int> signalNumbers)
    {
        sSpawned tool = spawnTool(
            bytesOf(structureOptions(output) + QStringList { "--jobs", jobs } + inputs), scratch.filePath("err"));
        sSignalledRun run;
        run.writing = waitForWriting(output, tool.pid);
        for (const int signalNumber : signalNumbers)
            ::kill(tool.pid, signalNumber);
        run.status = tool.wait();
        run.errorText = tool.errorText();
        return run;
    }

    static void requireXmllint()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
            GTEST_SKIP() << "xmllint is needed (Debian package libxml2-utils, installed by setup.sh --test)";
    }
};

// Killed outright while a result is being written: no final name holds a cut document.
TEST_F(BatchDurability, KillDuringWritingLeavesNoIncompleteFinalFile)
{
    requireXmllint();
    const QString output = folder(QStringLiteral("out"));
    const sSignalledRun run = signalWhileWriting(output, largeInputs(40), "4", { SIGKILL });
    ASSERT_TRUE(run.writing) << run.errorText.toStdString();
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGKILL);
    EXPECT_EQ(unparsableDocuments(output), QStringList());
}

// Killed outright while later inputs are done: the status file holds whole rows in the order
// of the list, up to the first input still computing, the failed list the failed ones among
// them; the same command with --skip-existing completes both.
TEST_F(BatchDurability, KillLeavesStatusRowsInListOrderAndAResumeCompletesThem)
{
    const QString output = folder(QStringLiteral("out"));
    QStringList inputs = largeInputs(24);
    const QString broken = folder(QStringLiteral("broken"));
    for (int i : { 1, 4, 9 }) {
        const QString path = broken + QStringLiteral("/bad%1.pdb").arg(i);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("ATOM      1  N   ALA A   1      abc.de   2.000   3.000\n");
        inputs.insert(i, path);
    }
    const QString status = scratch.filePath(QStringLiteral("status.tsv"));
    const QString failed = scratch.filePath(QStringLiteral("failed.fls"));
    const QStringList options
        = structureOptions(output) + QStringList { "--jobs", "3", "--status-file", status, "--failed-list", failed };
    sSpawned tool = spawnTool(bytesOf(options + inputs), scratch.filePath("err"));
    // Killed once a few rows are out and most inputs are not.
    QElapsedTimer timer;
    timer.start();
    while (
        readWholeFile(status).count('\n') < 6 && timer.elapsed() < 120000 && ::waitpid(tool.pid, nullptr, WNOHANG) == 0)
        QThread::usleep(500);
    ::kill(tool.pid, SIGKILL);
    const int killed = tool.wait();
    ASSERT_TRUE(WIFSIGNALED(killed)) << tool.errorText().toStdString();

    const QList<QByteArray> lines = readWholeFile(status).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), "path\tstatus\treason\tatoms\tseconds");
    // Every row is whole (the file ends with a line feed), no closing line was written.
    EXPECT_TRUE(lines.last().isEmpty());
    const QList<QByteArray> rows = lines.mid(1, lines.size() - 2);
    ASSERT_GE(rows.size(), 5);
    ASSERT_LT(rows.size(), inputs.size());
    QByteArray failedRows;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QList<QByteArray> fields = rows[i].split('\t');
        ASSERT_EQ(fields.size(), 5) << rows[i].toStdString();
        EXPECT_EQ(QFile::decodeName(fields[0]), inputs[i]);
        if (fields[1] == "failed") {
            failedRows += fields[0] + '\n';
            continue;
        }
        EXPECT_EQ(fields[1], "ok");
        const QString base = QFileInfo(inputs[i]).completeBaseName();
        EXPECT_EQ(QDir(output).entryList({ base + "_" + stamp + "_*" }, QDir::Files).size(), 4) << base.toStdString();
    }
    EXPECT_EQ(readWholeFile(failed), failedRows);

    // The same command, skipping what is done: every input has its row, the closing line too.
    const sToolResult resumed = runBatchTool(options + QStringList { "--skip-existing" } + inputs);
    EXPECT_EQ(resumed.exitCode, 1) << resumed.err.toStdString();
    const QList<QByteArray> resumedLines = readWholeFile(status).split('\n');
    ASSERT_EQ(resumedLines.size(), inputs.size() + 3);
    int skipped = 0;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QList<QByteArray> fields = resumedLines[i + 1].split('\t');
        ASSERT_EQ(fields.size(), 5);
        EXPECT_EQ(QFile::decodeName(fields[0]), inputs[i]);
        EXPECT_NE(fields[1], "notStarted");
        skipped += fields[1] == "skipped";
    }
    EXPECT_GE(skipped, rows.size() - 3);
    const QByteArray closing = resumedLines[inputs.size() + 1];
    EXPECT_TRUE(closing.startsWith("# ") && closing.contains(" analysed, 3 failed, ")) << closing.toStdString();
    EXPECT_EQ(readWholeFile(failed),
        broken.toUtf8() + "/bad1.pdb\n" + broken.toUtf8() + "/bad4.pdb\n" + broken.toUtf8() + "/bad9.pdb\n");
}

struct sStopCase {
    const char* name;
    int signalNumber;
    int exitCode;
};

class BatchStop : public BatchDurability, public testing::WithParamInterface<sStopCase> { };

// A signal while results are written: the run stops, says so, and leaves only whole files, each
// equal to the same file of an undisturbed run.
TEST_P(BatchStop, SignalStopsTheRunAndLeavesOnlyWholeFiles)
{
    requireXmllint();
    const QStringList inputs = largeInputs(40);
    const QString reference = folder(QStringLiteral("reference"));
    const sToolResult single = runBatchTool(structureOptions(reference) + QStringList { inputs.first() });
    ASSERT_EQ(single.exitCode, 0) << single.err.toStdString();

    const QString output = folder(QStringLiteral("out"));
    const sSignalledRun run = signalWhileWriting(output, inputs, "2", { GetParam().signalNumber });
    ASSERT_TRUE(run.writing) << run.errorText.toStdString();
    ASSERT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
    EXPECT_EQ(WEXITSTATUS(run.status), GetParam().exitCode);
    EXPECT_TRUE(run.errorText.endsWith("Analysis stopped by user\n")) << run.errorText.toStdString();
    EXPECT_FALSE(hasTemporaryFile(output)) << namesIn(output).join(' ').toStdString();
    const QStringList written = namesIn(output);
    EXPECT_LT(written.size(), 4 * inputs.size());
    for (const QString& name : written) {
        const QString suffix = name.section(QLatin1Char('_'), 1);
        EXPECT_EQ(readWholeFile(output + QLatin1Char('/') + name),
            readWholeFile(reference + QStringLiteral("/t00_") + suffix))
            << name.toStdString();
    }
}

const sStopCase stopCases[] = {
    { "sigint", SIGINT, 130 },
    { "sigterm", SIGTERM, 143 },
};

INSTANTIATE_TEST_SUITE_P(Signals, BatchStop, testing::ValuesIn(stopCases),
    [](const testing::TestParamInfo<sStopCase>& info) { return std::string(info.param.name); });

// A second signal ends the tool at once, and still no final name is half-written.
TEST_F(BatchDurability, SecondSignalEndsAtOnceWithoutTemporaryFiles)
{
    requireXmllint();
    const QString output = folder(QStringLiteral("out"));
    const sSignalledRun run = signalWhileWriting(output, largeInputs(40), "4", { SIGTERM, SIGTERM });
    ASSERT_TRUE(run.writing) << run.errorText.toStdString();
    // Either the second signal came while the tool was stopping, or the stop had ended it first.
    EXPECT_TRUE((WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGTERM)
        || (WIFEXITED(run.status) && WEXITSTATUS(run.status) == 143))
        << run.status;
    EXPECT_FALSE(hasTemporaryFile(output)) << namesIn(output).join(' ').toStdString();
    EXPECT_EQ(unparsableDocuments(output), QStringList());
}

// Links in the output folder named like results: the results replace the links, and neither the
// link's target nor a dangling link's missing target is touched.
TEST_F(BatchDurability, LinksAtResultNamesAreReplacedNotFollowed)
{
    const QString output = folder(QStringLiteral("out"));
    const QString outside = folder(QStringLiteral("outside"));
    const QString precious = outside + QStringLiteral("/precious.tbl");
    const QString never = outside + QStringLiteral("/never.xml");
    writeTextFile(precious, "keep me\n");
    const QString table = output + QStringLiteral("/1ubq_") + stamp + QStringLiteral("_bound.tbl");
    const QString document = output + QStringLiteral("/1ubq_") + stamp + QStringLiteral("_bound.xml");
    ASSERT_TRUE(QFile::link(precious, table));
    ASSERT_TRUE(QFile::link(never, document));

    const sToolResult result = runBatchTool({ "structure", "--calc-asa", "--z-slice", "1.0", "--analyze-bound",
        "--write-table", "--write-xml", "--output-dir", output, "--timestamp", stamp, testData("1ubq.pdb") });
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(readWholeFile(precious), QByteArray("keep me\n"));
    EXPECT_FALSE(QFileInfo::exists(never));
    for (const QString& path : { table, document }) {
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
        EXPECT_GT(QFileInfo(path).size(), 1000) << path.toStdString();
    }
}

// Two inputs of one base name would share their result names: refused before any work.
TEST_F(BatchDurability, InputsSharingABaseNameAreRefusedBeforeAnyWork)
{
    const QString first = folder(QStringLiteral("a")) + QStringLiteral("/x.pdb");
    const QString second = folder(QStringLiteral("b")) + QStringLiteral("/x.ent.gz");
    ASSERT_TRUE(QFile::copy(testData("1ubq.pdb"), first));
    ASSERT_TRUE(QFile::copy(testData("1hpv.pdb"), second));
    const QString output = folder(QStringLiteral("out"));
    const sToolResult result = runBatchTool({ "structure", "--calc-asa", "--analyze-bound", "--write-table",
        "--output-dir", output, "--jobs", "2", first, second });
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(first) && result.err.contains(second)) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Analysing"))) << result.err.toStdString();
    EXPECT_TRUE(namesIn(output).isEmpty());
}

// Two processes writing the same names into one folder (two shards given overlapping lists):
// every file is one run's whole file, never a mixture.
TEST_F(BatchDurability, ConcurrentRunsOnTheSameNamesLeaveWholeFiles)
{
    const QString first = folder(QStringLiteral("a")) + QStringLiteral("/x.pdb");
    const QString second = folder(QStringLiteral("b")) + QStringLiteral("/x.pdb");
    ASSERT_TRUE(QFile::copy(testData("1tii.pdb"), first));
    ASSERT_TRUE(QFile::copy(testData("1hpv.pdb"), second));
    auto options = [&](const QString& output, const QString& input) {
        return QStringList { "interaction", "--contact-criterion", "1", "--write-contacts", "--write-binding-state",
            "--write-xml", "--write-table", "--output-dir", output, "--timestamp", stamp, input };
    };
    const QString alone[] = { folder(QStringLiteral("alone-a")), folder(QStringLiteral("alone-b")) };
    ASSERT_EQ(runBatchTool(options(alone[0], first)).exitCode, 0);
    ASSERT_EQ(runBatchTool(options(alone[1], second)).exitCode, 0);
    const QStringList names = namesIn(alone[0]);
    ASSERT_EQ(names.size(), 4);
    ASSERT_EQ(namesIn(alone[1]), names);

    const QString shared = folder(QStringLiteral("shared"));
    for (int round = 0; round < 3; ++round) {
        sSpawned one = spawnTool(bytesOf(options(shared, first)), scratch.filePath("err1"));
        sSpawned two = spawnTool(bytesOf(options(shared, second)), scratch.filePath("err2"));
        const int statusOne = one.wait();
        const int statusTwo = two.wait();
        EXPECT_TRUE(WIFEXITED(statusOne) && WEXITSTATUS(statusOne) == 0) << one.errorText().toStdString();
        EXPECT_TRUE(WIFEXITED(statusTwo) && WEXITSTATUS(statusTwo) == 0) << two.errorText().toStdString();
        EXPECT_EQ(namesIn(shared), names);
        for (const QString& name : names) {
            const QByteArray got = readWholeFile(shared + QLatin1Char('/') + name);
            EXPECT_TRUE(got == readWholeFile(alone[0] + QLatin1Char('/') + name)
                || got == readWholeFile(alone[1] + QLatin1Char('/') + name))
                << name.toStdString() << " in round " << round;
        }
    }
}

// A small file system of its own, mounted for one test; tests that need one skip without root.
class cSmallFileSystem {
public:
    cSmallFileSystem(const QString& mountPoint, const char* options)
        : mountPoint(mountPoint)
    {
        QDir().mkpath(mountPoint);
        mounted = ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, options) == 0;
        if (!mounted)
            failure = std::strerror(errno);
    }
    ~cSmallFileSystem()
    {
        if (mounted)
            ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
    }
    bool mounted = false;
    std::string failure;

private:
    QString mountPoint;
};

// A rerun with the same stamp on a full disk fails with the system's reason and keeps the
// earlier complete result.
TEST_F(BatchDurability, FullDiskKeepsTheEarlierResult)
{
    const QString output = scratch.filePath(QStringLiteral("small"));
    cSmallFileSystem disk(output, "size=256k");
    if (!disk.mounted)
        GTEST_SKIP() << "cannot mount a small tmpfs here (" << disk.failure << "); needs root";
    const QStringList options = { "structure", "--calc-asa", "--z-slice", "1.0", "--analyze-bound", "--write-table",
        "--output-dir", output, "--timestamp", stamp, testData("1ubq.pdb") };
    ASSERT_EQ(runBatchTool(options).exitCode, 0);
    const QString table = output + QStringLiteral("/1ubq_") + stamp + QStringLiteral("_bound.tbl");
    const QByteArray earlier = readWholeFile(table);
    ASSERT_GT(earlier.size(), 1000);
    {
        // Fill what is left.
        std::ofstream filler(QFile::encodeName(output + QStringLiteral("/filler")).toStdString());
        filler << std::string(1 << 20, 'x');
    }

    const sToolResult rerun = runBatchTool(options);
    EXPECT_EQ(rerun.exitCode, 1);
    EXPECT_TRUE(rerun.err.contains(
        QStringLiteral("Could not create result file ") + table + QStringLiteral(": No space left on device")))
        << rerun.err.toStdString();
    EXPECT_FALSE(rerun.err.contains(QStringLiteral(" analyzed"))) << rerun.err.toStdString();
    EXPECT_EQ(readWholeFile(table), earlier);
    EXPECT_FALSE(hasTemporaryFile(output));
}

// An output folder that cannot be written is refused before anything is computed.
TEST_F(BatchDurability, UnwritableOutputFolderIsRefusedBeforeAnyWork)
{
    const QString output = scratch.filePath(QStringLiteral("readonly"));
    cSmallFileSystem disk(output, "size=64k,ro");
    if (!disk.mounted)
        GTEST_SKIP() << "cannot mount a read-only tmpfs here (" << disk.failure << "); needs root";
    const sToolResult result = runBatchTool({ "structure", "--calc-asa", "--analyze-bound", "--write-table",
        "--output-dir", output, testData("1ubq.pdb") });
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains(
        QStringLiteral("Could not write to output directory ") + output + QStringLiteral(": Read-only file system")))
        << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Analysing"))) << result.err.toStdString();
}

// A pipe and a device among the inputs are refused at once with their reason, a line without
// an end with its number; the other files are analysed.
TEST_F(BatchDurability, PipeInputIsRefusedAtOnce)
{
    const QString pipe = scratch.filePath(QStringLiteral("pipe.pdb"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString endless = scratch.filePath(QStringLiteral("endless.pdb"));
    writeTextFile(endless, "REMARK   1 ONE LINE, THEN ONE WITHOUT AN END\n" + QByteArray(3 << 20, 'x'));
    const QString output = folder(QStringLiteral("out"));
    QElapsedTimer timer;
    timer.start();
    const sToolResult result
        = runBatchTool({ "structure", "--calc-asa", "--z-slice", "1.0", "--analyze-bound", "--write-table",
            "--output-dir", output, "--timestamp", stamp, pipe, "/dev/zero", endless, testData("1ubq.pdb") });
    EXPECT_LT(timer.elapsed(), 30000);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(
        result.err.contains(QStringLiteral("Could not open file ") + pipe + QStringLiteral(": Not a regular file")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Could not open file /dev/zero: Not a regular file")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("There was an error in PDB file ") + endless
        + QStringLiteral(" at line 2: the line is longer than 1 MiB")))
        << result.err.toStdString();
    EXPECT_EQ(namesIn(output), QStringList { QStringLiteral("1ubq_") + stamp + QStringLiteral("_bound.tbl") });
}

// 1 MiB of REMARK lines, compressed: a member of about a kilobyte.
QByteArray remarkMember()
{
    QByteArray text;
    const QByteArray line = QByteArray("REMARK 999 ").leftJustified(80, 'x') + '\n';
    while (text.size() < (1 << 20))
        text += line;
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray compressed(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(text.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(text.data());
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    compressed.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return compressed;
}

// A few megabytes that expand to 1.5 GB: refused past the cap, in bounded memory, and the next
// file is analysed.
TEST_F(BatchDurability, GzipBombIsRefusedWithinTheCap)
{
    const QString bomb = scratch.filePath(QStringLiteral("bomb.pdb.gz"));
    {
        QFile file(bomb);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray member = remarkMember();
        for (int i = 0; i < 1500; ++i)
            file.write(member);
    }
    const QString output = folder(QStringLiteral("out"));
    sSpawned tool
        = spawnTool(bytesOf({ "structure", "--calc-asa", "--z-slice", "1.0", "--analyze-bound", "--write-table",
                        "--output-dir", output, "--timestamp", stamp, bomb, testData("1ubq.pdb") }),
            scratch.filePath("err"));
    rusage usage {};
    const int status = tool.wait(&usage);
    const QString err = QString::fromLocal8Bit(tool.errorText());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << err.toStdString();
    EXPECT_TRUE(
        err.contains(QStringLiteral("Could not open file ") + bomb + QStringLiteral(": It decompresses to more than")))
        << err.toStdString();
    EXPECT_EQ(namesIn(output), QStringList { QStringLiteral("1ubq_") + stamp + QStringLiteral("_bound.tbl") });
    // ru_maxrss is in kilobytes.
    EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "peak resident memory " << usage.ru_maxrss << " kB";
}

// Lists from a process substitution and from standard input are read to their end.
TEST_F(BatchDurability, ListsFromPipesAreReadToTheEnd)
{
    const QString inputs = folder(QStringLiteral("in"));
    for (const char* name : { "a", "b", "c" })
        ASSERT_TRUE(QFile::copy(testData("1ubq.pdb"), inputs + QLatin1Char('/') + QLatin1String(name) + ".pdb"));
    const QString output = folder(QStringLiteral("out"));
    const QString stdinList = scratch.filePath(QStringLiteral("stdin.fls"));
    writeTextFile(stdinList, (inputs + QStringLiteral("/c.pdb\n")).toUtf8());

    QProcess shell;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOOL"), QStringLiteral(ZELKON_BATCH_TOOL));
    environment.insert(QStringLiteral("IN"), inputs);
    environment.insert(QStringLiteral("OUT"), output);
    shell.setProcessEnvironment(environment);
    shell.setStandardInputFile(stdinList);
    shell.start(QStringLiteral("/bin/bash"),
        { QStringLiteral("-c"),
            QStringLiteral("\"$TOOL\" structure --calc-asa --z-slice 1.0 --analyze-bound --write-table "
                           "--output-dir \"$OUT\" --timestamp %1 --list <(printf '%s\\n' \"$IN/a.pdb\" \"$IN/b.pdb\") "
                           "--list -")
                .arg(stamp) });
    ASSERT_TRUE(shell.waitForFinished(120000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    QStringList expected;
    for (const char* name : { "a", "b", "c" })
        expected << QLatin1String(name) + QLatin1Char('_') + stamp + QStringLiteral("_bound.tbl");
    EXPECT_EQ(namesIn(output), expected);
}

// A file whose name is Latin-1, not UTF-8, opens from the command line and from a list made by
// ls; its results carry the same bytes, and the terminal sees the byte escaped.
TEST_F(BatchDurability, LatinOneNamedFileOpens)
{
    const QByteArray inputs = QFile::encodeName(folder(QStringLiteral("in")));
    const QByteArray name = inputs + "/caf\xE9.pdb";
    const QByteArray other = inputs + "/na\xEFve.pdb";
    for (const QByteArray& path : { name, other }) {
        std::ofstream copy(path.toStdString(), std::ios::binary);
        const QByteArray entry = readWholeFile(testData("1ubq.pdb"));
        copy.write(entry.constData(), entry.size());
    }
    const QString listPath = scratch.filePath(QStringLiteral("list.fls"));
    writeTextFile(listPath, other + '\n');
    const QString output = folder(QStringLiteral("out"));
    sSpawned tool = spawnTool({ "structure", "--calc-asa", "--z-slice", "1.0", "--analyze-bound", "--write-table",
                                  "--write-csv", "--output-dir", QFile::encodeName(output), "--timestamp",
                                  stamp.toLatin1(), name, "--list", QFile::encodeName(listPath) },
        scratch.filePath("err"));
    const int status = tool.wait();
    const QByteArray err = tool.errorText();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err.toStdString();
    for (const QByteArray& base : { QByteArray("caf\xE9"), QByteArray("na\xEFve") }) {
        const QByteArray result = QFile::encodeName(output) + '/' + base + '_' + stamp.toLatin1() + "_bound.tbl";
        struct stat status { };
        EXPECT_EQ(::stat(result.constData(), &status), 0) << result.toStdString();
    }
    EXPECT_TRUE(err.contains("Structure of peptide from " + inputs + "/caf\\xE9.pdb analyzed")) << err.toStdString();
    // The CSV, a UTF-8 text, names the file in the same escape as the terminal.
    std::ifstream csvFile((QFile::encodeName(output) + "/caf\xE9_" + stamp.toLatin1() + "_bound.csv").toStdString());
    const QByteArray csv = QByteArray::fromStdString(
        std::string(std::istreambuf_iterator<char>(csvFile), std::istreambuf_iterator<char>()));
    EXPECT_TRUE(csv.contains("\n" + inputs + "/caf\\xE9.pdb,")) << csv.left(300).toStdString();
}

} // namespace
