// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_collect.h"

#include "path_bytes.h"
#include "result_plan.h"
#include "sqlite_library.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Which table each kind of CSV table goes to. A new kind of result table is one line here.
struct sCollectedKind {
    eResultContent content;
    const char* table;
    // Columns indexed besides file_id, each list one index, where the table has them.
    std::vector<std::vector<const char*>> indexes;
};

const std::vector<sCollectedKind>& collectedKinds()
{
    static const std::vector<sCollectedKind> kinds = {
        { eResultContent::bound, "residues", { { "pdb_id", "chain" }, { "residue_name" } } },
        { eResultContent::unbound, "residues", {} },
        { eResultContent::contacts, "contacts", { { "entry" }, { "chain_1" } } },
        { eResultContent::bindingResidues, "binding_residues", { { "pdb_id", "chain" } } },
        { eResultContent::bindingStatus, "binding_status", { { "pdb_id", "chain" } } },
        { eResultContent::interfaces, "interfaces", { { "pdb_id", "chain_1" }, { "bsa_total" } } },
        { eResultContent::interfaceResidues, "interface_residues", { { "pdb_id", "chain" } } },
    };
    return kinds;
}

// The sums of the residue rows that structures and chains hold.
const char* const areaColumns[] = { "asa_total", "asa_backbone", "asa_side_chain", "asa_polar", "asa_non_polar" };

// Columns before the CSV's own in every table.
const char* const leadingColumns[] = { "file_id", "entry", "stamp", "model" };

// A column of text: names, ids, chains, criteria. Every other column holds numbers (an empty
// cell is NULL; a cell that is not a number is kept as its text).
bool isTextColumn(const QByteArray& name)
{
    static const QList<QByteArray> parts = { "source_file", "pdb_id", "analysis_type", "chain", "residue_id",
        "residue_name", "criterion", "contact_types", "partner", "entry", "stamp" };
    return std::any_of(parts.begin(), parts.end(), [&](const QByteArray& part) { return name.startsWith(part); });
}

QByteArray quotedName(const QByteArray& name) { return '"' + QByteArray(name).replace("\"", "\"\"") + '"'; }

// RFC 4180 records of a whole file: quoted fields, doubled quotes, CRLF or LF line ends.
bool parseCsv(const QByteArray& text, std::vector<std::vector<QByteArray>>& records, QString& problem)
{
    std::vector<QByteArray> record;
    QByteArray field;
    bool quoted = false;
    bool fieldStarted = false;
    qsizetype line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                line += c == '\n';
                field += c;
            }
            continue;
        }
        if (c == '"' && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
            fieldStarted = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            fieldStarted = false;
            ++line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted) {
        problem = QStringLiteral("a quoted field is not closed before the end (line %1)").arg(line);
        return false;
    }
    if (fieldStarted || !field.isEmpty()) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    return true;
}

struct sResultName {
    const sCollectedKind* kind = nullptr;
    QString entry;
    QString stamp;
    std::optional<int> model;
};

// base "_" stamp ["_m" model] suffix, the names the runs give their results.
std::optional<sResultName> parseResultName(const QString& fileName)
{
    static const QRegularExpression stem(QStringLiteral("^(.+)_([0-9]{12})(?:_m([0-9]+))?$"));
    for (const sCollectedKind& kind : collectedKinds()) {
        const QString suffix = sPlannedResult { kind.content, eResultFormat::csv }.suffix();
        if (!fileName.endsWith(suffix))
            continue;
        const QRegularExpressionMatch match = stem.match(fileName.chopped(suffix.size()));
        if (!match.hasMatch())
            continue;
        sResultName name;
        name.kind = &kind;
        name.entry = match.captured(1);
        name.stamp = match.captured(2);
        if (match.hasCaptured(3))
            name.model = match.captured(3).toInt();
        return name;
    }
    return std::nullopt;
}

class cStatement {
public:
    cStatement() = default;
    cStatement(const cStatement&) = delete;
    cStatement& operator=(const cStatement&) = delete;
    ~cStatement() { sqliteLibrary().finalize(statement); }
    sqlite3_stmt* statement = nullptr;
};

