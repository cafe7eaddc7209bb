// SPDX-License-Identifier: GPL-3.0-or-later
// zelkon-batch: the structure and interaction analyses from the command line.
#include "archive_collect.h"
#include "batch_pool.h"
#include "batch_run.h"
#include "batch_settings.h"
#include "batch_signals.h"
#include "cpu_allowance.h"
#include "input_shard.h"
#include "list_check.h"
#include "path_bytes.h"
#include "result_file.h"
#include "result_plan.h"
#include "status_report.h"
#include "status_texts.h"
#include "time_stamp_file.h"
#include "zelkon_version.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int exitAllAnalysed = 0;
constexpr int exitSomeFileFailed = 1;
constexpr int exitUsageError = 2;

void printError(const QString& message)
{
    // Names in the message may hold line feeds or escape sequences; the message's own lines stay.
    QByteArray text = QByteArrayLiteral("zelkon-batch: ");
    const QStringList lines = message.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        text += printableText(line) + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
}

// One file at a time: the run's threads (the one computing, the one waiting for the disk, the
// writers) share one malloc arena, and blocks of up to 4 MiB come from it and stay there, up to
// 8 MiB of them free, for the next file. Each file's arrays then reuse the pages of the file
// before instead of faulting in fresh ones, where otherwise every thread's arena gave its pages
// back and the arrays of a few hundred kilobytes were mapped anew for every file. Several jobs
// keep an arena per thread, whose locks they would otherwise contend for.
void shareOneArena()
{
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

bool stderrIsTerminal()
{
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) && !(term && QByteArray(term) == "dumb");
}

// The arguments as given: a file name that is not UTF-8 keeps its bytes (pathFromBytes), where
// QCoreApplication::arguments() would replace them.
QStringList argumentsAsBytes(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << pathFromBytes(QByteArray(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    // Temporary files older than this are no longer written by this process.
    const QDateTime processStart = QDateTime::currentDateTime();
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelkon-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELKON_VERSION));

    const QStringList arguments = argumentsAsBytes(argc, argv);
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("check-list"))
        return runListCheckCommand(arguments.mid(1));
    if (!arguments.isEmpty() && arguments.first() == QLatin1String("collect"))
        return runCollectCommand(arguments.mid(1));

    QString error;
    std::optional<sBatchInvocation> invocation = parseBatchCommandLine(arguments, error);
    if (!invocation) {
        printError(error);
        return exitUsageError;
    }
    if (invocation->help) {
        std::fputs(batchUsage().toLocal8Bit().constData(), stdout);
        return exitAllAnalysed;
    }
    if (invocation->version) {
        std::printf("zelkon-batch %s\n", ZELKON_VERSION);
        return exitAllAnalysed;
    }
    // Without an output folder, from the options or a configuration file, the results go into the
    // current one.
    QString& chosenOutput = invocation->command == eBatchCommand::structure ? invocation->structure.outputDir
                                                                            : invocation->interaction.outputDir;
    if (chosenOutput.isEmpty())
        chosenOutput = QStringLiteral(".");

    // From here on files are written (the stamp file, the folder check, the results): a signal
    // is a stop, and a second one removes the temporary files before the process ends. A dry run
    // leaves a missing stamp file missing: it names no results.
    installStopSignals();

    // One stamp for every file, taken once at the start as the window's run does; a stamp file
    // carries it over to the other shards and to later retries.
    QString timeStamp = invocation->timeStamp.isEmpty() ? currentTimeStamp() : invocation->timeStamp;
    if (!invocation->timeStampFile.isEmpty()) {
        timeStamp = readOrCreateTimeStampFile(invocation->timeStampFile, timeStamp, error, !invocation->dryRun);
        if (timeStamp.isEmpty()) {
            printError(error);
            return exitUsageError;
        }
    }
    // Unlike the window, the batch tool makes its output directory: a cluster task's first
    // step should not depend on one made beforehand.
    const QString outputDirectory = invocation->command == eBatchCommand::structure ? invocation->structure.outputDir
                                                                                    : invocation->interaction.outputDir;
    if (!outputDirectory.isEmpty() && !QFileInfo(outputDirectory).exists() && !QDir().mkpath(outputDirectory)) {
        printError(outputDirectory + QStringLiteral(": Could not create the output directory"));
        return exitUsageError;
    }
    const std::unique_ptr<cBatchAnalysis> analysis = prepareBatchAnalysis(*invocation, timeStamp, error);
    if (!analysis) {
        printError(error);
        return exitUsageError;
    }
    // Refused before any work: under several jobs both inputs would write the same files at once.
    // A shard checks its own entries; `zelkon-batch check-list` checks a whole list once.
    if (const QString shared = sharedResultNamesText(invocation->inputFiles); !shared.isEmpty()) {
        printError(shared);
        return exitUsageError;
    }
    if (QString reason; !outputFolderIsWritable(outputDirectory, reason)) {
        printError(
            QStringLiteral("Could not write to output directory ") + outputDirectory + QStringLiteral(": ") + reason);
        return exitUsageError;
    }

    cStatusReport report;
    if (!report.open(invocation->statusFile, invocation->failedList, error)) {
        printError(error);
        return exitUsageError;
    }

    sPoolOptions options;
    options.jobs = invocation->jobs != 0 ? invocation->jobs : defaultJobCount();
    if (options.jobs == 1)
        shareOneArena();
    options.quiet = invocation->quiet;
    options.layout = invocation->outputLayout;
    options.skipExisting = invocation->skipExisting;
    options.dryRun = invocation->dryRun;
    options.runStart = processStart;
    const bool terminal = stderrIsTerminal();
    options.colour = terminal && !std::getenv("NO_COLOR");
    options.progress = terminal && !invocation->quiet;
    options.stop = &batchStopFlag();
    // The whole list has been checked for being empty; one of its shards may well be.
    runBatch(*analysis, invocation->inputFiles, options, report);

    const sBatchCounts counts = report.counts();
    const bool reportWritten = report.finish(error);
    if (!reportWritten)
        printError(error);
    if (!invocation->quiet) {
        const QByteArray line = countsText(counts).toLatin1() + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    }
    if (const int signalNumber = stopSignalNumber(); signalNumber != 0) {
        std::fputs("Analysis stopped by user\n", stderr);
        return 128 + signalNumber;
    }
    return counts.failed == 0 && reportWritten ? exitAllAnalysed : exitSomeFileFailed;
}
