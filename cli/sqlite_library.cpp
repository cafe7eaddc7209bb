// SPDX-License-Identifier: GPL-3.0-or-later
#include "sqlite_library.h"

#include <dlfcn.h>

#include <cassert>
#include <mutex>

namespace {

// Fills a table of SQLite function pointers through dlopen and dlsym, once per process.
// loadSqliteLibrary runs load, then reads the outcome from loaded and loadError; sqliteLibrary
// hands out the same table and needs an earlier successful load. A failure is kept too: later
// calls return the same message without a second attempt.
sSqliteLibrary library;
bool loaded = false;
QString loadError;

template <class Function> bool take(void* handle, const char* name, Function& function)
{
    // Function is deduced from the field passed in, so nothing checks that the name and the field
    // belong together; each pair in load must be kept matched by hand.
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function)
        loadError = QStringLiteral("The SQLite library lacks ") + QLatin1String(name);
    return function != nullptr;
}

void load()
{
    // Opened for immediate binding, as the library is built; it stays open for the process.
    void* const handle = ::dlopen(ZELKON_SQLITE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror may return null, hence the fallback text below.
        const char* reason = ::dlerror();
        loadError = QStringLiteral("Could not load the SQLite library " ZELKON_SQLITE_LIBRARY ": ")
            + QString::fromLocal8Bit(reason ? reason : "unknown error");
        return;
    }
    // Filled locally first, so the shared table stays all null unless every function was found.
    sSqliteLibrary functions;
    // The chain stops at the first missing name, so loadError names that one.
    loaded = take(handle, "sqlite3_bind_double", functions.bind_double)
        && take(handle, "sqlite3_bind_int", functions.bind_int)
        && take(handle, "sqlite3_bind_int64", functions.bind_int64)
        && take(handle, "sqlite3_bind_null", functions.bind_null)
        && take(handle, "sqlite3_bind_text", functions.bind_text)
        && take(handle, "sqlite3_busy_timeout", functions.busy_timeout)
        && take(handle, "sqlite3_clear_bindings", functions.clear_bindings)
        && take(handle, "sqlite3_close", functions.close)
        && take(handle, "sqlite3_column_int64", functions.column_int64)
        && take(handle, "sqlite3_column_text", functions.column_text)
        && take(handle, "sqlite3_errmsg", functions.errmsg) && take(handle, "sqlite3_exec", functions.exec)
        && take(handle, "sqlite3_finalize", functions.finalize) && take(handle, "sqlite3_free", functions.free)
        && take(handle, "sqlite3_last_insert_rowid", functions.last_insert_rowid)
        && take(handle, "sqlite3_open_v2", functions.open_v2)
        && take(handle, "sqlite3_prepare_v2", functions.prepare_v2) && take(handle, "sqlite3_reset", functions.reset)
        && take(handle, "sqlite3_step", functions.step);
    if (loaded)
        library = functions;
}

} // namespace

const sSqliteLibrary* loadSqliteLibrary(QString& error)
{
    static std::once_flag once;
    // Concurrent first callers wait here until load has ended, so loaded and loadError can be read
    // below without a lock.
    std::call_once(once, load);
    if (!loaded) {
        error = loadError;
        return nullptr;
    }
    return &library;
}

const sSqliteLibrary& sqliteLibrary()
{
    assert(loaded);
    return library;
}
