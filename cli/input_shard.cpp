// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_shard.h"

#include "input_list.h"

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

QString shardListPath(const QString& pattern, const sInputShard& shard)
{
    const int width = static_cast<int>(QString::number(shard.count).size());
    QString path = pattern;
    return path.replace(QLatin1String("{shard}"), QStringLiteral("%1").arg(shard.index, width, 10, QLatin1Char('0')));
}

bool gatherInputs(QStringList& files, const QStringList& listPaths, const std::optional<sInputShard>& shard,
    qsizetype& wholeCount, QString& error)
{
    qsizetype index = 0; // of the inputs that the interleaved parts are taken from
    qsizetype ownParts = 0; // entries of lists split beforehand
    bool splitList = false;
    QStringList kept;
    // Asked for every entry in turn: whether this shard keeps it.
    auto keep = [&] {
        const bool own = !shard || inShard(index, *shard);
        ++index;
        return own;
    };
    auto take = [&](QString&& entry) { kept << std::move(entry); };
    for (QString& file : files) {
        if (keep())
            take(std::move(file));
    }
    for (const QString& listPath : listPaths) {
        QString reason;
        bool read = false;
        QString path = listPath;
        if (shard && listPath.contains(QLatin1String("{shard}"))) {
            // The file is this shard's part already: all of it is taken.
            path = shardListPath(listPath, *shard);
            splitList = true;
            read = readListEntries(
                path,
                [&](QString&& entry) {
                    kept << std::move(entry);
                    ++ownParts;
                },
                reason);
        } else {
            read = readListEntries(path, take, reason, keep);
        }
        if (!read) {
            error = QStringLiteral("Could not open file ") + path + QStringLiteral(": ") + reason;
            return false;
        }
    }
    files = std::move(kept);
    // The other parts of a list split beforehand are not seen here; an empty part is a shard with
    // nothing to do, as an interleaved shard beyond the list's end.
    wholeCount = index + ownParts;
    if (splitList && wholeCount == 0)
        wholeCount = 1;
    return true;
}
