// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch_pool.h"

#include "path_bytes.h"
#include "result_plan.h"
#include "structure_input.h"

#include <QDir>
#include <QFileInfo>

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct sFileOutcome {
    std::vector<cStatusMessage> lines;
    sInputOutcome outcome;
    eBatchStatus status = eBatchStatus::failed;
    bool done = false;
};

// One input from the list to its outcome: the skip check, the subfolder of the divided layout,
// then the analysis.
eBatchStatus analyseEntry(const cBatchAnalysis& analysis, const QString& path, const sPoolOptions& options,
    unsigned computeThreads, const std::function<void()>& computationDone, std::vector<cStatusMessage>& lines,
    sInputOutcome& outcome)
{
    outcome.path = path;
    const QString directory = resultDirectory(analysis.outputDirectory(), path, options.layout);
    if (options.skipExisting && resultsExist(analysis, directory, path)) {
        lines.emplace_back(Qt::black, QStringLiteral("Skipped ") + path + QStringLiteral(": its results exist"));
        outcome.reason = QStringLiteral("results exist");
        return eBatchStatus::skipped;
    }
    if (options.dryRun) {
        outcome.reason = QStringLiteral("results missing");
        return eBatchStatus::notStarted;
    }
    // A run killed outright (SIGKILL, a node lost) may have left temporary files of this
    // input's results; no run started after them is still writing them.
    if (options.skipExisting)
        removeStaleTemporaryFiles(
            directory, resultBaseName(path) + QLatin1Char('_') + analysis.timeStamp(), options.runStart);
    if (options.layout != eOutputLayout::flat && !QFileInfo(directory).isDir() && !QDir().mkpath(directory)) {
        outcome.reason = QStringLiteral("Could not create result folder ") + directory;
        lines.emplace_back(Qt::red, outcome.reason);
        return eBatchStatus::failed;
    }
    try {
        outcome = analysis.analyse(path, directory, computeThreads, lines, computationDone);
    } catch (const std::exception& exception) {
        outcome.reason = QStringLiteral("Could not analyse ") + path + QStringLiteral(": ")
            + QString::fromLocal8Bit(exception.what());
        outcome.status = eInputStatus::failed;
        lines.emplace_back(Qt::red, outcome.reason);
    }
    // A file abandoned by a stop has no results and no fault of its own: a rerun analyses it.
    if (outcome.status == eInputStatus::stopped)
        return eBatchStatus::notStarted;
    return outcome.status == eInputStatus::ok ? eBatchStatus::ok : eBatchStatus::failed;
}

// The order in which the files start: within each window of consecutive entries the largest
// first (by bytes, which follow the atoms), so that the last files to start are small and the
// threads finish together rather than waiting for one large file begun late. The window bounds
// how far the start order strays from the list, and so how many finished files wait for an
// earlier one before their lines are printed. One job keeps the list's order.
class cStartOrder {
public:
    cStartOrder(const QStringList& files, unsigned jobs)
        : files(files)
        , window(jobs > 1 ? static_cast<int>(jobs) * windowPerJob : 1)
    {
    }

    // The list index of the file that starts at position (0, 1, ...), in turn.
    int at(int position)
    {
        if (position >= static_cast<int>(order.size()))
            sortWindow(static_cast<int>(order.size()));
        return order[static_cast<size_t>(position)];
    }

private:
    static constexpr int windowPerJob = 16;

    void sortWindow(int first)
    {
        const int end = std::min<int>(first + window, static_cast<int>(files.size()));
        std::vector<std::pair<qint64, int>> sized;
        for (int index = first; index < end; ++index)
            sized.emplace_back(window > 1 ? QFileInfo(files[index]).size() : 0, index);
        // Stable: equal sizes keep the list's order.
        std::stable_sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [bytes, index] : sized)
            order.push_back(index);
    }

    const QStringList& files;
    const int window;
    std::vector<int> order;
};

const char* ansiColour(Qt::GlobalColor colour)
{
    if (colour == Qt::red)
        return "\033[31m";
    if (colour == Qt::yellow)
        return "\033[33m";
    if (colour == Qt::green)
        return "\033[32m";
    if (colour == Qt::blue)
        return "\033[34m";
    // Black is the terminal's own text colour: on a dark background it would vanish.
    return nullptr;
}

unsigned terminalColumns()
{
    winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20)
        return size.ws_col;
    return 80;
}