class cDatabase {
public:
    // The prepared statements go first: a connection that still has them stays open.
    ~cDatabase()
    {
        statements.clear();
        if (db)
            sqliteLibrary().close(db);
    }

    bool open(const QString& path, QString& error)
    {
        if (QString reason; !loadSqliteLibrary(reason)) {
            error = QStringLiteral("Could not open database ") + path + QStringLiteral(": ") + reason;
            return false;
        }
        if (sqliteLibrary().open_v2(
                pathToBytes(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK) {
            error = QStringLiteral("Could not open database ") + path + QStringLiteral(": ") + message();
            return false;
        }
        // Another collect into the same file waits for this one's batch instead of failing.
        sqliteLibrary().busy_timeout(db, 600000);
        // The indexes of a large table are updated on every row: a cache of 256 MB keeps their
        // pages in memory. Each batch stays one atomic transaction; NORMAL leaves out the syncs
        // that guard only against a power cut in the middle of a commit, after which the
        // interrupted batch is loaded again anyway.
        QString pragmaError;
        return execute(
                   "PRAGMA cache_size = -262144; PRAGMA temp_store = MEMORY; PRAGMA synchronous = NORMAL", pragmaError)
            || (error = pragmaError, false);
    }

    bool execute(const QByteArray& sql, QString& error)
    {
        char* text = nullptr;
        if (sqliteLibrary().exec(db, sql.constData(), nullptr, nullptr, &text) == SQLITE_OK)
            return true;
        error = QString::fromUtf8(text ? text : "unknown error") + QStringLiteral(" (in: ")
            + QString::fromUtf8(sql.left(200)) + QLatin1Char(')');
        sqliteLibrary().free(text);
        return false;
    }

    sqlite3_stmt* prepare(const QByteArray& sql, QString& error)
    {
        auto& cached = statements[sql];
        if (!cached) {
            cached = std::make_unique<cStatement>();
            if (sqliteLibrary().prepare_v2(
                    db, sql.constData(), static_cast<int>(sql.size()), &cached->statement, nullptr)
                != SQLITE_OK) {
                error = message();
                statements.erase(sql);
                return nullptr;
            }
        }
        sqliteLibrary().reset(cached->statement);
        sqliteLibrary().clear_bindings(cached->statement);
        return cached->statement;
    }

    // The columns of a table, in order; empty when it does not exist.
    QList<QByteArray> columns(const QByteArray& table)
    {
        QList<QByteArray> names;
        sqlite3_stmt* statement = nullptr;
        const QByteArray sql = "PRAGMA table_info(" + quotedName(table) + ")";
        if (sqliteLibrary().prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqliteLibrary().step(statement) == SQLITE_ROW)
                names << QByteArray(reinterpret_cast<const char*>(sqliteLibrary().column_text(statement, 1)));
        }
        sqliteLibrary().finalize(statement);
        return names;
    }

    QString message() const { return QString::fromUtf8(db ? sqliteLibrary().errmsg(db) : "out of memory"); }

    sqlite3* db = nullptr;
    std::map<QByteArray, std::unique_ptr<cStatement>> statements;
    QHash<QByteArray, QSet<QByteArray>> knownColumns; // of the tables made or widened so far
};

bool bindText(sqlite3_stmt* statement, int index, const QByteArray& text)
{
    return sqliteLibrary().bind_text(
               statement, index, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT)
        == SQLITE_OK;
}

void bindCell(sqlite3_stmt* statement, int index, const QByteArray& cell, bool text)
{
    if (cell.isEmpty()) {
        sqliteLibrary().bind_null(statement, index);
        return;
    }
    if (!text) {
        char* end = nullptr;
        const double value = std::strtod(cell.constData(), &end);
        if (end == cell.constData() + cell.size()) {
            if (std::isnan(value))
                sqliteLibrary().bind_null(statement, index);
            else
                sqliteLibrary().bind_double(statement, index, value);
            return;
        }
    }
    bindText(statement, index, cell);
}

struct sAreaSums {
    qint64 residues = 0;
    double sums[std::size(areaColumns)] = {};
    bool present[std::size(areaColumns)] = {};
};

class cCollector {
public:
    explicit cCollector(cDatabase& database)
        : database(database)
    {
    }

