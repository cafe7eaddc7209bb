// SPDX-License-Identifier: GPL-3.0-or-later
// The database of an output folder: every CSV table's rows in the table of its kind, the
// structures and chains made from the residue tables, and collecting again touching only the
// files that were added, recomputed or removed since.
#include "archive_collect.h"
#include "batch_tool.h"

#include <sqlite3.h>

#include <QThread>

#include <map>

namespace {

const QString stamp = QStringLiteral("202612181200");

// One number from the database.
qint64 scalar(const QString& database, const char* sql)
{
    sqlite3* db = nullptr;
    qint64 value = -1;
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        else
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

// Data rows of the CSV tables below a folder whose names end in suffix (their fields hold no
// line ends).
qint64 csvRows(const QString& root, const QString& suffix)
{
    qint64 rows = 0;
    for (const auto& [name, bytes] : fileTree(root)) {
        if (name.endsWith(suffix))
            rows += bytes.count("\r\n") - 1;
    }
    return rows;
}

class ArchiveCollect : public BatchToolTest {
protected:
    void SetUp() override
    {
        BatchToolTest::SetUp();
        if (HasFatalFailure())
            return;
        output = folder(QStringLiteral("out"));
        database = scratch.filePath(QStringLiteral("archive.sqlite"));
        ASSERT_EQ(structureRun({ testData("1ubq.pdb"), testData("1hpv.pdb"), testData("1a0q.pdb") }).exitCode, 0);
        // The shipped example configuration of each analysis.
        const sToolResult interaction
            = runBatchTool({ "interaction", "--config", bundledData("examples/interaction.cfg"), "--output-dir", output,
                "--output-layout", "divided", "--timestamp", stamp, testData("1hpv.pdb"), testData("1tii.pdb") });
        ASSERT_EQ(interaction.exitCode, 0) << interaction.err.toStdString();
    }

    sToolResult structureRun(const QStringList& inputs) const
    {
        return runBatchTool(QStringList { "structure", "--config", bundledData("examples/structure.cfg"), "--z-slice",
                                "0.5", "--output-dir", output, "--output-layout", "divided", "--timestamp", stamp }
            + inputs);
    }

    sToolResult collect() const { return runBatchTool({ "collect", output, "--into", database }); }

    QString output;
    QString database;
};

TEST_F(ArchiveCollect, EveryCsvRowInTheTableOfItsKind)
{
    const sToolResult first = collect();
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const std::map<const char*, QString> tables = {
        { "SELECT count(*) FROM residues", QStringLiteral("bound.csv") }, // bound and unbound
        { "SELECT count(*) FROM contacts", QStringLiteral("_contacts.csv") },
        { "SELECT count(*) FROM binding_residues", QStringLiteral("_binding_residues.csv") },
        { "SELECT count(*) FROM binding_status", QStringLiteral("_binding_status.csv") },
        { "SELECT count(*) FROM interfaces", QStringLiteral("_interfaces.csv") },
        { "SELECT count(*) FROM interface_residues", QStringLiteral("_interface_residues.csv") },
    };
    for (const auto& [sql, suffix] : tables) {
        EXPECT_EQ(scalar(database, sql), csvRows(output, suffix)) << sql;
        EXPECT_GT(scalar(database, sql), 0) << sql;
    }
    // One structure row per residue table, its chains and residues counted, its areas summed.
    EXPECT_EQ(scalar(database, "SELECT count(*) FROM structures"), 6);
    EXPECT_EQ(scalar(database, "SELECT chains FROM structures WHERE pdb_id = '1HPV' AND analysis_type = 'bound'"), 2);
    EXPECT_EQ(scalar(database, "SELECT sum(residues) FROM structures"), csvRows(output, QStringLiteral("bound.csv")));
    EXPECT_EQ(scalar(database,
                  "SELECT count(*) FROM structures s WHERE abs(s.asa_total - (SELECT sum(asa_total) FROM chains c "
                  "WHERE c.file_id = s.file_id)) > 1e-6"),
        0);
    EXPECT_EQ(scalar(database, "SELECT count(*) FROM residues WHERE stamp = '202612181200' AND model IS NULL"),
        csvRows(output, QStringLiteral("bound.csv")));
    // Numbers are numbers, residue ids text ("52A" beside "52").
    EXPECT_EQ(scalar(database, "SELECT count(*) FROM residues WHERE typeof(asa_total) NOT IN ('real', 'null')"), 0);
    EXPECT_EQ(scalar(database, "SELECT count(*) FROM residues WHERE typeof(residue_id) != 'text'"), 0);
}

TEST_F(ArchiveCollect, CollectingAgainTouchesOnlyWhatChanged)
{
    ASSERT_EQ(collect().exitCode, 0);
    const qint64 residues = scalar(database, "SELECT count(*) FROM residues");
    const qint64 files = scalar(database, "SELECT count(*) FROM files");

    const sToolResult unchanged = collect();
    EXPECT_TRUE(unchanged.err.contains(QStringLiteral("0 files added, 0 replaced, 0 removed, %1 unchanged").arg(files)))
        << unchanged.err.toStdString();

    // 1hpv recomputed: its two residue tables are replaced, rows and all; a result deleted takes
    // its rows along; a file that is no table is reported and left out, the rest loaded.
    const qint64 before = scalar(database, "SELECT max(rowid) FROM residues");
    QThread::msleep(20);
    ASSERT_EQ(structureRun({ testData("1hpv.pdb") }).exitCode, 0);
    ASSERT_TRUE(QFile::remove(output + QStringLiteral("/ub/1ubq_") + stamp + QStringLiteral("_unbound.csv")));
    QDir().mkpath(output + QStringLiteral("/xx"));
    writeTextFile(output + QStringLiteral("/xx/9bad_") + stamp + QStringLiteral("_bound.csv"),
        "source_file,pdb_id,chain\r\n\"unclosed,1,A\r\n");
    const sToolResult again = collect();
    EXPECT_EQ(again.exitCode, 1) << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(
        QStringLiteral("0 files added, 2 replaced, 1 removed, %1 unchanged, 1 failed").arg(files - 3)))
        << again.err.toStdString();
    EXPECT_TRUE(again.err.contains(QStringLiteral("9bad_") + stamp + QStringLiteral("_bound.csv: a quoted field")))
        << again.err.toStdString();
    const qint64 ubiquitin = csvRows(output, QStringLiteral("1ubq_") + stamp + QStringLiteral("_bound.csv"));
    EXPECT_EQ(scalar(database, "SELECT count(*) FROM residues"), residues - ubiquitin);
    // Only 1hpv's rows are new.
    const QByteArray newRows = "SELECT count(DISTINCT entry) FROM residues WHERE rowid > " + QByteArray::number(before);
    EXPECT_EQ(scalar(database, newRows.constData()), 1);
    EXPECT_EQ(scalar(database, "SELECT count(*) FROM structures WHERE entry = '1ubq'"), 1);
    EXPECT_EQ(scalar(database, "SELECT count(*) FROM files WHERE path LIKE '%9bad%'"), 0);
}

} // namespace
