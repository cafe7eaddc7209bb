// SPDX-License-Identifier: GPL-3.0-or-later
#include "list_check.h"

#include "input_list.h"
#include "path_bytes.h"
#include "result_plan.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <queue>

namespace {

// A base name's hash beside its entry's index: sorted by hash, equal names come together, the
// earlier entry first.
struct sNameKey {
    quint64 hash;
    qint64 index;
    // The index decides between equal hashes, so the first key of each hash group is its earliest
    // entry. The pairing further down relies on this.
    bool operator<(const sNameKey& other) const { return hash != other.hash ? hash < other.hash : index < other.index; }
};

quint64 baseNameHash(const QString& path)
{
    // Two independent 32-bit halves: a 64-bit hash, so that names collide by chance about once in
    // 10^19 pairs; every collision is checked against the names themselves.
    const QString name = resultBaseName(path);
    // qHash returns a size_t, so each result is cut to its low 32 bits before the halves are
    // joined. Without the mask on the second, its upper bits would run into the first half.
    return (static_cast<quint64>(qHash(name, 0x9e3779b9U) & 0xffffffffU) << 32)
        | (static_cast<quint64>(qHash(name, 0x85ebca6bU)) & 0xffffffffU);
}

// A sorted run of keys in a temporary file, read back a block at a time.
class cRunReader {
public:
    // Only a reference to the file is kept, so the file must outlive the reader. The rewind is
    // needed because writing the run left the position at its end.
    explicit cRunReader(QTemporaryFile& file)
        : file(file)
    {
        file.seek(0);
    }
    bool next(sNameKey& key)
    {
        // Both values start at 0, so the first call loads a block as well.
        if (position == buffer.size()) {
            buffer.resize(4096);
            const qint64 got = file.read(
                reinterpret_cast<char*>(buffer.data()), static_cast<qint64>(buffer.size() * sizeof(sNameKey)));
            // The last block is usually short: a run of 5000 keys comes as 4096, then 904, then
            // none, which ends the run.
            buffer.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(sNameKey) : 0);
            position = 0;
            if (buffer.empty())
                return false;
        }
        key = buffer[position++];
        return true;
    }

private:
    QTemporaryFile& file;
    std::vector<sNameKey> buffer;
    std::size_t position = 0;
};

} // namespace

// Works as an external sort on hash and index alone, 16 bytes an entry, and reads the lists again
// for paths only if hashes agree. Entries that share a name are a result, not a failure: the
// function still returns true and the caller must look at sharedCount. False means that a list or
// a temporary file failed, with the message in error.
bool checkInputLists(const QStringList& listPaths, sListCheck& result, QString& error, std::size_t chunkEntries,
    const QString& tempDirectory, std::size_t reportLimit)
{
    result = {};
    // With 0 or 1 every single entry would become a temporary file of its own.
    chunkEntries = std::max<std::size_t>(chunkEntries, 2);
    std::vector<sNameKey> chunk;
    // At most 2^20 keys are reserved up front, so a short list does not claim the memory of a full
    // chunk.
    chunk.reserve(std::min<std::size_t>(chunkEntries, 1 << 20));
    std::vector<std::unique_ptr<QTemporaryFile>> runs;
    bool written = true;
    // Sorts the chunk and writes it as one run, then empties it for the next keys.
    auto spill = [&] {
        std::sort(chunk.begin(), chunk.end());
        auto file = std::make_unique<QTemporaryFile>(tempDirectory + QStringLiteral("/.zelkon-list-check-XXXXXX"));
        const qint64 bytes = static_cast<qint64>(chunk.size() * sizeof(sNameKey));
        if (!file->open() || file->write(reinterpret_cast<const char*>(chunk.data()), bytes) != bytes
            || !file->flush()) {
            error = QStringLiteral("Could not write file ") + file->fileName() + QStringLiteral(": ")
                + file->errorString();
            written = false;
        }
        // The run stays open for the merge, and its file is removed when the vector goes, on every
        // way out of the function.
        runs.push_back(std::move(file));
        chunk.clear();
    };
    qint64 index = 0;
    for (const QString& listPath : listPaths) {
        QString reason;
        const bool read = readListEntries(
            listPath,
            [&](QString&& entry) {
                // The index runs on from list to list, so equal names in two different lists are
                // found too.
                chunk.push_back({ baseNameHash(entry), index++ });
                if (chunk.size() >= chunkEntries && written)
                    spill();
            },
            reason);
        if (!read) {
            error = QStringLiteral("Could not open file ") + listPath + QStringLiteral(": ") + reason;
            return false;
        }
        if (!written)
            return false;
    }
    result.entries = index;

    // Equal hashes, by the merged order: the earliest entry of each hash, and every later one.
    std::vector<std::pair<qint64, qint64>> candidates; // earlier, later
    // Needs its keys in sorted order, and pairs each later entry with the first of its hash group.
    // Indexes 2, 7 and 9 under one hash give (2, 7) and (2, 9).
    auto collect = [&](const auto& nextKey) {
        sNameKey key {};
        bool haveGroup = false;
        sNameKey group {};
        while (nextKey(key)) {
            if (haveGroup && key.hash == group.hash)
                candidates.emplace_back(group.index, key.index);
            else
                group = key;
            haveGroup = true;
        }
    };
    // Nothing was spilled, so the sorted chunk is walked in memory without a temporary file.
    if (runs.empty()) {
        std::sort(chunk.begin(), chunk.end());
        std::size_t position = 0;
        collect([&](sNameKey& key) {
            if (position == chunk.size())
                return false;
            key = chunk[position++];
            return true;
        });
    } else {
        if (!chunk.empty())
            spill();
        if (!written)
            return false;
        // Swapping with an empty vector gives the memory back before the merge; clear() would keep
        // the capacity.
        std::vector<sNameKey>().swap(chunk);
        std::vector<cRunReader> readers;
        readers.reserve(runs.size());
        using tHead = std::pair<sNameKey, std::size_t>;
        // priority_queue keeps its largest element on top, so the reversed comparison brings up
        // the smallest key.
        auto later = [](const tHead& a, const tHead& b) { return b.first < a.first; };
        std::priority_queue<tHead, std::vector<tHead>, decltype(later)> heads(later);
        for (std::size_t run = 0; run < runs.size(); ++run) {
            readers.emplace_back(*runs[run]);
            if (sNameKey key {}; readers.back().next(key))
                heads.push({ key, run });
        }
        collect([&](sNameKey& key) {
            if (heads.empty())
                return false;
            // The head is copied, since pop() destroys the element that top() refers to.
            const auto [head, run] = heads.top();
            heads.pop();
            key = head;
            // The key taken is replaced from its own run, so each unfinished run has exactly one
            // head in the queue. As runs are sorted, the smallest head is the smallest key left.
            if (sNameKey following {}; readers[run].next(following))
                heads.push({ following, run });
            return true;
        });
    }
    if (candidates.empty())
        return true;

    // A second pass only when hashes agree: the paths of those entries, to compare their names
    // and to report them.
    QHash<qint64, QString> paths;
    for (const auto& [earlier, laterIndex] : candidates) {
        paths.insert(earlier, QString());
        paths.insert(laterIndex, QString());
    }
    index = 0;
    for (const QString& listPath : listPaths) {
        QString reason;
        readListEntries(
            listPath,
            [&](QString&& entry) {
                // Only the paths of candidates are kept, so memory follows their number and not
                // the length of the lists.
                if (const auto found = paths.find(index); found != paths.end())
                    *found = std::move(entry);
                ++index;
            },
            reason);
    }
    // Candidates arrive in hash order; this puts the report in list order.
    std::sort(candidates.begin(), candidates.end(),
        [](const auto& a, const auto& b) { return a.second != b.second ? a.second < b.second : a.first < b.first; });
    qint64 lastCounted = -1;
    for (const auto& [earlier, laterIndex] : candidates) {
        const QString& first = paths.value(earlier);
        const QString& second = paths.value(laterIndex);
        if (resultBaseName(first) != resultBaseName(second) || laterIndex == lastCounted)
            continue;
        lastCounted = laterIndex;
        // Counted even beyond reportLimit, which bounds only the stored examples.
        ++result.sharedCount;
        if (result.shared.size() < reportLimit)
            result.shared.push_back({ earlier, laterIndex, first, second });
    }
    return true;
}