QString formatElapsed(std::chrono::steady_clock::duration elapsed)
{
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

class cStatusPrinter {
public:
    explicit cStatusPrinter(const sPoolOptions& options)
        : options(options)
    {
    }

    void addLines(const std::vector<cStatusMessage>& lines)
    {
        for (const cStatusMessage& line : lines) {
            if (options.quiet && line.colour != Qt::red)
                continue;
            const char* colour = options.colour ? ansiColour(line.colour) : nullptr;
            if (colour)
                pending += colour;
            pending += printableText(line.text);
            if (colour)
                pending += "\033[0m";
            pending += '\n';
        }
    }

    // Writes the pending lines over the progress bar and draws the bar again below them.
    void flush(int filesDone, int filesTotal, const QString& currentPath, std::chrono::steady_clock::duration elapsed,
        bool finished)
    {
        QByteArray output;
        if (options.progress && barShown)
            output += "\r\033[K";
        output += pending;
        pending.clear();
        if (options.progress) {
            output += progressBar(filesDone, filesTotal, finished ? QString() : currentPath, elapsed);
            if (finished)
                output += '\n';
            barShown = !finished;
        }
        if (!output.isEmpty()) {
            std::fwrite(output.constData(), 1, static_cast<size_t>(output.size()), stderr);
            std::fflush(stderr);
        }
    }

private:
    static QByteArray progressBar(
        int filesDone, int filesTotal, const QString& currentPath, std::chrono::steady_clock::duration elapsed)
    {
        constexpr int barWidth = 24;
        const int filled = filesTotal > 0 ? barWidth * filesDone / filesTotal : barWidth;
        QString text = QLatin1Char('[') + QString(filled, QLatin1Char('#'))
            + QString(barWidth - filled, QLatin1Char('.'))
            + QStringLiteral("] %1/%2  %3").arg(filesDone).arg(filesTotal).arg(formatElapsed(elapsed));
        if (!currentPath.isEmpty())
            text += QStringLiteral("  ") + QFileInfo(currentPath).fileName();
        const int columns = static_cast<int>(terminalColumns()) - 1;
        if (text.size() > columns)
            text.truncate(columns);
        return printableText(text);
    }

    sPoolOptions options;
    QByteArray pending;
    bool barShown = false;
};

} // namespace

void removeStaleTemporaryFiles(const QString& directory, const QString& resultPrefix, const QDateTime& before)
{
    const QString hiddenPrefix = QLatin1Char('.') + resultPrefix + QLatin1Char('_');
    const QFileInfoList candidates = QDir(directory).entryInfoList(
        { QStringLiteral(".*.tmp-??????") }, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QFileInfo& candidate : candidates) {
        if (candidate.fileName().startsWith(hiddenPrefix) && candidate.lastModified() < before)
            QFile::remove(candidate.filePath());
    }
}

bool resultsExist(const cBatchAnalysis& analysis, const QString& resultDirectory, const QString& path)
{
    const QList<QStringList> suffixes = analysis.resultSuffixes();
    if (suffixes.isEmpty())
        return false;
    auto modelResultsExist = [&](std::size_t modelIndex) {
        const QString modelPart = modelResultSuffix(analysis.readOptions, modelIndex);
        for (const QStringList& names : suffixes) {
            const bool found = std::any_of(names.begin(), names.end(), [&](const QString& suffix) {
                return QFileInfo(resultFileName(resultDirectory, path, analysis.timeStamp(), modelPart + suffix))
                    .isFile();
            });
            if (!found)
                return false;
        }
        return true;
    };
    if (!modelResultsExist(0))
        return false;
    if (!analysis.readOptions.allModels)
        return true;
    // Every model has names of its own, and only the file tells how many models there are: it is
    // read for that once the first model's results are found.
    const std::size_t models = inputModelCount(path);
    if (models == 0)
        return false;
    for (std::size_t model = 1; model < models; ++model) {
        if (!modelResultsExist(model))
            return false;
    }
    return true;
}

