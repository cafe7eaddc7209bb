// SPDX-License-Identifier: GPL-3.0-or-later
// The batch tool's account of a run for scripts and workflows: a status file with one row per
// input as the run goes, the failed inputs as a list file for a retry, and the closing counts.
#pragma once

#include <QFile>
#include <QString>

#include <cstddef>

// notStarted: the run was stopped before the input was done (not reached, or abandoned while
// it was computed); it did not fail, and a rerun analyses it.
enum class eBatchStatus { ok, failed, skipped, notStarted };

struct sBatchCounts {
    int analysed = 0;
    int failed = 0;
    int skipped = 0;
    int notStarted = 0;
};

// "N analysed, M failed, K skipped", and ", S not started" after a stop.
QString countsText(const sBatchCounts& counts);

// A field of a tab-separated row: backslash, tab, line feed and carriage return written as \\,
// \t, \n and \r, so that every row stays one line with five fields.
QByteArray escapeStatusField(const QByteArray& field);

class cStatusReport {
public:
    // Either path may be empty. Creates (truncates) the files; false and a message naming the
    // file when one cannot be created.
    bool open(const QString& statusPath, const QString& failedListPath, QString& error);

    // One input: a row of the status file (path, status, reason, atoms, seconds), and its path
    // in the failed list when it failed. Each row reaches the file at once.
    void add(const QString& path, eBatchStatus status, const QString& reason, std::size_t atoms, double seconds);

    // The closing line of the status file ("# " and the counts). False when a file could not be
    // written completely; the message names it.
    bool finish(QString& error);

    const sBatchCounts& counts() const { return tally; }

private:
    void write(QFile& file, const QByteArray& bytes);

    QFile statusFile;
    QFile failedList;
    sBatchCounts tally;
};