    // After a rollback the tables and indexes made inside it are gone: they are asked again.
    void forgetSchema()
    {
        database.knownColumns.clear();
        indexed.clear();
    }

    bool prepareSchema(QString& error)
    {
        QByteArray areas;
        for (const char* column : areaColumns)
            areas += QByteArray(", ") + column + " REAL";
        return database.execute("CREATE TABLE IF NOT EXISTS files (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, "
                                "kind TEXT NOT NULL, entry TEXT NOT NULL, stamp TEXT NOT NULL, model INTEGER, "
                                "size INTEGER NOT NULL, mtime_ns INTEGER NOT NULL, rows INTEGER NOT NULL);"
                                "CREATE TABLE IF NOT EXISTS structures (file_id INTEGER NOT NULL, entry TEXT, "
                                "stamp TEXT, model INTEGER, source_file TEXT, pdb_id TEXT, analysis_type TEXT, "
                                "chains INTEGER, residues INTEGER"
                + areas
                + ");"
                  "CREATE TABLE IF NOT EXISTS chains (file_id INTEGER NOT NULL, entry TEXT, stamp TEXT, "
                  "model INTEGER, source_file TEXT, pdb_id TEXT, analysis_type TEXT, chain TEXT, residues INTEGER"
                + areas
                + ");"
                  "CREATE INDEX IF NOT EXISTS structures_file ON structures(file_id);"
                  "CREATE INDEX IF NOT EXISTS structures_pdb_id ON structures(pdb_id);"
                  "CREATE INDEX IF NOT EXISTS chains_file ON chains(file_id);"
                  "CREATE INDEX IF NOT EXISTS chains_pdb_id ON chains(pdb_id, chain);",
            error);
    }

    // Makes the table, or adds the columns it lacks, with an index on file_id for replacing a
    // file's rows and the kind's own indexes.
    bool ensureTable(const sCollectedKind& kind, const std::vector<QByteArray>& header, QString& error)
    {
        const QByteArray table = kind.table;
        QSet<QByteArray>& known = database.knownColumns[table];
        if (known.isEmpty()) {
            const QList<QByteArray> existing = database.columns(table);
            known = QSet<QByteArray>(existing.begin(), existing.end());
        }
        if (known.isEmpty()) {
            QByteArray sql = "CREATE TABLE " + quotedName(table)
                + " (file_id INTEGER NOT NULL, entry TEXT, stamp TEXT, "
                  "model INTEGER";
            for (const char* column : leadingColumns)
                known.insert(column);
            for (const QByteArray& column : header) {
                sql += ", " + quotedName(column) + (isTextColumn(column) ? " TEXT" : " REAL");
                known.insert(column);
            }
            sql += ");CREATE INDEX IF NOT EXISTS " + quotedName(table + "_file") + " ON " + quotedName(table)
                + "(file_id);";
            if (!database.execute(sql, error))
                return false;
        } else {
            for (const QByteArray& column : header) {
                if (known.contains(column))
                    continue;
                if (!database.execute("ALTER TABLE " + quotedName(table) + " ADD COLUMN " + quotedName(column)
                            + (isTextColumn(column) ? " TEXT" : " REAL"),
                        error))
                    return false;
                known.insert(column);
            }
        }
        for (const std::vector<const char*>& index : kind.indexes) {
            QByteArray name = table;
            QByteArray list;
            bool complete = true;
            for (const char* column : index) {
                complete = complete && known.contains(column);
                name += QByteArray("_") + column;
                list += (list.isEmpty() ? "" : ", ") + quotedName(column);
            }
            if (complete && !indexed.contains(name)) {
                if (!database.execute("CREATE INDEX IF NOT EXISTS " + quotedName(name) + " ON " + quotedName(table)
                            + "(" + list + ")",
                        error))
                    return false;
                indexed.insert(name);
            }
        }
        return true;
    }

