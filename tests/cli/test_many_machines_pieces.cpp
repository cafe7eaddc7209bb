// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces behind the batch tool's options for many machines: shards, the CPUs a process may
// use, the divided layout, the shared time stamp file and the status report.
#include "cpu_allowance.h"
#include "input_shard.h"
#include "output_layout.h"
#include "status_report.h"
#include "time_stamp_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sched.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace {

// Calls the functions directly, without starting the batch tool, on short texts and on folder
// trees built in a temporary directory in place of the system's cgroup files. Tables pair an input
// with its expected result; 0 CPUs stands for no limit, and an empty optional or string for a
// refusal. The tests share two file helpers but no data. One of them narrows the CPU set of the
// running thread and has to restore it before later tests run, and another calls the time stamp
// function from 16 threads at once.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened looks like an empty one. The callers compare with text that is
    // not empty, so a missing file still fails them.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nothing because ASSERT_TRUE needs a void function. A failure is recorded but ends only
// this helper; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the missing parent folders, which lets a test name a deep path at once. The path
    // must contain a slash: without one, left(-1) yields the whole name and a folder would take
    // the file's place.
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    // WriteOnly drops earlier content, so one path can be reused with shorter text. The file
    // closes when the helper returns, and the bytes are there for the code under test.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

TEST(InputShard, ParsesOnlyKOfN)
{
    struct sCase {
        const char* text;
        bool valid;
        unsigned index;
        unsigned count;
    };
    // The zeros in rejected rows are fillers that are not compared. The rows with a blank or a
    // sign ask for more than QString::toUInt(), which skips leading white space. "1/0" fails
    // because no K fits between 1 and 0.
    const sCase cases[] = {
        { "1/1", true, 1, 1 },
        { "3/20", true, 3, 20 },
        { "20/20", true, 20, 20 },
        { "0/20", false, 0, 0 }, // counted from 1, as split -n K/N counts
        { "21/20", false, 0, 0 },
        { "1/0", false, 0, 0 },
        { "2", false, 0, 0 },
        { "1/2/3", false, 0, 0 },
        { " 1/2", false, 0, 0 },
        { "+1/2", false, 0, 0 },
        { "-1/2", false, 0, 0 },
        { "a/b", false, 0, 0 },
        { "/", false, 0, 0 },
    };
    for (const sCase& c : cases) {
        const std::optional<sInputShard> shard = parseInputShard(QString::fromLatin1(c.text));
        // Fatal, so that a row with the wrong verdict stops here and is not read further.
        ASSERT_EQ(shard.has_value(), c.valid) << c.text;
        if (shard) {
            EXPECT_EQ(shard->index, c.index) << c.text;
            EXPECT_EQ(shard->count, c.count) << c.text;
        }
    }
}

TEST(InputShard, PartsAreInterleavedAndTogetherTheWholeList)
{
    QStringList files;
    for (int i = 0; i < 10; ++i)
        files << QStringLiteral("e%1").arg(i);
    // Entry i, counted from 0, belongs to part i % N + 1. For part 2 of 3 that gives the positions
    // 1, 4 and 7.
    EXPECT_EQ(selectShard(files, { 2, 3 }), QStringList({ "e1", "e4", "e7" }));
    QStringList together;
    for (unsigned index = 1; index <= 3; ++index)
        together += selectShard(files, { index, 3 });
    // The parts arrive as e0 e3 e6 e9, e1 e4 e7, e2 e5 e8, and sorting restores the list.
    // Comparing whole lists finds a lost entry as well as a doubled one. Keep to ten names: "e10"
    // would sort before "e2".
    std::sort(together.begin(), together.end());
    EXPECT_EQ(together, files);
    // More parts than entries: the last parts are empty.
    EXPECT_EQ(selectShard(files.mid(0, 2), { 3, 5 }), QStringList());
    EXPECT_EQ(selectShard(QStringList(), { 1, 1 }), QStringList());
}

