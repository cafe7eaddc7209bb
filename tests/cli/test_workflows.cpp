// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped workflows on the real engines, over about thirty gzipped real entries in the divided
// layout, two of them bad: Snakemake on this machine, then a single-node Slurm with the sbatch
// array template and the Snakemake Slurm profile. Each gives the files of one single batch run,
// byte for byte; the workflow's failed.fls lists exactly the bad entries, and a second run after
// two results were deleted recomputes those alone and leaves every other file untouched.
#include "batch_tool.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <signal.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>

namespace {

const QString stamp = QStringLiteral("202612181200");

// Real entries (public domain): the test data, freesasa's, pymol's and Biopython's test entries.
// Whichever of the packages are installed add theirs.
const char* const realEntries[] = {
    ZELKON_TEST_DATA_DIR "/1ubq.pdb",
    ZELKON_TEST_DATA_DIR "/1hpv.pdb",
    ZELKON_TEST_DATA_DIR "/1a0q.pdb",
    ZELKON_TEST_DATA_DIR "/1tii.pdb",
    "/usr/share/freesasa/test-data/1d3z.pdb",
    "/usr/share/freesasa/test-data/2jo4.pdb",
    "/usr/share/pymol/test/dat/3al1.pdb",
    "/usr/share/pymol/test/dat/il2.pdb",
    "/usr/share/doc/python-biopython-doc/Tests/PDB/1A8O.pdb.gz",
    "/usr/share/doc/python-biopython-doc/Tests/PDB/1LCD.pdb.gz",
    "/usr/share/doc/python-biopython-doc/Tests/PDB/2BEG.pdb.gz",
    "/usr/share/doc/python-biopython-doc/Tests/PDB/2XHE.pdb.gz",
    "/usr/share/doc/python-biopython-doc/Tests/PDB/7DDO.pdb.gz",
    "/usr/share/doc/python-biopython-doc/Tests/PDB/2n0n_M1.pdb.gz",
};

// Every file below a folder by its relative path, with its bytes; the workflow's own files
// (stamp, status, logs, manifest, failed list) left out.
std::map<QString, QByteArray> resultTree(const QString& root)
{
    std::map<QString, QByteArray> files = fileTree(root);
    std::erase_if(files, [](const auto& file) {
        const QString& name = file.first;
        return name.startsWith(QLatin1String("status/")) || name.startsWith(QLatin1String("logs/"))
            || name == QLatin1String("timestamp") || name == QLatin1String("manifest.tsv")
            || name == QLatin1String("failed.fls") || name == QLatin1String("layout") || name == QLatin1String("array")
            || name.startsWith(QLatin1String("archive.sqlite"));
    });
    return files;
}

// The names that are in one tree and not the other, or whose bytes differ, for a failure message.
std::string treeDifference(const std::map<QString, QByteArray>& actual, const std::map<QString, QByteArray>& wanted)
{
    std::string text;
    for (const auto& [name, bytes] : actual) {
        if (!wanted.count(name))
            text += " +" + name.toStdString();
        else if (wanted.at(name) != bytes)
            text += " ~" + name.toStdString();
    }
    for (const auto& [name, bytes] : wanted) {
        if (!actual.count(name))
            text += " -" + name.toStdString();
    }
    return text;
}

struct sCommandResult {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

sCommandResult runCommand(const QString& program, const QStringList& arguments, const QString& directory,
    const QProcessEnvironment& environment, int timeoutMs = 600000)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    sCommandResult result;
    result.finished = process.waitForFinished(timeoutMs);
    if (!result.finished) {
        process.kill();
        process.waitForFinished();
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = QString::fromLocal8Bit(process.readAll());
    return result;
}

class Workflows : public ::testing::Test {
protected:
    // The entries and the single run that every workflow is compared with, made once.
    static void SetUpTestSuite()
    {
        scratch = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(scratch->isValid());
        const QString work = scratch->filePath(QStringLiteral("work"));
        QStringList list;
        // Each entry twice, as the archive names it and as a download does, in the archive's
        // divided folders.
        for (const char* source : realEntries) {
            const QString path = QString::fromLatin1(source);
            if (!QFileInfo::exists(path))
                continue;
            QString id = QFileInfo(path).fileName().section(QLatin1Char('.'), 0, 0).toLower();
            QByteArray text = readWholeFile(path);
            if (path.endsWith(QLatin1String(".gz")))
                text = gunzip(path);
            const QString plain = scratch->filePath(QStringLiteral("plain/%1.pdb").arg(id));
            QDir().mkpath(QFileInfo(plain).path());
            writeTextFile(plain, text);
            for (const QString& name :
                { QStringLiteral("pdb%1.ent.gz").arg(id), QStringLiteral("%1.pdb.gz").arg(id) }) {
                const QString relative = QStringLiteral("archive/%1/%2").arg(id.mid(1, 2), name);
                QDir().mkpath(QFileInfo(work + QLatin1Char('/') + relative).path());
                gzipCopy(plain, work + QLatin1Char('/') + relative);
                list << relative;
            }
        }
        // A gzip stream cut short and a text that is no structure.
        const QByteArray whole = readWholeFile(work + QLatin1Char('/') + list[1]);
        QDir().mkpath(work + QStringLiteral("/archive/cu"));
        writeTextFile(work + QStringLiteral("/archive/cu/pdb9cut.ent.gz"), whole.left(whole.size() / 3));
        QDir().mkpath(work + QStringLiteral("/archive/tx"));
        writeTextFile(work + QStringLiteral("/archive/tx/9txt.pdb"), "This is a note, not an entry.\n");
        badEntries = { QStringLiteral("archive/cu/pdb9cut.ent.gz"), QStringLiteral("archive/tx/9txt.pdb") };
        list.insert(5, badEntries[0]);
        list.insert(17, badEntries[1]);
        entryCount = static_cast<int>(list.size());
        writeTextFile(work + QStringLiteral("/all.fls"), (list.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
        // A full structure analysis, slices of 1 A to keep the test short.
        writeTextFile(work + QStringLiteral("/qor.cfg"),
            "analyze_bound:\t1\nanalyze_unbound:\t1\ncalc_asa:\t1\nz_slice:\t1\nr_solvent:\t1.4\n"
            "write_asa:\t1\ncalc_rasa:\t1\nstandard_asa:\t\ncalc_dpx:\t1\ncalc_cx:\t1\ncx_threshold:\t10\n"
            "cx_volume:\t20.1\ncalc_hydro:\t1\nhydro_file:\t\nradii_filename:\t\nwrite_xml:\t1\n"
            "write_table:\t1\noutput_dir:\tnot_used\n");

        const sCommandResult single = runCommand(QStringLiteral(ZELKON_BATCH_TOOL),
            { "structure", "--config", "qor.cfg", "--list", "all.fls", "--output-dir", "single", "--timestamp", stamp,
                "--output-layout", "divided" },
            work, environment());
        ASSERT_TRUE(single.finished);
        ASSERT_EQ(single.exitCode, 1) << single.output.toStdString();
        ASSERT_TRUE(single.output.contains(QStringLiteral("%1 analysed, 2 failed, 0 skipped").arg(entryCount - 2)))
            << single.output.toStdString();
        expected = resultTree(work + QStringLiteral("/single"));
    }

    static void TearDownTestSuite() { scratch.reset(); }

    static QByteArray gunzip(const QString& path)
    {
        QByteArray text;
        gzFile file = gzopen(path.toLocal8Bit().constData(), "rb");
        char buffer[1 << 16];
        for (int count; file && (count = gzread(file, buffer, sizeof buffer)) > 0;)
            text.append(buffer, count);
        if (file)
            gzclose(file);
        return text;
    }

    static QProcessEnvironment environment()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The result files name the bundled parameter files: every run must find the same ones.
        environment.insert(QStringLiteral("ZELKON_DATA_DIR"), QStringLiteral(ZELKON_SOURCE_DIR "/data"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), scratch->filePath(QStringLiteral("cache")));
        return environment;
    }

    static QString work() { return scratch->filePath(QStringLiteral("work")); }

    static QStringList snakemakeArguments(const QString& outdir, int shards)
    {
        // Started from elsewhere: the workflow's files are found through its own folder.
        return { "-s", ZELKON_SOURCE_DIR "/workflow/Snakefile", "--directory", work(), "--config", "list=all.fls",
            "batch_config=qor.cfg", "outdir=" + outdir, "timestamp=" + stamp, QStringLiteral("shards=%1").arg(shards),
            "zelkon_batch=" ZELKON_BATCH_TOOL };
    }

    // The manifest's status column by path, and the failed list, against the bad entries.
    static void expectManifestAndFailedList(const QString& outdir)
    {
        const QString root = work() + QLatin1Char('/') + outdir;
        QStringList failedRows;
        const QList<QByteArray> rows = readWholeFile(root + QStringLiteral("/manifest.tsv")).split('\n');
        EXPECT_EQ(rows.first(), QByteArray("path\tstatus\treason"));
        int entries = 0;
        for (const QByteArray& row : rows.mid(1)) {
            if (row.isEmpty())
                continue;
            ++entries;
            const QList<QByteArray> fields = row.split('\t');
            ASSERT_EQ(fields.size(), 3) << row.toStdString();
            if (fields[1] == "failed") {
                failedRows << QString::fromLatin1(fields[0]);
                EXPECT_FALSE(fields[2].isEmpty()) << row.toStdString();
            } else {
                EXPECT_EQ(fields[1], "done") << row.toStdString();
            }
        }
        EXPECT_EQ(entries, entryCount);
        EXPECT_EQ(failedRows, badEntries);
        EXPECT_EQ(readWholeFile(root + QStringLiteral("/failed.fls")),
            (badEntries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    }

    static inline std::unique_ptr<QTemporaryDir> scratch;
    static inline std::map<QString, QByteArray> expected;
    static inline QStringList badEntries;
    static inline int entryCount = 0;
};

TEST_F(Workflows, SnakemakeOnThisMachineResumesWhereResultsAreMissing)
{
    const QString snakemake = QStandardPaths::findExecutable(QStringLiteral("snakemake"));
    if (snakemake.isEmpty())
        GTEST_SKIP() << "snakemake is not installed (Debian package snakemake; scripts/setup.sh --test installs it)";
    ASSERT_GE(entryCount, 10);
    const QString elsewhere = scratch->filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);

    const sCommandResult first = runCommand(snakemake,
        snakemakeArguments(QStringLiteral("local"), 7) << "--cores"
                                                       << "6",
        elsewhere, environment());
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    const QString root = work() + QStringLiteral("/local");
    EXPECT_TRUE(resultTree(root) == expected)
        << "the workflow's results differ from the single run's:" << treeDifference(resultTree(root), expected);
    EXPECT_EQ(readWholeFile(root + QStringLiteral("/timestamp")), (stamp + QLatin1Char('\n')).toLatin1());
    expectManifestAndFailedList(QStringLiteral("local"));

    // Two results of two entries go; the shards run again and compute those two entries only.
    const QString deleted[]
        = { QStringLiteral("ub/pdb1ubq_%1_unbound.xml").arg(stamp), QStringLiteral("hp/1hpv_%1_bound.tbl").arg(stamp) };
    for (const QString& name : deleted)
        ASSERT_TRUE(QFile::remove(root + QLatin1Char('/') + name)) << name.toStdString();
    const std::map<QString, QDateTime> before = modificationTimes(root);
    const sCommandResult second = runCommand(snakemake,
        snakemakeArguments(QStringLiteral("local"), 7) << "--cores"
                                                       << "6"
                                                       << "--forcerun"
                                                       << "shard",
        elsewhere, environment());
    ASSERT_TRUE(second.finished);
    ASSERT_EQ(second.exitCode, 0) << second.output.toStdString();
    EXPECT_TRUE(resultTree(root) == expected) << "the second run's results differ from the single run's";
    expectManifestAndFailedList(QStringLiteral("local"));

    // The shards' status files tell what the second run did: it analysed those two entries alone.
    int analysed = 0;
    int skipped = 0;
    for (const QString& name : QDir(root + QStringLiteral("/status")).entryList({ QStringLiteral("shard-*.tsv") })) {
        for (const QByteArray& row : readWholeFile(root + QStringLiteral("/status/") + name).split('\n')) {
            const QList<QByteArray> fields = row.split('\t');
            if (fields.size() != 5)
                continue;
            if (fields[1] == "ok") {
                ++analysed;
                EXPECT_TRUE(fields[0].endsWith("pdb1ubq.ent.gz") || fields[0].endsWith("1hpv.pdb.gz"))
                    << fields[0].toStdString();
            }
            skipped += fields[1] == "skipped";
        }
    }
    EXPECT_EQ(analysed, 2);
    EXPECT_EQ(skipped, entryCount - 4);
    // Every file of a skipped entry keeps its time; the two entries' files are new.
    for (const auto& [name, time] : modificationTimes(root)) {
        const bool recomputed
            = name.startsWith(QLatin1String("ub/pdb1ubq_")) || name.startsWith(QLatin1String("hp/1hpv_"));
        if (!recomputed && !name.startsWith(QLatin1String("status/")) && !name.startsWith(QLatin1String("logs/"))
            && !name.startsWith(QLatin1String("manifest")) && !name.startsWith(QLatin1String("failed"))) {
            EXPECT_EQ(time, before.at(name)) << name.toStdString();
        }
    }
}

// Snakemake killed outright part-way (its shards' batch tools left running on their own), then the
// README's resume: --unlock, then the same command with --rerun-incomplete. The results are those
// of one plain run and the manifest describes them.
TEST_F(Workflows, SnakemakeKilledOutrightResumesWithTheReadmeCommands)
{
    const QString snakemake = QStandardPaths::findExecutable(QStringLiteral("snakemake"));
    if (snakemake.isEmpty())
        GTEST_SKIP() << "snakemake is not installed (Debian package snakemake; scripts/setup.sh --test installs it)";
    const QStringList arguments = snakemakeArguments(QStringLiteral("killed"), 9) << "--cores"
                                                                                  << "2";
    QProcess first;
    first.setWorkingDirectory(work());
    first.setProcessEnvironment(environment());
    first.setProcessChannelMode(QProcess::MergedChannels);
    first.start(snakemake, arguments);
    ASSERT_TRUE(first.waitForStarted());
    // Killed once the first shard has ended.
    const QString status = work() + QStringLiteral("/killed/status");
    QElapsedTimer timer;
    timer.start();
    while (QDir(status).entryList({ QStringLiteral("shard-*.tsv") }, QDir::Files).isEmpty() && timer.elapsed() < 300000
        && !first.waitForFinished(20)) { }
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAll().toStdString();
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    first.waitForFinished();

    const sCommandResult unlock = runCommand(snakemake, QStringList(arguments) << "--unlock", work(), environment());
    ASSERT_TRUE(unlock.finished);
    EXPECT_EQ(unlock.exitCode, 0) << unlock.output.toStdString();
    const sCommandResult resumed = runCommand(snakemake,
        snakemakeArguments(QStringLiteral("killed"), 9) << "--cores"
                                                        << "2"
                                                        << "--rerun-incomplete",
        work(), environment());
    ASSERT_TRUE(resumed.finished);
    ASSERT_EQ(resumed.exitCode, 0) << resumed.output.toStdString();
    const QString root = work() + QStringLiteral("/killed");
    EXPECT_TRUE(resultTree(root) == expected) << "the resumed results differ from the single run's";
    expectManifestAndFailedList(QStringLiteral("killed"));
    // The database holds every result's rows: here no CSV tables, but every table is there.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/archive.sqlite")));
}

// A single-node Slurm for the test's lifetime, through the shipped script.
class SlurmCluster {
public:
    explicit SlurmCluster(const QString& stateDirectory)
        : state(stateDirectory)
    {
        const sCommandResult start
            = runCommand(QStringLiteral("bash"), { ZELKON_SOURCE_DIR "/scripts/slurm-local.sh", "start", state },
                QDir::tempPath(), QProcessEnvironment::systemEnvironment(), 120000);
        started = start.finished && start.exitCode == 0;
        why = start.output.trimmed();
    }
    ~SlurmCluster()
    {
        runCommand(QStringLiteral("bash"), { ZELKON_SOURCE_DIR "/scripts/slurm-local.sh", "stop", state },
            QDir::tempPath(), QProcessEnvironment::systemEnvironment(), 120000);
    }
    QString state;
    bool started = false;
    QString why;
};

TEST_F(Workflows, SlurmArrayAndSnakemakeProfileOnASingleNode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "a local Slurm needs root (munged runs as the munge user, slurmd as root)";
    for (const char* tool : { "slurmctld", "slurmd", "munged", "sbatch" }) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()
            && QStandardPaths::findExecutable(QLatin1String(tool), { "/usr/sbin", "/sbin" }).isEmpty())
            GTEST_SKIP() << tool << " is not installed (Debian packages slurm-wlm and munge)";
    }
    // munged runs as its own user and must reach its socket folder inside the scratch folder.
    QFile::setPermissions(
        scratch->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    SlurmCluster cluster(scratch->filePath(QStringLiteral("slurm")));
    if (!cluster.started)
        GTEST_SKIP() << "the local Slurm did not start:\n" << cluster.why.toStdString();
    QProcessEnvironment environment = Workflows::environment();
    environment.insert(QStringLiteral("SLURM_CONF"), cluster.state + QStringLiteral("/slurm.conf"));

    // The array template: three tasks for seven shards, so tasks take several shards.
    const QString arrayRoot = work() + QStringLiteral("/array");
    auto submitArray = [&](const QString& indexes) {
        return runCommand(QStringLiteral("sbatch"),
            { "--wait", "--array=" + indexes, "--cpus-per-task=2", "--output=" + work() + "/slurm-%A_%a.out",
                "--export=ALL,ZELKON_LIST=" + work() + "/all.fls,ZELKON_CONFIG=" + work()
                    + "/qor.cfg,ZELKON_OUTDIR=" + arrayRoot + ",ZELKON_SHARDS=7,ZELKON_BATCH=" ZELKON_BATCH_TOOL,
                ZELKON_SOURCE_DIR "/workflow/zelkon-array.sbatch" },
            work(), environment);
    };
    const sCommandResult array = submitArray(QStringLiteral("0-2"));
    ASSERT_TRUE(array.finished) << array.output.toStdString();
    EXPECT_EQ(QDir(arrayRoot + QStringLiteral("/status")).entryList(QDir::Files).size(), 7);
    EXPECT_EQ(readWholeFile(arrayRoot + QStringLiteral("/array")), QByteArray("tasks=3 shards=7\n"));
    // The stamp came from the first shard to start, so the names differ from the single run's
    // by it alone.
    const QByteArray arrayStamp = readWholeFile(arrayRoot + QStringLiteral("/timestamp")).trimmed();
    auto arrayResults = [&] {
        std::map<QString, QByteArray> renamed;
        for (const auto& [name, bytes] : resultTree(arrayRoot)) {
            QString original = name;
            renamed[original.replace(QString::fromLatin1(arrayStamp), stamp)] = bytes;
        }
        return renamed;
    };
    EXPECT_TRUE(arrayResults() == expected) << "the array's results differ from the single run's\n"
                                            << array.output.toStdString();

    // Task 1 alone again, as Slurm's retry of chosen indexes submits it: it runs its own shards
    // 2 and 5 (with their one-shard-per-task stride kept from the first submission), no others.
    const std::map<QString, QDateTime> before = modificationTimes(arrayRoot + QStringLiteral("/status"));
    for (const auto& [name, bytes] : resultTree(arrayRoot))
        QFile::remove(arrayRoot + QLatin1Char('/') + name);
    const sCommandResult retry = submitArray(QStringLiteral("1"));
    ASSERT_TRUE(retry.finished) << retry.output.toStdString();
    for (const auto& [name, time] : modificationTimes(arrayRoot + QStringLiteral("/status"))) {
        const bool rerun = name == QLatin1String("shard-2-of-7.tsv") || name == QLatin1String("shard-5-of-7.tsv");
        EXPECT_EQ(time != before.at(name), rerun) << name.toStdString();
    }
    // The results are those of the entries of shards 2 and 5, each as the single run wrote it.
    const QList<QByteArray> entries = readWholeFile(work() + QStringLiteral("/all.fls")).trimmed().split('\n');
    std::set<QString> wantedNames;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i % 7 == 1 || i % 7 == 4)
            wantedNames.insert(QFileInfo(QString::fromLatin1(entries[i])).fileName().section(QLatin1Char('.'), 0, 0));
    }
    std::set<QString> retriedNames;
    for (const auto& [name, bytes] : arrayResults()) {
        retriedNames.insert(QFileInfo(name).fileName().section(QLatin1Char('_') + stamp, 0, 0));
        EXPECT_TRUE(expected.count(name) && expected.at(name) == bytes) << name.toStdString();
    }
    for (const QString& bad : badEntries)
        wantedNames.erase(QFileInfo(bad).fileName().section(QLatin1Char('.'), 0, 0));
    EXPECT_EQ(retriedNames, wantedNames);

    const QString snakemake = QStandardPaths::findExecutable(QStringLiteral("snakemake"));
    if (snakemake.isEmpty())
        GTEST_SKIP() << "snakemake is not installed (Debian package snakemake)";
    const sCommandResult profile = runCommand(snakemake,
        snakemakeArguments(QStringLiteral("cluster"), 5) << "--profile" << ZELKON_SOURCE_DIR "/workflow/profiles/slurm",
        work(), environment);
    ASSERT_TRUE(profile.finished);
    ASSERT_EQ(profile.exitCode, 0) << profile.output.toStdString();
    EXPECT_TRUE(resultTree(work() + QStringLiteral("/cluster")) == expected)
        << "the Slurm profile's results differ from the single run's";
    expectManifestAndFailedList(QStringLiteral("cluster"));
}

} // namespace
