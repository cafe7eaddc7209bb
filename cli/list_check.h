// SPDX-License-Identifier: GPL-3.0-or-later
// `zelkon-batch check-list LIST...`: the check of a whole input list that no shard can make
// alone, run once before the shards: no two entries may share a base name, since their results
// would have the same names. One pass over the lists in bounded memory, whatever their length.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Two entries (their indexes from 0 in the lists taken together) whose base names agree.
struct sSharedBaseName {
    qint64 first = 0;
    qint64 second = 0;
    QString firstPath;
    QString secondPath;
};

struct sListCheck {
    qint64 entries = 0;
    std::vector<sSharedBaseName> shared; // in the order of their second entries, at most the limit asked
    qint64 sharedCount = 0; // every later entry whose base name an earlier one has
};

// Checks the lists taken together. Keeps at most `chunkEntries` names' hashes in memory at a
// time; longer lists are sorted in runs in temporary files under tempDirectory and merged. False
// with a message naming the list that could not be read or the file that could not be written.
bool checkInputLists(const QStringList& listPaths, sListCheck& result, QString& error, std::size_t chunkEntries,
    const QString& tempDirectory, std::size_t reportLimit = 100);

// The command: its arguments after "check-list". Prints the shared names (exit status 2) or
// "N entries, no two share a base name" (0) on standard error.
int runListCheckCommand(const QStringList& arguments);