TEST(CpuAllowance, CpuMaxText)
{
    struct sCase {
        const char* text;
        unsigned cpus;
    };
    // Each text is a quota and a period, and their quotient is rounded up: 150000 / 100000 = 1.5
    // gives 2, and 0.5 gives 1, so a small quota does not turn into 0, which means no limit.
    // Malformed text, a negative quota and a zero period also give 0.
    const sCase cases[] = {
        { "max 100000\n", 0 },
        { "200000 100000\n", 2 },
        { "150000 100000\n", 2 }, // rounded up
        { "50000 100000\n", 1 },
        { "1600000 100000", 16 },
        { "300000", 3 }, // the period left at its default
        { "", 0 },
        { "garbage here", 0 },
        { "-1 100000", 0 },
        { "100000 0", 0 },
    };
    for (const sCase& c : cases)
        EXPECT_EQ(cpusFromCpuMax(QByteArray(c.text)), c.cpus) << c.text;
}

TEST(CpuAllowance, TheTightestQuotaOnTheWayToTheRootCounts)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeFile(root.filePath(QStringLiteral("slurm/job_7/step_0/cpu.max")), "max 100000\n");
    writeFile(root.filePath(QStringLiteral("slurm/job_7/cpu.max")), "400000 100000\n");
    writeFile(root.filePath(QStringLiteral("slurm/cpu.max")), "800000 100000\n");
    // The step has no quota, the job allows 4 and the parent 8; the smallest limit on the path
    // wins, not the nearest file. From /slurm in the next check only the 8 is left.
    EXPECT_EQ(cgroupCpuLimit(root.path(), "0::/slurm/job_7/step_0\n"), 4u);
    EXPECT_EQ(cgroupCpuLimit(root.path(), "12:cpu:/x\n0::/slurm\n"), 8u);
    EXPECT_EQ(cgroupCpuLimit(root.path(), "0::/\n"), 0u);
    // Only cgroup v1 lines: no unified hierarchy to read.
    EXPECT_EQ(cgroupCpuLimit(root.path(), "4:cpu,cpuacct:/slurm/job_7\n"), 0u);
    // A path with ".." yields no limit at all, although slurm/cpu.max lies on it; followed
    // literally, it would leave the given root folder.
    EXPECT_EQ(cgroupCpuLimit(root.path(), "0::/slurm/../../etc\n"), 0u);
}

TEST(CpuAllowance, CgroupV1QuotaAndSlurmTaskCpus)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // In cgroup v1 a quota of -1 means none, so the limit has to come from the parent folder:
    // 250000 / 100000 = 2.5, rounded up to 3.
    writeFile(root.filePath(QStringLiteral("slurm/uid_0/job_9/cpu.cfs_quota_us")), "-1\n");
    writeFile(root.filePath(QStringLiteral("slurm/uid_0/job_9/cpu.cfs_period_us")), "100000\n");
    writeFile(root.filePath(QStringLiteral("slurm/uid_0/cpu.cfs_quota_us")), "250000\n");
    writeFile(root.filePath(QStringLiteral("slurm/uid_0/cpu.cfs_period_us")), "100000\n");
    EXPECT_EQ(cgroupV1CpuLimit(root.path(), "11:memory:/other\n4:cpu,cpuacct:/slurm/uid_0/job_9\n"), 3u);
    // The controllers of a line are a list in no fixed order, so "cpuacct,cpu" must be found too.
    // The next check shows that names are compared whole: "cpuset" begins with "cpu" but is
    // another controller.
    EXPECT_EQ(cgroupV1CpuLimit(root.path(), "4:cpuacct,cpu:/slurm/uid_0/job_9\n0::/\n"), 3u);
    EXPECT_EQ(cgroupV1CpuLimit(root.path(), "4:cpuset:/slurm/uid_0\n"), 0u);
    EXPECT_EQ(cgroupV1CpuLimit(root.path(), "0::/slurm/uid_0\n"), 0u);
    EXPECT_EQ(cpusFromCfsQuota("50000", "100000"), 1u);
    EXPECT_EQ(cpusFromCfsQuota("-1", "100000"), 0u);
    EXPECT_EQ(cpusFromCfsQuota("x", "100000"), 0u);
    EXPECT_EQ(slurmTaskCpus("4"), 4u);
    // A null pointer is what getenv() returns for a variable that is not set.
    EXPECT_EQ(slurmTaskCpus(nullptr), 0u);
    EXPECT_EQ(slurmTaskCpus("0"), 0u);
    EXPECT_EQ(slurmTaskCpus("four"), 0u);
}