    bool removeRows(qint64 fileId, QString& error)
    {
        QSet<QByteArray> tables { "structures", "chains" };
        for (const sCollectedKind& kind : collectedKinds())
            tables.insert(kind.table);
        for (const QByteArray& table : std::as_const(tables)) {
            if (!database.knownColumns.contains(table) && database.columns(table).isEmpty())
                continue;
            sqlite3_stmt* statement
                = database.prepare("DELETE FROM " + quotedName(table) + " WHERE file_id = ?", error);
            if (!statement)
                return false;
            sqliteLibrary().bind_int64(statement, 1, fileId);
            if (sqliteLibrary().step(statement) != SQLITE_DONE) {
                error = database.message();
                return false;
            }
        }
        return true;
    }

    // One file's rows; false with the problem when the file is not a table of its kind (its
    // rows are then rolled back by the caller) or the database fails (databaseFailed set).
    bool load(qint64 fileId, const sResultName& name, const QString& path, qint64& rows, QString& problem,
        bool& databaseFailed)
    {
        databaseFailed = false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            problem = file.errorString();
            return false;
        }
        std::vector<std::vector<QByteArray>> records;
        if (!parseCsv(file.readAll(), records, problem))
            return false;
        if (records.empty()) {
            problem = QStringLiteral("no header row");
            return false;
        }
        const std::vector<QByteArray>& header = records.front();
        QSet<QByteArray> seen;
        for (const QByteArray& column : header) {
            if (column.isEmpty() || seen.contains(column)
                || std::any_of(std::begin(leadingColumns), std::end(leadingColumns),
                    [&](const char* leading) { return column == leading; })) {
                problem = QStringLiteral("column \"%1\" is empty, repeated or reserved").arg(QString::fromUtf8(column));
                return false;
            }
            seen.insert(column);
        }
        if (!ensureTable(*name.kind, header, problem)) {
            databaseFailed = true;
            return false;
        }
        QByteArray sql = "INSERT INTO " + quotedName(name.kind->table) + " (file_id, entry, stamp, model";
        QByteArray values = "?, ?, ?, ?";
        std::vector<bool> text;
        for (const QByteArray& column : header) {
            sql += ", " + quotedName(column);
            values += ", ?";
            text.push_back(isTextColumn(column));
        }
        sql += ") VALUES (" + values + ")";
        const QByteArray entry = name.entry.toUtf8();
        const QByteArray stamp = name.stamp.toLatin1();

        // Residue tables give the structure's and each chain's counts and area sums.
        const bool residues
            = name.kind->content == eResultContent::bound || name.kind->content == eResultContent::unbound;
        auto columnIndex = [&](const char* column) -> qsizetype {
            const auto found = std::find(header.begin(), header.end(), QByteArray(column));
            return found == header.end() ? -1 : found - header.begin();
        };
        qsizetype areaIndex[std::size(areaColumns)];
        for (std::size_t a = 0; a < std::size(areaColumns); ++a)
            areaIndex[a] = columnIndex(areaColumns[a]);
        const qsizetype chainIndex = columnIndex("chain");
        const qsizetype sourceIndex = columnIndex("source_file");
        const qsizetype pdbIndex = columnIndex("pdb_id");
        const qsizetype typeIndex = columnIndex("analysis_type");
        sAreaSums whole;
        std::vector<std::pair<QByteArray, sAreaSums>> chains;

