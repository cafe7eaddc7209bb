// SPDX-License-Identifier: GPL-3.0-or-later
// The batch tool over a list split among tasks, and resumed: shards with a shared stamp file give
// the files of one run, an empty shard succeeds, --skip-existing leaves finished entries alone,
// the status file and the failed list account for every input, and a retry takes the failed list.
#include "batch_tool.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>

namespace {

class BatchResume : public BatchToolTest {
protected:
    void SetUp() override
    {
        BatchToolTest::SetUp();
        if (HasFatalFailure())
            return;
        QDir().mkpath(path("inputs/ub"));
        for (const char* entry : { "1ubq", "1hpv", "1a0q", "1tii" }) {
            const QString id = QString::fromLatin1(entry);
            const QString target = path(QStringLiteral("inputs/%1/pdb%2.ent.gz").arg(id.mid(1, 2), id));
            QDir().mkpath(QFileInfo(target).path());
            gzipCopy(testData((id + QStringLiteral(".pdb")).toLatin1().constData()), target);
            inputs << target;
        }
        // A gzip stream cut short, and an entry that is not there.
        const QByteArray whole = readWholeFile(inputs[1]);
        inputs.insert(2, path("inputs/cu/pdb9cut.ent.gz"));
        inputs << path("inputs/mi/pdb9mis.ent.gz");
        QDir().mkpath(path("inputs/cu"));
        writeTextFile(path("inputs/cu/pdb9cut.ent.gz"), whole.left(whole.size() / 2));
        writeTextFile(path("all.fls"), (inputs.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
    }

    QString path(const QString& name) const { return scratch.filePath(name); }
    QString path(const char* name) const { return scratch.filePath(QString::fromLatin1(name)); }

    QStringList structureRun(const QString& output) const
    {
        return { "structure", "--calc-asa", "--calc-dpx", "--analyze-bound", "--analyze-unbound", "--write-xml",
            "--write-table", "--z-slice", "0.5", "--jobs", "2", "--output-dir", output, "--list", path("all.fls") };
    }

    QStringList inputs;
};

// The fields after the path of every row of a status file (status, reason, atoms, seconds), by
// path.
std::map<QString, QList<QByteArray>> statusRows(const QString& statusFile)
{
    std::map<QString, QList<QByteArray>> rows;
    const QList<QByteArray> lines = readWholeFile(statusFile).split('\n');
    for (const QByteArray& line : lines.mid(1)) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 5)
            rows[QString::fromLocal8Bit(fields[0])] = fields.mid(1);
    }
    return rows;
}

// The status column of every row of a status file, by path.
std::map<QString, QString> statuses(const QString& statusFile)
{
    std::map<QString, QString> rows;
    for (const auto& [path, fields] : statusRows(statusFile))
        rows[path] = QString::fromLatin1(fields[0]);
    return rows;
}

TEST_F(BatchResume, ShardsWithAStampFileWriteTheFilesOfOneRun)
{
    // Three shards in a divided layout, all started before any is done.
    std::vector<std::unique_ptr<QProcess>> shards;
    for (int shard = 1; shard <= 3; ++shard) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral(ZELKON_BATCH_TOOL),
            structureRun(path("sharded")) << "--shard" << QStringLiteral("%1/3").arg(shard) << "--timestamp-file"
                                          << path("sharded/stamp") << "--output-layout"
                                          << "divided"
                                          << "--status-file" << path(QStringLiteral("status%1.tsv").arg(shard)));
        shards.push_back(std::move(process));
    }
    for (const auto& process : shards)
        ASSERT_TRUE(process->waitForFinished(300000));
    // Entries 0 and 3 in shard 1, the cut one (2) and the missing one (5) in shard 3.
    EXPECT_EQ(shards[0]->exitCode(), 0) << shards[0]->readAllStandardError().toStdString();
    EXPECT_EQ(shards[1]->exitCode(), 0) << shards[1]->readAllStandardError().toStdString();
    EXPECT_EQ(shards[2]->exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(shards[2]->readAllStandardError())
                  .split(QLatin1Char('\n'))
                  .filter(QStringLiteral("analysed")),
        QStringList { QStringLiteral("0 analysed, 2 failed, 0 skipped") });

    const QByteArray stamp = readWholeFile(path("sharded/stamp")).trimmed();
    ASSERT_EQ(stamp.size(), 12);
    const sToolResult single
        = runBatchTool(structureRun(path("single")) << "--timestamp" << QString::fromLatin1(stamp) << "--output-layout"
                                                    << "divided");
    EXPECT_EQ(single.exitCode, 1);
    EXPECT_TRUE(single.err.endsWith(QLatin1String("4 analysed, 2 failed, 0 skipped\n"))) << single.err.toStdString();
    std::map<QString, QByteArray> expected = fileTree(path("single"));
    EXPECT_EQ(expected.size(), 16u);
    EXPECT_TRUE(expected.contains(QStringLiteral("ub/pdb1ubq_%1_bound.xml").arg(QString::fromLatin1(stamp))));
    expected[QStringLiteral("stamp")] = stamp + '\n';
    EXPECT_TRUE(fileTree(path("sharded")) == expected);

    std::map<QString, QString> all;
    for (int shard = 1; shard <= 3; ++shard)
        all.merge(statuses(path(QStringLiteral("status%1.tsv").arg(shard))));
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[inputs[2]], QStringLiteral("failed"));
    EXPECT_EQ(all[inputs[5]], QStringLiteral("failed"));
    EXPECT_EQ(all[inputs[0]], QStringLiteral("ok"));

    // More shards than entries: the empty ones succeed and write nothing.
    const sToolResult empty = runBatchTool(structureRun(path("empty")) << "--shard"
                                                                       << "9/9");
    EXPECT_EQ(empty.exitCode, 0) << empty.err.toStdString();
    EXPECT_EQ(empty.err, QStringLiteral("0 analysed, 0 failed, 0 skipped\n"));
    EXPECT_TRUE(fileTree(path("empty")).empty());
}

