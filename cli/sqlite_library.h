// SPDX-License-Identifier: GPL-3.0-or-later
// The functions of the system's SQLite library that collect calls, opened at run time.
//
// The batch tool is started once per small batch of files on a cluster, millions of times; at
// every start the dynamic linker would bind the library's 1 600 symbols (it is linked for
// immediate binding) although only collect opens a database. The library is opened instead when
// collect first needs it.
#pragma once

#include <QString>

#include <sqlite3.h>

struct sSqliteLibrary {
    decltype(&::sqlite3_bind_double) bind_double = nullptr;
    decltype(&::sqlite3_bind_int) bind_int = nullptr;
    decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
    decltype(&::sqlite3_bind_null) bind_null = nullptr;
    decltype(&::sqlite3_bind_text) bind_text = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_clear_bindings) clear_bindings = nullptr;
    decltype(&::sqlite3_close) close = nullptr;
    decltype(&::sqlite3_column_int64) column_int64 = nullptr;
    decltype(&::sqlite3_column_text) column_text = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_finalize) finalize = nullptr;
    decltype(&::sqlite3_free) free = nullptr;
    decltype(&::sqlite3_last_insert_rowid) last_insert_rowid = nullptr;
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
    decltype(&::sqlite3_reset) reset = nullptr;
    decltype(&::sqlite3_step) step = nullptr;
};

// The library, opened on the first call and kept for the rest of the process; nullptr, with the
// system's reason in error, when it cannot be opened or lacks one of the functions.
const sSqliteLibrary* loadSqliteLibrary(QString& error);

// The library once loadSqliteLibrary has succeeded.
const sSqliteLibrary& sqliteLibrary();