        // One statement for every row of the file: the cells rebind each of its parameters.
        sqlite3_stmt* const statement = database.prepare(sql, problem);
        if (!statement) {
            databaseFailed = true;
            return false;
        }
        rows = 0;
        for (std::size_t r = 1; r < records.size(); ++r) {
            const std::vector<QByteArray>& record = records[r];
            if (record.size() == 1 && record.front().isEmpty())
                continue;
            if (record.size() != header.size()) {
                problem = QStringLiteral("record %1 has %2 fields, the header %3")
                              .arg(r + 1)
                              .arg(record.size())
                              .arg(header.size());
                return false;
            }
            sqliteLibrary().reset(statement);
            sqliteLibrary().bind_int64(statement, 1, fileId);
            bindText(statement, 2, entry);
            bindText(statement, 3, stamp);
            if (name.model)
                sqliteLibrary().bind_int(statement, 4, *name.model);
            for (std::size_t c = 0; c < record.size(); ++c)
                bindCell(statement, static_cast<int>(c) + 5, record[c], text[c]);
            if (sqliteLibrary().step(statement) != SQLITE_DONE) {
                problem = database.message();
                databaseFailed = true;
                return false;
            }
            ++rows;
            if (!residues)
                continue;
            const QByteArray chain = chainIndex >= 0 ? record[static_cast<std::size_t>(chainIndex)] : QByteArray();
            if (chains.empty() || chains.back().first != chain)
                chains.emplace_back(chain, sAreaSums {});
            for (sAreaSums* sums : { &whole, &chains.back().second }) {
                ++sums->residues;
                for (std::size_t a = 0; a < std::size(areaColumns); ++a) {
                    if (areaIndex[a] < 0 || record[static_cast<std::size_t>(areaIndex[a])].isEmpty())
                        continue;
                    sums->sums[a] += std::strtod(record[static_cast<std::size_t>(areaIndex[a])].constData(), nullptr);
                    sums->present[a] = true;
                }
            }
        }
        if (!residues)
            return true;

        // The structure's values from its first row; a table without rows has none.
        const std::vector<QByteArray> first = records.size() > 1 ? records[1] : std::vector<QByteArray>();
        auto firstValue = [&](qsizetype index) {
            return index >= 0 && !first.empty() ? first[static_cast<std::size_t>(index)] : QByteArray();
        };
        auto insertSums = [&](const QByteArray& table, const std::optional<QByteArray>& chain, qint64 chainCount,
                              const sAreaSums& sums) {
            QByteArray columns = "file_id, entry, stamp, model, source_file, pdb_id, analysis_type, ";
            columns += chain ? "chain, residues" : "chains, residues";
            QByteArray marks = "?, ?, ?, ?, ?, ?, ?, ?, ?";
            for (const char* column : areaColumns) {
                columns += QByteArray(", ") + column;
                marks += ", ?";
            }
            sqlite3_stmt* statement
                = database.prepare("INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ")", problem);
            if (!statement)
                return false;
            sqliteLibrary().bind_int64(statement, 1, fileId);
            bindText(statement, 2, entry);
            bindText(statement, 3, stamp);
            if (name.model)
                sqliteLibrary().bind_int(statement, 4, *name.model);
            bindCell(statement, 5, firstValue(sourceIndex), true);
            bindCell(statement, 6, firstValue(pdbIndex), true);
            bindCell(statement, 7, firstValue(typeIndex), true);
            if (chain)
                bindText(statement, 8, *chain);
            else
                sqliteLibrary().bind_int64(statement, 8, chainCount);
            sqliteLibrary().bind_int64(statement, 9, sums.residues);
            for (std::size_t a = 0; a < std::size(areaColumns); ++a) {
                if (sums.present[a])
                    sqliteLibrary().bind_double(statement, static_cast<int>(a) + 10, sums.sums[a]);
            }
            if (sqliteLibrary().step(statement) != SQLITE_DONE) {
                problem = database.message();
                return false;
            }
            return true;
        };
        // A chain may come back later in a table; it is counted once.
        QSet<QByteArray> distinctChains;
        for (const auto& [chain, sums] : chains)
            distinctChains.insert(chain);
        if (!insertSums("structures", std::nullopt, distinctChains.size(), whole)) {
            databaseFailed = true;
            return false;
        }
        for (const auto& [chain, sums] : chains) {
            if (!insertSums("chains", chain, 0, sums)) {
                databaseFailed = true;
                return false;
            }
        }
        return true;
    }

private:
    cDatabase& database;
    QSet<QByteArray> indexed;
};

struct sKnownFile {
    qint64 id = 0;
    qint64 size = 0;
    qint64 modified = 0;
    bool seen = false;
};

struct sPendingFile {
    QString relative;
    QString path;
    sResultName name;
    qint64 size = 0;
    qint64 modified = 0;
    qint64 id = 0; // 0: new
};