TEST_F(BatchResume, SkipExistingRecomputesOnlyWhatIsMissing)
{
    const QStringList run = structureRun(path("out"))
        << "--timestamp"
        << "202612181200"
        << "--output-layout"
        << "divided"
        << "--status-file" << path("status.tsv") << "--failed-list" << path("failed.fls");
    const sToolResult first = runBatchTool(run);
    EXPECT_EQ(first.exitCode, 1);
    const std::map<QString, QByteArray> complete = fileTree(path("out"));
    ASSERT_EQ(complete.size(), 16u);
    EXPECT_EQ(readWholeFile(path("failed.fls")),
        (inputs[2] + QLatin1Char('\n') + inputs[5] + QLatin1Char('\n')).toLocal8Bit());

    // Two result files of two entries go; a file left by a killed run under its temporary name
    // does not count.
    ASSERT_TRUE(QFile::remove(path("out/hp/pdb1hpv_202612181200_unbound.tbl")));
    ASSERT_TRUE(QFile::remove(path("out/ti/pdb1tii_202612181200_bound.xml")));
    writeTextFile(path("out/ti/.pdb1tii_202612181200_bound.xml.tmp-abcdef"), "<cPdbPeptide>");
    const std::map<QString, QDateTime> before = modificationTimes(path("out"));
    const sToolResult second = runBatchTool(QStringList(run) << "--skip-existing");
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.endsWith(QLatin1String("2 analysed, 2 failed, 2 skipped\n"))) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QStringLiteral("Skipped ") + inputs[0] + QStringLiteral(": its results exist")));

    std::map<QString, QByteArray> after = fileTree(path("out"));
    after.erase(QStringLiteral("ti/.pdb1tii_202612181200_bound.xml.tmp-abcdef"));
    EXPECT_TRUE(after == complete);
    // The skipped entries' files are untouched; the two entries are written anew.
    for (const auto& [name, time] : modificationTimes(path("out"))) {
        if (name.startsWith(QLatin1String("ub/")) || name.startsWith(QLatin1String("a0/"))) {
            EXPECT_EQ(time, before.at(name)) << name.toStdString();
        }
    }
    EXPECT_NE(QFileInfo(path("out/hp/pdb1hpv_202612181200_bound.xml")).lastModified(),
        before.at(QStringLiteral("hp/pdb1hpv_202612181200_bound.xml")));

    const std::map<QString, QString> rows = statuses(path("status.tsv"));
    EXPECT_EQ(rows.at(inputs[0]), QStringLiteral("skipped"));
    EXPECT_EQ(rows.at(inputs[1]), QStringLiteral("ok"));
    EXPECT_EQ(rows.at(inputs[2]), QStringLiteral("failed"));
    EXPECT_TRUE(readWholeFile(path("status.tsv")).endsWith("# 2 analysed, 2 failed, 2 skipped\n"));

    // The retry takes the failed list as its input list.
    const sToolResult retry = runBatchTool({ "structure", "--calc-asa", "--analyze-bound", "--write-xml",
        "--output-dir", path("retry"), "--list", path("failed.fls"), "--status-file", path("retry.tsv") });
    EXPECT_EQ(retry.exitCode, 1);
    EXPECT_EQ(statuses(path("retry.tsv")),
        (std::map<QString, QString> {
            { inputs[2], QStringLiteral("failed") }, { inputs[5], QStringLiteral("failed") } }));
}