TEST(CpuAllowance, DefaultJobsFollowTheAffinity)
{
    cpu_set_t original;
    ASSERT_EQ(sched_getaffinity(0, sizeof(original), &original), 0);
    if (CPU_COUNT(&original) < 2)
        GTEST_SKIP() << "this process may use a single CPU only; the affinity cannot be narrowed";
    // The default is read on this thread: narrow its affinity to two of its CPUs.
    cpu_set_t two;
    CPU_ZERO(&two);
    int taken = 0;
    // Allowed CPUs need not start at 0 or be adjacent: from the set 4, 5, 9 this picks 4 and 5.
    // Asking for CPUs outside the original set could make the call below fail.
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &original)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(two), &two), 0);
    // Must run between the two affinity calls. No ASSERT may stand before the restore, since an
    // early return would leave the thread on two CPUs for the tests that follow.
    const unsigned jobs = defaultJobCount();
    sched_setaffinity(0, sizeof(original), &original);
    // Counted after the restore, so it also shows that the original set is back.
    EXPECT_EQ(affinityCpuCount(), static_cast<unsigned>(CPU_COUNT(&original)));
    EXPECT_GE(jobs, 1u);
    // A range and not exactly 2, which leaves room for a tighter CPU limit on the machine that
    // runs the test.
    EXPECT_LE(jobs, 2u);
}

TEST(OutputLayout, DividedSubfoldersFollowTheArchives)
{
    struct sCase {
        const char* path;
        const char* id; // the entry id, letter case kept
        const char* subfolder; // divided
        const char* legacy; // divided-legacy
    };
    // The hashed folders are the first four hexadecimal digits of the MD5 of the lower-case id, as
    // `hashlib.md5(id.encode()).hexdigest()[:4]` gives them.
    const sCase cases[] = {
        { "/archive/ub/pdb1ubq.ent.gz", "1ubq", "ub", "ub" },
        { "1ubq.pdb", "1ubq", "ub", "ub" },
        { "PDB2XHE.ENT.GZ", "2XHE", "xh", "XH" },
        { "mmCIF/ab/1ABC.cif.gz", "1ABC", "ab", "AB" },
        { "relative/pdb1a0q.ent", "1a0q", "a0", "a0" },
        { "1abc-assembly1.cif.gz", "1abc-assembly1", "ab", "ab" },
        { "AF-P69905-F1-model_v4.cif.gz", "AF-P69905-F1-model_v4", "84/69", "F-" },
        { "MGYP000911143359.pdb", "MGYP000911143359", "96/2c", "GY" },
        { "0abc.pdb", "0abc", "e9/11", "ab" }, // no PDB id starts with 0
        { "pdb.ent", "pdb", "32/bf", "db" }, // "pdb" alone is the id
        { "ab.pdb", "ab", "18/7e", "" },
        { "x", "x", "9d/d4", "" },
    };
    // The legacy folder is the second and third character of the id with its letter case kept, so
    // "2XHE" gives "XH" and "AF-P69905-F1-model_v4" gives "F-"; an id shorter than three
    // characters gives none. The divided folder lowers the case and uses these characters for PDB
    // ids only, others being spread over two hashed levels.
    for (const sCase& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(entryId(path).toStdString(), c.id) << c.path;
        EXPECT_EQ(dividedSubfolder(path).toStdString(), c.subfolder) << c.path;
        EXPECT_EQ(legacyDividedSubfolder(path).toStdString(), c.legacy) << c.path;
    }
    EXPECT_EQ(resultDirectory(QStringLiteral("out"), QStringLiteral("pdb1ubq.ent.gz"), eOutputLayout::divided),
        QStringLiteral("out/ub/"));
    // The expected folder is computed from the lower-case name, so the check shows that letter
    // case does not change the hashed folder.
    EXPECT_EQ(resultDirectory(QStringLiteral("out"), QStringLiteral("AF-X.pdb"), eOutputLayout::divided),
        QStringLiteral("out/") + dividedSubfolder(QStringLiteral("af-x")) + QLatin1Char('/'));
    // A slash already at the end is not doubled. Likewise, the empty legacy subfolder in the next
    // check must give "out/" and not "out//".
    EXPECT_EQ(resultDirectory(QStringLiteral("out/"), QStringLiteral("pdb1ubq.ent.gz"), eOutputLayout::flat),
        QStringLiteral("out/"));
    EXPECT_EQ(resultDirectory(QStringLiteral("out"), QStringLiteral("ab.pdb"), eOutputLayout::dividedLegacy),
        QStringLiteral("out/"));
    for (const char* name : { "flat", "divided", "divided-legacy" })
        EXPECT_EQ(outputLayoutName(*parseOutputLayout(QLatin1String(name))), QLatin1String(name));
    EXPECT_FALSE(parseOutputLayout(QStringLiteral("Divided")));
}

