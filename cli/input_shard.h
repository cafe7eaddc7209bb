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