// The names that --skip-existing looks for are those each analysis writes, for every output
// choice: a second run skips every entry and writes nothing.
TEST_F(BatchResume, EveryAnalysisSkipsWhatItWrote)
{
    const QStringList runs[] = {
        QStringList { "structure", "--calc-asa", "--analyze-bound", "--z-slice", "1" },
        QStringList { "structure", "--calc-asa", "--analyze-unbound", "--z-slice", "1", "--no-write-table" },
        QStringList { "interaction", "--write-contacts", "--write-binding-residues", "--write-binding-state" },
        QStringList {
            "interaction", "--contact-criterion", "3", "--write-contacts", "--write-binding-state", "--z-slice", "1" },
        QStringList { "structure", "--calc-cx", "--analyze-bound", "--analyze-unbound", "--write-csv",
            "--write-structure", "--structure-value", "cx" },
        QStringList { "interaction", "--write-binding-residues", "--write-csv" },
    };
    int caseNumber = 0;
    for (const QStringList& analysis : runs) {
        const QString output = path(QStringLiteral("out%1").arg(++caseNumber));
        const QStringList run = analysis
            + QStringList { "--output-dir", output, "--timestamp", "202612181200", "--write-xml", "--write-table",
                  path("inputs/ub/pdb1ubq.ent.gz"), path("inputs/hp/pdb1hpv.ent.gz") };
        const sToolResult first = runBatchTool(run);
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        EXPECT_FALSE(fileTree(output).empty());
        const std::map<QString, QDateTime> before = modificationTimes(output);
        const sToolResult second = runBatchTool(QStringList(run) << "--skip-existing");
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_TRUE(second.err.endsWith(QLatin1String("0 analysed, 0 failed, 2 skipped\n")))
            << analysis.join(QLatin1Char(' ')).toStdString() << "\n"
            << second.err.toStdString();
        EXPECT_TRUE(modificationTimes(output) == before);
    }
}

