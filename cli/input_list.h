// SPDX-License-Identifier: GPL-3.0-or-later
// List files (.fls, one path per line) read as a stream: an archive's list of hundreds of
// millions of lines is never held whole.
#pragma once

#include <QString>

#include <functional>

// Calls take with every entry of the list in order, "-" being standard input, reading it in
// blocks to its end (a pipe or a process substitution is empty only once its writer closes it).
// Blank lines and a carriage return before the line feed are ignored. A line that is valid
// UTF-8 is read as such; one that is not keeps its bytes when a file of that name exists
// (pathFromBytes), and is otherwise the window's Latin-1. False, with the operating system's
// reason, when the file cannot be read. When keep is given it is asked first for every entry, in
// order, and an entry it declines is passed over without being decoded (a shard's others).
bool readListEntries(const QString& path, const std::function<void(QString&&)>& take, QString& reason,
    const std::function<bool()>& keep = {});