int runListCheckCommand(const QStringList& arguments)
{
    auto print = [](const QString& text) {
        const QByteArray bytes = QByteArrayLiteral("zelkon-batch: ") + printableText(text) + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    };
    // Help that was asked for goes to stdout with status 0; a call without lists is a usage error,
    // on stderr with status 2.
    if (arguments.isEmpty() || arguments.contains(QStringLiteral("--help"))) {
        std::fputs("Usage: zelkon-batch check-list LIST...\n"
                   "\n"
                   "Checks the input lists taken together, as the shards of one run take them: no two\n"
                   "entries may share a base name (their results would have the same names). Reads\n"
                   "each list once in bounded memory; - is standard input. Exit status 0 when the lists\n"
                   "pass, 2 when entries share a base name or a list cannot be read.\n",
            arguments.isEmpty() ? stderr : stdout);
        return arguments.isEmpty() ? 2 : 0;
    }
    // Four million names at a time, 64 MB; beyond them sorted runs go to the temporary folder.
    constexpr std::size_t chunkEntries = std::size_t { 1 } << 22;
    sListCheck check;
    QString error;
    if (!checkInputLists(arguments, check, error, chunkEntries, QDir::tempPath())) {
        print(error);
        return 2;
    }
    for (const sSharedBaseName& shared : check.shared) {
        // Indexes count from 0 over all lists together and are printed from 1. After a list of 10
        // entries, the next list's first is entry 11. The paths go in through one arg() call, so a
        // "%5" inside a path is not taken for a placeholder.
        print(QStringLiteral("entries %1 and %2, %3 and %4, share the base name %5")
                  .arg(shared.first + 1)
                  .arg(shared.second + 1)
                  .arg(shared.firstPath, shared.secondPath, resultBaseName(shared.firstPath)));
    }
    if (check.sharedCount > 0) {
        if (check.sharedCount > static_cast<qint64>(check.shared.size()))
            print(QStringLiteral("... and %1 more").arg(check.sharedCount - static_cast<qint64>(check.shared.size())));
        print(QStringLiteral("%1 of %2 entries share a base name with an earlier entry: their results would have "
                             "the same names")
                  .arg(check.sharedCount)
                  .arg(check.entries));
        return 2;
    }
    print(QStringLiteral("%1 entries, no two share a base name").arg(check.entries));
    return 0;
}
