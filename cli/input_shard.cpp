// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_shard.h"

#include <algorithm>

// Parses a shard written as K/N and picks its entries by stepping through the list. selectShard
// relies on the range parseInputShard enforces: an index of 0 would wrap the unsigned start, and a
// count of 0 would never advance.
std::optional<sInputShard> parseInputShard(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    if (parts.size() != 2)
        return std::nullopt;
    bool indexOk = false;
    bool countOk = false;
    const unsigned index = parts[0].toUInt(&indexOk);
    const unsigned count = parts[1].toUInt(&countOk);
    // toUInt accepts surrounding blanks and a sign; a shard is written plainly.
    auto plainDigits = [](const QString& part) {
        return !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    };
    if (!indexOk || !countOk || !plainDigits(parts[0]) || !plainDigits(parts[1]) || index < 1 || index > count)
        return std::nullopt;
    return sInputShard { index, count };
}

QStringList selectShard(const QStringList& files, const sInputShard& shard)
{
    QStringList selected;
    // Shard 2/3 of seven entries takes positions 1 and 4; an index beyond the list's length
    // selects nothing.
    for (qsizetype i = shard.index - 1; i < files.size(); i += shard.count)
        selected << files[i];
    return selected;
}
