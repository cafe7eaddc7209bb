// SPDX-License-Identifier: GPL-3.0-or-later
// `zelkon-batch collect OUTDIR --into archive.sqlite`: every CSV table of an output folder in one
// SQLite database, so that the whole archive is queried at once instead of file by file.
//
// Each kind of CSV table has its table (residues, contacts, binding_residues, binding_status,
// interfaces, interface_residues) with the CSV's columns and, before them, the result file's id
// in the table `files`, the entry (the input's base name), the stamp and the model (or NULL).
// `structures` and `chains` hold, per residue table and per chain of it, the counts and the sums
// of the residues' areas. Collecting again adds the new files, replaces those that changed (a
// recomputed result) and removes those that are gone; one transaction per batch of files, so an
// interrupted collect leaves the database as its last whole batch left it.
#pragma once

#include <QString>
#include <QStringList>

struct sCollectCounts {
    qint64 added = 0;
    qint64 replaced = 0;
    qint64 removed = 0;
    qint64 unchanged = 0;
    qint64 failed = 0; // files that could not be read or are not well-formed tables
    qint64 rows = 0; // rows loaded by this collect
};

// Collects every result CSV below outputDirectory into the database at databasePath (made when
// missing). Files that cannot be loaded are reported through problems and left out, to be tried
// again next time. False with a message when the database cannot be opened or written.
bool collectArchive(const QString& outputDirectory, const QString& databasePath, sCollectCounts& counts,
    QStringList& problems, QString& error, int filesPerTransaction = 500);

// The command: its arguments after "collect". Exit status 0, 1 when some file could not be
// loaded, 2 for a usage error or a database that cannot be written.
int runCollectCommand(const QStringList& arguments);