// Size and modification time to the nanosecond: a result recomputed within the same second
// still counts as changed.
bool fileState(const QString& path, qint64& size, qint64& modified)
{
    struct stat status { };
    if (::stat(pathToBytes(path).constData(), &status) != 0)
        return false;
    size = status.st_size;
    modified = static_cast<qint64>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return true;
}

} // namespace

bool collectArchive(const QString& outputDirectory, const QString& databasePath, sCollectCounts& counts,
    QStringList& problems, QString& error, int filesPerTransaction)
{
    counts = {};
    if (!QFileInfo(outputDirectory).isDir()) {
        error = QStringLiteral("Could not open directory ") + outputDirectory + QStringLiteral(": No such directory");
        return false;
    }
    cDatabase database;
    if (!database.open(databasePath, error))
        return false;
    cCollector collector(database);
    if (!collector.prepareSchema(error))
        return false;

    QHash<QString, sKnownFile> known;
    {
        sqlite3_stmt* statement = database.prepare("SELECT id, path, size, mtime_ns FROM files", error);
        if (!statement)
            return false;
        while (sqliteLibrary().step(statement) == SQLITE_ROW) {
            known.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqliteLibrary().column_text(statement, 1))),
                { sqliteLibrary().column_int64(statement, 0), sqliteLibrary().column_int64(statement, 2),
                    sqliteLibrary().column_int64(statement, 3), false });
        }
    }

    // Result files only: hidden temporary files and the database itself are passed over.
    const QDir root(outputDirectory);
    const QString databaseFile = QFileInfo(databasePath).absoluteFilePath();
    std::vector<sPendingFile> pending;
    QDirIterator it(outputDirectory, { QStringLiteral("*.csv") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const std::optional<sResultName> name = parseResultName(info.fileName());
        if (!name || info.absoluteFilePath() == databaseFile)
            continue;
        sPendingFile file { root.relativeFilePath(path), path, *name, 0, 0, 0 };
        if (!fileState(path, file.size, file.modified))
            continue;
        if (const auto found = known.find(file.relative); found != known.end()) {
            found->seen = true;
            if (found->size == file.size && found->modified == file.modified) {
                ++counts.unchanged;
                continue;
            }
            file.id = found->id;
        }
        pending.push_back(std::move(file));
    }

    // One transaction per batch: an interrupted collect keeps every batch before it, and the
    // files of the batch it was in are loaded again next time.
    for (std::size_t start = 0; start < pending.size(); start += static_cast<std::size_t>(filesPerTransaction)) {
        if (!database.execute("BEGIN IMMEDIATE", error))
            return false;
        const std::size_t end = std::min(pending.size(), start + static_cast<std::size_t>(filesPerTransaction));
        for (std::size_t i = start; i < end; ++i) {
            sPendingFile& file = pending[i];
            if (!database.execute("SAVEPOINT one_file", error))
                return false;
            const bool replacing = file.id != 0;
            if (replacing && !collector.removeRows(file.id, error))
                return false;
            sqlite3_stmt* statement = database.prepare(
                "INSERT INTO files (id, path, kind, entry, stamp, model, size, mtime_ns, rows) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0) ON CONFLICT(path) DO UPDATE SET size = excluded.size, "
                "mtime_ns = excluded.mtime_ns, rows = 0",
                error);
            if (!statement)
                return false;
            if (replacing)
                sqliteLibrary().bind_int64(statement, 1, file.id);
            bindText(statement, 2, file.relative.toUtf8());
            bindText(statement, 3, file.name.kind->table);
            bindText(statement, 4, file.name.entry.toUtf8());
            bindText(statement, 5, file.name.stamp.toLatin1());
            if (file.name.model)
                sqliteLibrary().bind_int(statement, 6, *file.name.model);
            sqliteLibrary().bind_int64(statement, 7, file.size);
            sqliteLibrary().bind_int64(statement, 8, file.modified);
            if (sqliteLibrary().step(statement) != SQLITE_DONE) {
                error = database.message();
                return false;
            }
            const qint64 id = replacing ? file.id : sqliteLibrary().last_insert_rowid(database.db);
            qint64 rows = 0;
            QString problem;
            bool databaseFailed = false;
            if (!collector.load(id, file.name, file.path, rows, problem, databaseFailed)) {
                if (databaseFailed) {
                    error = QStringLiteral("Could not write database ") + databasePath + QStringLiteral(": ") + problem;
                    return false;
                }
                // Left out, rows and all, and tried again by the next collect; a replaced
                // file's earlier rows go with it, since they no longer describe the file.
                if (!database.execute("ROLLBACK TO one_file; RELEASE one_file", error))
                    return false;
                collector.forgetSchema();
                if (replacing) {
                    if (!collector.removeRows(file.id, error)
                        || !database.execute("DELETE FROM files WHERE id = " + QByteArray::number(file.id), error))
                        return false;
                }
                problems << file.path + QStringLiteral(": ") + problem;
                ++counts.failed;
                continue;
            }
            sqlite3_stmt* rowCount = database.prepare("UPDATE files SET rows = ? WHERE id = ?", error);
            if (!rowCount)
                return false;
            sqliteLibrary().bind_int64(rowCount, 1, rows);
            sqliteLibrary().bind_int64(rowCount, 2, id);
            if (sqliteLibrary().step(rowCount) != SQLITE_DONE || !database.execute("RELEASE one_file", error)) {
                error = database.message();
                return false;
            }
            counts.rows += rows;
            ++(replacing ? counts.replaced : counts.added);
        }
        if (!database.execute("COMMIT", error))
            return false;
    }

    // Files gone from the folder take their rows with them.
    std::vector<qint64> gone;
    for (const sKnownFile& file : std::as_const(known)) {
        if (!file.seen)
            gone.push_back(file.id);
    }
    if (!gone.empty()) {
        if (!database.execute("BEGIN IMMEDIATE", error))
            return false;
        for (const qint64 id : gone) {
            if (!collector.removeRows(id, error)
                || !database.execute("DELETE FROM files WHERE id = " + QByteArray::number(id), error))
                return false;
            ++counts.removed;
        }
        if (!database.execute("COMMIT", error))
            return false;
    }
    return true;
}