class TimeStampFile : public ::testing::Test {
protected:
    // A fatal failure in SetUp() keeps the test body from running. GoogleTest builds a new fixture
    // for each test, so each one starts with its own empty folder.
    void SetUp() override { ASSERT_TRUE(scratch.isValid()); }
    QTemporaryDir scratch;
};

TEST_F(TimeStampFile, WrittenWhenMissingThenReadBack)
{
    // The folder "run" does not exist yet; the function has to create it.
    const QString path = scratch.filePath(QStringLiteral("run/stamp"));
    QString error;
    EXPECT_EQ(readOrCreateTimeStampFile(path, QStringLiteral("202612181200"), error), QStringLiteral("202612181200"))
        << error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("202612181200\n"));
    // A retry an hour later keeps the first stamp.
    EXPECT_EQ(readOrCreateTimeStampFile(path, QStringLiteral("202612181300"), error), QStringLiteral("202612181200"));
    // Nothing but the stamp is left in the folder.
    EXPECT_EQ(QDir(scratch.filePath(QStringLiteral("run"))).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("stamp") });
}

TEST_F(TimeStampFile, RefusesWhatIsNotAStamp)
{
    // In turn: nothing, two digits short, month 13, a stamp behind other text, and far too many
    // digits. The file exists each time, so even an empty one is refused and not filled with the
    // offered stamp.
    for (const QByteArray& content : { QByteArray(""), QByteArray("2026121812\n"), QByteArray("202613011200\n"),
             QByteArray("stamp: 202612181200\n"), QByteArray(200, '9') }) {
        const QString path = scratch.filePath(QStringLiteral("stamp"));
        writeFile(path, content);
        QString error;
        EXPECT_TRUE(readOrCreateTimeStampFile(path, QStringLiteral("202612181200"), error).isEmpty())
            << content.toStdString();
        EXPECT_TRUE(error.startsWith(path)) << error.toStdString();
    }
    QString error;
    // Here the path is a directory, which exists but cannot be read as a file.
    EXPECT_TRUE(readOrCreateTimeStampFile(scratch.path(), QStringLiteral("202612181200"), error).isEmpty());
    EXPECT_TRUE(error.contains(QLatin1String("could not read"))) << error.toStdString();
}

