// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

namespace {

// Temporary names being written, in fixed slots that a signal handler can read without taking a
// lock or touching the heap. A file that finds no free slot is still written atomically; only a
// signal would then leave its temporary file behind.
constexpr int pendingSlotCount = 256;

enum : int { slotFree = 0, slotFilling = 1, slotPending = 2 };

struct sPendingSlot {
    std::atomic<int> state { slotFree };
    char path[PATH_MAX] {};
};

sPendingSlot pendingSlots[pendingSlotCount];

static_assert(std::atomic<int>::is_always_lock_free);

int claimPendingSlot(const std::string& path)
{
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < pendingSlotCount; ++i) {
        int expected = slotFree;
        if (!pendingSlots[i].state.compare_exchange_strong(expected, slotFilling, std::memory_order_acquire))
            continue;
        std::memcpy(pendingSlots[i].path, path.c_str(), path.size() + 1);
        pendingSlots[i].state.store(slotPending, std::memory_order_release);
        return i;
    }
    return -1;
}

void releasePendingSlot(int& slot)
{
    if (slot >= 0)
        pendingSlots[slot].state.store(slotFree, std::memory_order_release);
    slot = -1;
}

std::string randomSuffix()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator { std::random_device {}()
        ^ static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count())
        ^ (static_cast<unsigned long long>(getpid()) << 32) };
    std::string suffix(6, 'A');
    for (char& character : suffix)
        character = alphabet[generator() % (sizeof alphabet - 1)];
    return suffix;
}

} // namespace

std::string systemErrorText(int errorNumber)
{
    char text[256];
    // The GNU form returns a pointer to the text, which may or may not be the buffer.
    return strerror_r(errorNumber, text, sizeof text);
}

void cDescriptorBuffer::attach(int descriptor)
{
    fd = descriptor;
    firstError = 0;
    setp(buffer, buffer + sizeof buffer);
}

void cDescriptorBuffer::detach()
{
    fd = -1;
    setp(nullptr, nullptr);
}

bool cDescriptorBuffer::drain()
{
    const char* next = pbase();
    const char* end = pptr();
    while (next < end && firstError == 0) {
        const ssize_t written = ::write(fd, next, static_cast<size_t>(end - next));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            firstError = errno;
        } else {
            next += written;
        }
    }
    setp(buffer, buffer + sizeof buffer);
    return firstError == 0;
}

cDescriptorBuffer::int_type cDescriptorBuffer::overflow(int_type character)
{
    if (fd < 0 || !drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(character, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(character);
        pbump(1);
    }
    return traits_type::not_eof(character);
}

std::streamsize cDescriptorBuffer::xsputn(const char* text, std::streamsize count)
{
    std::streamsize done = 0;
    while (done < count) {
        if (pptr() == epptr() && overflow(traits_type::eof()) == traits_type::eof())
            return done;
        const std::streamsize room = epptr() - pptr();
        const std::streamsize part = std::min(room, count - done);
        std::memcpy(pptr(), text + done, static_cast<size_t>(part));
        pbump(static_cast<int>(part));
        done += part;
    }
    return done;
}

int cDescriptorBuffer::sync() { return fd >= 0 && drain() ? 0 : -1; }

std::string cAtomicFile::temporaryPattern(const std::string& finalPath)
{
    const size_t slash = finalPath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : finalPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
    return folder + '.' + name + ".tmp-XXXXXX";
}

cAtomicFile::~cAtomicFile() { abandon(); }

bool cAtomicFile::fail(int errorNumber)
{
    if (error.empty())
        error = systemErrorText(errorNumber);
    abandon();
    return false;
}

bool cAtomicFile::open(const std::string& finalPath)
{
    abandon();
    destination = finalPath;
    error.clear();
    output.clear();
    struct stat existing { };
    if (::lstat(finalPath.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
        error = S_ISDIR(existing.st_mode) ? systemErrorText(EISDIR) : std::string("Not a regular file");
        return false;
    }
    const std::string pattern = temporaryPattern(finalPath);
    const size_t suffixAt = pattern.size() - 6;
    // O_EXCL with O_CREAT never opens an existing name, a symbolic link included; the mode is
    // that of any new file under the process's umask.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = pattern;
        candidate.replace(suffixAt, 6, randomSuffix());
        const int slotTaken = claimPendingSlot(candidate);
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            fd = descriptor;
            slot = slotTaken;
            temporary = std::move(candidate);
            buffer.attach(fd);
            return true;
        }
        const int reason = errno;
        int unused = slotTaken;
        releasePendingSlot(unused);
        if (reason != EEXIST)
            return fail(reason);
    }
    return fail(EEXIST);
}

bool cAtomicFile::commit()
{
    if (fd < 0) {
        if (error.empty())
            error = systemErrorText(EBADF);
        return false;
    }
    output.flush();
    if (buffer.errorNumber() != 0)
        return fail(buffer.errorNumber());
    if (!output.good())
        return fail(EIO);
    // The bytes are on the disk before the name points at them: after a crash the final name
    // holds the old file or the new one, never a new name over missing blocks.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        return fail(errno);
    buffer.detach();
    const int descriptor = fd;
    fd = -1;
    if (::close(descriptor) != 0 && errno != EINTR) {
        const int reason = errno;
        ::unlink(temporary.c_str());
        releasePendingSlot(slot);
        return fail(reason);
    }
    // The file being replaced is held open across the rename: its blocks are then freed when
    // this descriptor closes, after the rename has let go of the folder. Freed inside the rename
    // (a large file truncated, its blocks discarded on a disk mounted with discard), every other
    // file created or renamed in the folder would wait for it.
    const int replaced = ::open(destination.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    const bool renamed = ::rename(temporary.c_str(), destination.c_str()) == 0;
    const int renameError = errno;
    if (replaced >= 0)
        ::close(replaced);
    if (!renamed) {
        ::unlink(temporary.c_str());
        releasePendingSlot(slot);
        return fail(renameError);
    }
    releasePendingSlot(slot);
    temporary.clear();
    return true;
}

void cAtomicFile::abandon()
{
    if (fd >= 0) {
        buffer.detach();
        ::close(fd);
        fd = -1;
        ::unlink(temporary.c_str());
    }
    releasePendingSlot(slot);
    temporary.clear();
}

void removePendingTemporaryFiles()
{
    for (sPendingSlot& pending : pendingSlots)
        if (pending.state.load(std::memory_order_acquire) == slotPending)
            ::unlink(pending.path);
}