int runCollectCommand(const QStringList& arguments)
{
    auto print = [](const QString& text) {
        const QByteArray bytes = QByteArrayLiteral("zelkon-batch: ") + printableText(text) + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    };
    static const char usage[] = "Usage: zelkon-batch collect OUTDIR --into FILE.sqlite [--quiet]\n"
                                "\n"
                                "Loads every CSV table of the results below OUTDIR into one SQLite database: tables\n"
                                "structures, chains, residues, contacts, binding_residues, binding_status,\n"
                                "interfaces and interface_residues, with the CSV's columns after file_id, entry,\n"
                                "stamp and model; files lists every result file loaded. Collecting again adds new\n"
                                "files, replaces changed ones and removes those that are gone.\n";
    QString outputDirectory;
    QString databasePath;
    bool quiet = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument == QLatin1String("--quiet") || argument == QLatin1String("-q")) {
            quiet = true;
        } else if (argument == QLatin1String("--into") && i + 1 < arguments.size()) {
            databasePath = arguments[++i];
        } else if (argument.startsWith(QLatin1String("--into="))) {
            databasePath = argument.mid(7);
        } else if (!argument.startsWith(QLatin1Char('-')) && outputDirectory.isEmpty()) {
            outputDirectory = argument;
        } else {
            print(QStringLiteral("collect: unexpected argument \"%1\"").arg(argument));
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (outputDirectory.isEmpty() || databasePath.isEmpty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    sCollectCounts counts;
    QStringList problems;
    QString error;
    const bool collected = collectArchive(outputDirectory, databasePath, counts, problems, error);
    for (const QString& problem : std::as_const(problems))
        print(problem);
    if (!collected) {
        print(error);
        return 2;
    }
    if (!quiet) {
        print(QStringLiteral("%1 files added, %2 replaced, %3 removed, %4 unchanged, %5 failed; %6 rows loaded")
                  .arg(counts.added)
                  .arg(counts.replaced)
                  .arg(counts.removed)
                  .arg(counts.unchanged)
                  .arg(counts.failed)
                  .arg(counts.rows));
    }
    return counts.failed == 0 ? 0 : 1;
}
