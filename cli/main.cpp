// SPDX-License-Identifier: GPL-3.0-or-later
// zelkon-batch: the structure and interaction analyses from the command line.
#include "batch_pool.h"
#include "batch_run.h"
#include "batch_settings.h"
#include "batch_signals.h"
#include "path_bytes.h"
#include "run_common.h"
#include "zelkon_version.h"

#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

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
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zelkon-batch"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZELKON_VERSION));

    QString error;
    const std::optional<sBatchInvocation> invocation = parseBatchCommandLine(argumentsAsBytes(argc, argv), error);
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

    // One stamp for every file, taken once at the start as the window's run does.
    const QString timeStamp = invocation->timeStamp.isEmpty() ? currentTimeStamp() : invocation->timeStamp;
    const std::unique_ptr<cBatchAnalysis> analysis = prepareBatchAnalysis(*invocation, timeStamp, error);
    if (!analysis) {
        printError(error);
        return exitUsageError;
    }
    // Refused before any work: under several jobs both inputs would write the same files at once.
    if (const QString shared = sharedResultNamesText(invocation->inputFiles); !shared.isEmpty()) {
        printError(shared);
        return exitUsageError;
    }
    const QString outputDirectory = invocation->command == eBatchCommand::structure ? invocation->structure.outputDir
                                                                                    : invocation->interaction.outputDir;
    if (QString reason; !outputFolderIsWritable(outputDirectory, reason)) {
        printError(
            QStringLiteral("Could not write to output directory ") + outputDirectory + QStringLiteral(": ") + reason);
        return exitUsageError;
    }

    sPoolOptions options;
    options.jobs = invocation->jobs != 0 ? invocation->jobs : std::max(1u, std::thread::hardware_concurrency());
    options.quiet = invocation->quiet;
    const bool terminal = stderrIsTerminal();
    options.colour = terminal && !std::getenv("NO_COLOR");
    options.progress = terminal && !invocation->quiet;
    installStopSignals();
    options.stop = &batchStopFlag();
    const int failedFiles = runBatch(*analysis, invocation->inputFiles, options);
    if (const int signalNumber = stopSignalNumber(); signalNumber != 0) {
        std::fputs("Analysis stopped by user\n", stderr);
        return 128 + signalNumber;
    }
    return failedFiles == 0 ? exitAllAnalysed : exitSomeFileFailed;
}
