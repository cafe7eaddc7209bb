// SPDX-License-Identifier: GPL-3.0-or-later
// One of N parts of an input list, so that many tasks share one list without splitting it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The index-th (1 to count) of count parts. Parts are interleaved: entry i (from 0) of the list
// belongs to part i mod count + 1. Neighbouring entries of an archive listing, which are often
// of one kind, are spread over all parts, and entries appended to the list later do not move
// earlier entries to another part.
struct sInputShard {
    unsigned index = 1;
    unsigned count = 1;
};

// Parses "K/N" with 1 <= K <= N. Nothing for any other text.
std::optional<sInputShard> parseInputShard(const QString& text);

// The entries of the list that belong to the shard, in list order (possibly none).
QStringList selectShard(const QStringList& files, const sInputShard& shard);

// Whether the entry at index (from 0) of the whole list belongs to the shard.
inline bool inShard(qsizetype index, const sInputShard& shard) { return index % shard.count == shard.index - 1; }

// The inputs of a run: files (the FILE arguments) followed by the entries of every list, each
// list read as a stream. With a shard only its own entries are kept, so the memory follows the
// shard, not the list. A list path holding "{shard}" is a list split beforehand, one file per
// shard: the shard's number takes the place of "{shard}", zero-padded to the digits of the
// shard count (shard 7 of 2000: "0007", as `split -n r/2000 --numeric-suffixes=1 -a 4` names
// its parts), and every entry of that file is the shard's. wholeCount is the number of inputs
// before the shard took its part. False with a message naming the list that cannot be read.
bool gatherInputs(QStringList& files, const QStringList& listPaths, const std::optional<sInputShard>& shard,
    qsizetype& wholeCount, QString& error);

// A list path of a list split per shard, with the shard's number in place of "{shard}".
QString shardListPath(const QString& pattern, const sInputShard& shard);
