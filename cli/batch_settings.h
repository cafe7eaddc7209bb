// SPDX-License-Identifier: GPL-3.0-or-later
// The batch tool's command line: the keys of the window's configuration files as options, the
// configuration and list files, and the checks the window makes before a run.
#pragma once

#include "input_shard.h"
#include "output_layout.h"
#include "run_settings.h"
#include "structure_input.h"

#include <QString>
#include <QStringList>

#include <optional>

using eBatchCommand = eAnalysisKind;

struct sBatchInvocation {
    eBatchCommand command = eBatchCommand::structure;
    sStructureSettings structure;
    sInteractionSettings interaction;
    QStringList inputFiles; // FILE arguments, then the entries of every --list (of --shard's part only)
    qsizetype wholeInputCount = 0; // inputs of the whole list, before --shard took its part
    QString contactTable; // --contact-table; empty: "aa_contacts.txt" here, else bundled
    QString timeStamp; // empty: now
    sStructureReadOptions readOptions; // --models
    QString timeStampFile; // --timestamp-file: the stamp read from there, or now written there
    unsigned jobs = 0; // 0: the CPUs this process may use
    std::optional<sInputShard> shard; // --shard K/N: only that part of the inputs
    eOutputLayout outputLayout = eOutputLayout::flat;
    bool skipExisting = false; // inputs whose result files all exist are skipped
    bool dryRun = false; // with skipExisting: only report which inputs have all their results
    QString statusFile; // a row per input: path, status, reason, atoms, seconds
    QString failedList; // the failed inputs as a list file
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses the whole command line (without the program name). On a usage, configuration or list
// file error, returns nothing and sets the message, which names the file, line and key.
std::optional<sBatchInvocation> parseBatchCommandLine(const QStringList& arguments, QString& error);

// Reads a list file to its end, "-" being standard input: one path per line; blank lines and a
// carriage return before the line feed are ignored. A line that is valid UTF-8 is read as such;
// one that is not keeps its bytes when a file of that name exists (pathFromBytes), and is
// otherwise the window's Latin-1. False, with the operating system's reason, when the file
// cannot be read.
bool readInputList(const QString& path, QStringList& files, QString& reason);

QString batchUsage();
