// SPDX-License-Identifier: GPL-3.0-or-later
// A time stamp kept in a file, so that every shard of a run and every later retry name their
// results with the same stamp.
#pragma once

#include <QString>

// True for twelve digits that form a date and time as yyyyMMddhhmm.
bool isValidTimeStamp(const QString& text);

// Reads the stamp from the file (one line, "yyyyMMddhhmm"). When the file does not exist, puts
// `stampIfNew` there and returns it: the complete file appears at once under its name (a
// hard link of a finished temporary file), so of shards that start together exactly one writes
// it and all read the same stamp. On failure returns an empty text and sets the message, which
// names the file. With `create` false (a dry run) a missing file is left missing and
// `stampIfNew` returned.
QString readOrCreateTimeStampFile(const QString& path, const QString& stampIfNew, QString& error, bool create = true);