// With --models all each model has result names of its own: an input is skipped only when those
// of every one of its models exist, in both analyses, and it keeps one row in the status file.
TEST_F(BatchResume, SkipExistingLooksForEveryModel)
{
    // 1LCD has three models, in mmCIF and in PDB; 1ubq has one, still named _m1.
    QDir().mkpath(path("models"));
    const QStringList ensembles { path("models/lcdcif.cif.gz"), path("models/lcdpdb.pdb.gz"), path("models/ubq.pdb") };
    ASSERT_TRUE(QFile::copy(testData("1lcd.cif.gz"), ensembles[0]));
    ASSERT_TRUE(QFile::copy(testData("1lcd.pdb.gz"), ensembles[1]));
    ASSERT_TRUE(QFile::copy(testData("1ubq.pdb"), ensembles[2]));
    const struct {
        QStringList analysis;
        std::size_t filesPerModel;
        const char* removed; // the suffix of a result file that goes from two models
    } cases[] = {
        { { "structure", "--calc-asa", "--analyze-bound", "--analyze-unbound", "--z-slice", "1" }, 4, "_unbound.tbl" },
        { { "interaction", "--contact-criterion", "1", "--write-contacts", "--write-binding-residues",
              "--write-binding-state" },
            6, "_binding_status.xml" },
    };
    int caseNumber = 0;
    for (const auto& [analysis, filesPerModel, removed] : cases) {
        SCOPED_TRACE(analysis.first().toStdString());
        const QString output = path(QStringLiteral("models%1").arg(++caseNumber));
        const QString statusFile = output + QStringLiteral(".tsv");
        const QStringList run = analysis
            + QStringList { "--models", "all", "--write-xml", "--write-table", "--timestamp", "202612181200",
                  "--output-dir", output, "--status-file", statusFile }
            + ensembles;
        const sToolResult first = runBatchTool(run);
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        const std::map<QString, QByteArray> complete = fileTree(output);
        ASSERT_EQ(complete.size(), 7u * filesPerModel);
        EXPECT_TRUE(complete.contains(QStringLiteral("lcdcif_202612181200_m3") + QLatin1String(removed)));
        EXPECT_TRUE(complete.contains(QStringLiteral("ubq_202612181200_m1") + QLatin1String(removed)));
        // One row per input; its atoms are those of every model (three of 844 for 1LCD).
        const std::map<QString, QList<QByteArray>> firstRows = statusRows(statusFile);
        ASSERT_EQ(firstRows.size(), 3u);
        EXPECT_EQ(firstRows.at(ensembles[0])[2], "2532");
        EXPECT_EQ(firstRows.at(ensembles[1])[2], "2532");

        const std::map<QString, QDateTime> before = modificationTimes(output);
        const sToolResult second = runBatchTool(QStringList(run) << "--skip-existing");
        EXPECT_EQ(second.exitCode, 0);
        EXPECT_TRUE(second.err.endsWith(QLatin1String("0 analysed, 0 failed, 3 skipped\n")))
            << second.err.toStdString();
        EXPECT_TRUE(modificationTimes(output) == before);

        // The last model's file of the mmCIF entry and the middle model's of the PDB entry go: both
        // entries are analysed again, every model of them.
        ASSERT_TRUE(QFile::remove(output + QStringLiteral("/lcdcif_202612181200_m3") + QLatin1String(removed)));
        ASSERT_TRUE(QFile::remove(output + QStringLiteral("/lcdpdb_202612181200_m2") + QLatin1String(removed)));
        const sToolResult third = runBatchTool(QStringList(run) << "--skip-existing");
        EXPECT_EQ(third.exitCode, 0);
        EXPECT_TRUE(third.err.endsWith(QLatin1String("2 analysed, 0 failed, 1 skipped\n"))) << third.err.toStdString();
        EXPECT_TRUE(
            third.err.contains(QStringLiteral("Skipped ") + ensembles[2] + QStringLiteral(": its results exist")));
        EXPECT_TRUE(fileTree(output) == complete);
        for (const auto& [name, time] : modificationTimes(output)) {
            if (name.startsWith(QLatin1String("ubq_")))
                EXPECT_EQ(time, before.at(name)) << name.toStdString();
            else
                EXPECT_NE(time, before.at(name)) << name.toStdString();
        }
        const std::map<QString, QList<QByteArray>> rows = statusRows(statusFile);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows.at(ensembles[0])[0], "ok");
        EXPECT_EQ(rows.at(ensembles[0])[2], "2532");
        EXPECT_EQ(rows.at(ensembles[1])[0], "ok");
        EXPECT_EQ(rows.at(ensembles[2])[0], "skipped");
        EXPECT_EQ(rows.at(ensembles[2])[1], "results exist");
    }
}

} // namespace