void runBatch(
    const cBatchAnalysis& analysis, const QStringList& files, const sPoolOptions& options, cStatusReport& report)
{
    const int fileCount = static_cast<int>(files.size());
    const unsigned jobs = std::max(1u, options.jobs);
    std::vector<sFileOutcome> outcomes(static_cast<size_t>(fileCount));
    std::mutex mutex;
    std::condition_variable changed;
    // Signalled when a file gives back its share of the thread budget.
    std::condition_variable budgetFreed;
    cStartOrder startOrder(files, jobs);
    int nextPosition = 0; // of the start order
    int filesDone = 0;
    // Threads of the budget held by the files being computed; a file whose results only wait
    // for the disk holds none.
    unsigned threadsInUse = 0;
    QString currentPath;

    auto work = [&] {
        for (;;) {
            int index = 0;
            unsigned computeThreads = 1;
            {
                std::unique_lock lock(mutex);
                budgetFreed.wait(lock, [&] { return threadsInUse < jobs || nextPosition >= fileCount; });
                if (nextPosition < fileCount && options.stop && options.stop->load()) {
                    // Stopped: the files not yet started end without lines; they did not fail.
                    for (; nextPosition < fileCount; ++nextPosition, ++filesDone) {
                        sFileOutcome& outcome = outcomes[static_cast<size_t>(startOrder.at(nextPosition))];
                        outcome.outcome.reason = QStringLiteral("The run was stopped");
                        outcome.status = eBatchStatus::notStarted;
                        outcome.done = true;
                    }
                    changed.notify_all();
                    budgetFreed.notify_all();
                }
                if (nextPosition >= fileCount)
                    return;
                index = startOrder.at(nextPosition++);
                // Near the end of the list fewer files than threads remain: the idle share of
                // the budget goes to the per-atom computations of the files still to start.
                const unsigned remaining = static_cast<unsigned>(fileCount - nextPosition + 1);
                const unsigned idle = jobs - threadsInUse;
                if (remaining < idle)
                    computeThreads = idle / remaining;
                threadsInUse += computeThreads;
                currentPath = files[index];
            }
            changed.notify_all();
            // The share goes back once the file's results are formatted (the flushing of its
            // files to the disk then waits on its own), or when the analysis ends before that.
            bool shareHeld = true;
            auto returnShare = [&] {
                {
                    std::lock_guard lock(mutex);
                    if (!shareHeld)
                        return;
                    shareHeld = false;
                    threadsInUse -= computeThreads;
                }
                budgetFreed.notify_all();
            };
            std::vector<cStatusMessage> lines;
            sInputOutcome inputOutcome;
            const eBatchStatus status
                = analyseEntry(analysis, files[index], options, computeThreads, returnShare, lines, inputOutcome);
            returnShare();
            {
                std::lock_guard lock(mutex);
                sFileOutcome& outcome = outcomes[static_cast<size_t>(index)];
                outcome.lines = std::move(lines);
                outcome.outcome = std::move(inputOutcome);
                outcome.status = status;
                outcome.done = true;
                ++filesDone;
            }
            changed.notify_all();
        }
    };

    const auto start = std::chrono::steady_clock::now();
    // Beyond the budget's threads, as many again that wait for the disk while the others compute.
    const unsigned workerCount = std::min<unsigned>(2 * jobs, static_cast<unsigned>(fileCount));
    std::vector<std::thread> workers;
    workers.reserve(workerCount);
    for (unsigned i = 0; i < workerCount; ++i)
        workers.emplace_back(work);

    cStatusPrinter printer(options);
    printer.flush(0, fileCount, QString(), std::chrono::steady_clock::duration::zero(), false);
    int printed = 0;
    while (printed < fileCount) {
        int done = 0;
        QString path;
        {
            std::unique_lock lock(mutex);
            const int seenDone = filesDone;
            changed.wait_for(lock, std::chrono::milliseconds(250), [&] {
                return outcomes[static_cast<size_t>(printed)].done || (options.progress && filesDone != seenDone);
            });
            // Lines leave in the order of the list: a file's lines wait for all earlier files.
            while (printed < fileCount && outcomes[static_cast<size_t>(printed)].done) {
                sFileOutcome& outcome = outcomes[static_cast<size_t>(printed)];
                printer.addLines(outcome.lines);
                outcome.lines = {};
                report.add(files[printed], outcome.status, outcome.outcome.reason, outcome.outcome.atomCount,
                    outcome.outcome.seconds);
                ++printed;
            }
            done = filesDone;
            path = currentPath;
        }
        printer.flush(done, fileCount, path, std::chrono::steady_clock::now() - start, printed == fileCount);
    }
    for (std::thread& worker : workers)
        worker.join();
}