// Shards that start at the same moment with different clocks all take one stamp.
TEST_F(TimeStampFile, ConcurrentShardsAgree)
{
    // A new name per round makes every round start without a file, so the race to create it is run
    // 20 times.
    for (int round = 0; round < 20; ++round) {
        const QString path = scratch.filePath(QStringLiteral("stamp%1").arg(round));
        // Sized before the threads start: each thread writes only its own element and the vector
        // does not grow, so no lock is needed.
        std::vector<QString> stamps(16);
        std::vector<std::thread> shards;
        for (int shard = 0; shard < 16; ++shard)
            shards.emplace_back([&, shard] {
                QString error;
                // The minutes run from 10 to 25, so the 16 offers are all valid and all different,
                // and two winners would show up as two stamps. `shard` is captured by value
                // because the loop changes it while threads may still be starting.
                stamps[static_cast<size_t>(shard)] = readOrCreateTimeStampFile(
                    path, QStringLiteral("2026121812%1").arg(shard + 10, 2, 10, QLatin1Char('0')), error);
            });
        // All threads must end before `stamps` is read and before the locals they hold by
        // reference go away.
        for (std::thread& shard : shards)
            shard.join();
        const std::set<QString> distinct(stamps.begin(), stamps.end());
        ASSERT_EQ(distinct.size(), 1u) << "round " << round;
        // If every call had failed, the set would also hold a single value, the empty string.
        EXPECT_FALSE(distinct.begin()->isEmpty());
        EXPECT_EQ(readAll(path).trimmed(), distinct.begin()->toLatin1());
    }
}

TEST(StatusReport, RowsFailedListAndClosingCounts)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString statusPath = scratch.filePath(QStringLiteral("status.tsv"));
    const QString failedPath = scratch.filePath(QStringLiteral("failed.fls"));
    cStatusReport report;
    QString error;
    ASSERT_TRUE(report.open(statusPath, failedPath, error)) << error.toStdString();
    // Seconds are written with three decimals, so 0.0314 appears as 0.031.
    report.add(QStringLiteral("/a/pdb1ubq.ent.gz"), eBatchStatus::ok, QString(), 602, 0.0314);
    report.add(QStringLiteral("/a/cut.pdb"), eBatchStatus::failed,
        QStringLiteral("There was an error in PDB file /a/cut.pdb at line 2"), 0, 0.001);
    // Rows reach the file as the run goes.
    EXPECT_EQ(readAll(statusPath).count('\n'), 3);
    // A tab or line end would break the columns of the status file, so there they are written as
    // \t and \n. The failed list has one path per line and keeps the tab as it is.
    report.add(QStringLiteral("/a/tab\there.pdb"), eBatchStatus::failed, QStringLiteral("two\nlines"), 0, 0);
    report.add(QStringLiteral("/a/new\nline.pdb"), eBatchStatus::failed, QStringLiteral("Could not open file"), 0, 0);
    report.add(QStringLiteral("/a/pdb1hpv.ent.gz"), eBatchStatus::skipped, QStringLiteral("results exist"), 0, 0);
    // Adds the closing line with the counts, which is why the earlier look at the file saw only
    // the header and two rows.
    ASSERT_TRUE(report.finish(error)) << error.toStdString();
    EXPECT_EQ(readAll(statusPath),
        QByteArray("path\tstatus\treason\tatoms\tseconds\n"
                   "/a/pdb1ubq.ent.gz\tok\t\t602\t0.031\n"
                   "/a/cut.pdb\tfailed\tThere was an error in PDB file /a/cut.pdb at line 2\t0\t0.001\n"
                   "/a/tab\\there.pdb\tfailed\ttwo\\nlines\t0\t0.000\n"
                   "/a/new\\nline.pdb\tfailed\tCould not open file\t0\t0.000\n"
                   "/a/pdb1hpv.ent.gz\tskipped\tresults exist\t0\t0.000\n"
                   "# 1 analysed, 3 failed, 1 skipped\n"));
    // A name with a line end cannot be a list entry.
    EXPECT_EQ(readAll(failedPath), QByteArray("/a/cut.pdb\n/a/tab\there.pdb\n"));
    EXPECT_EQ(countsText(report.counts()), QStringLiteral("1 analysed, 3 failed, 1 skipped"));
    // The backslash itself is doubled, so an escaped tab can be told from a name that really
    // contains a backslash followed by t.
    EXPECT_EQ(escapeStatusField("back\\slash\rreturn"), QByteArray("back\\\\slash\\rreturn"));
}

} // namespace
