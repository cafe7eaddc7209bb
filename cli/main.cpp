// SPDX-License-Identifier: GPL-3.0-or-later
// zelkon-batch: the structure and interaction analyses from the command line.
#include "batch_pool.h"
#include "batch_run.h"
#include "batch_settings.h"
#include "cpu_allowance.h"
#include "input_shard.h"
#include "run_common.h"
#include "status_report.h"
#include "time_stamp_file.h"
#include "zelkon_version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int exitAllAnalysed = 0;
constexpr int exitSomeFileFailed = 1;
constexpr int exitUsageError = 2;

void printError(const QString& message)
{
    const QByteArray text = QByteArrayLiteral("zelkon-batch: ") + message.toLocal8Bit() + '\n';
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stderr);
}

bool stderrIsTerminal()
{
    const char* term = std::getenv("TERM");
    return isatty(STDERR_FILENO) && !(term && QByteArray(term) == "dumb");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelkon-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELKON_VERSION));

    QString error;
    const std::optional<sBatchInvocation> invocation = parseBatchCommandLine(application.arguments().mid(1), error);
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

    // One stamp for every file, taken once at the start as the window's run does; a stamp file
    // carries it over to the other shards and to later retries.
    QString timeStamp = invocation->timeStamp.isEmpty() ? currentTimeStamp() : invocation->timeStamp;
    if (!invocation->timeStampFile.isEmpty()) {
        timeStamp = readOrCreateTimeStampFile(invocation->timeStampFile, timeStamp, error);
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

    cStatusReport report;
    if (!report.open(invocation->statusFile, invocation->failedList, error)) {
        printError(error);
        return exitUsageError;
    }

    sPoolOptions options;
    options.jobs = invocation->jobs != 0 ? invocation->jobs : defaultJobCount();
    options.quiet = invocation->quiet;
    options.layout = invocation->outputLayout;
    options.skipExisting = invocation->skipExisting;
    const bool terminal = stderrIsTerminal();
    options.colour = terminal && !std::getenv("NO_COLOR");
    options.progress = terminal && !invocation->quiet;
    // The whole list has been checked for being empty; one of its shards may well be.
    const QStringList files
        = invocation->shard ? selectShard(invocation->inputFiles, *invocation->shard) : invocation->inputFiles;
    runBatch(*analysis, files, options, report);

    const sBatchCounts counts = report.counts();
    bool reportWritten = report.finish(error);
    if (!reportWritten)
        printError(error);
    if (!invocation->quiet) {
        const QByteArray line = countsText(counts).toLatin1() + '\n';
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    }
    return counts.failed == 0 && reportWritten ? exitAllAnalysed : exitSomeFileFailed;
}
