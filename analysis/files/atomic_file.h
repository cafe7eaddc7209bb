// SPDX-License-Identifier: GPL-3.0-or-later
// Result, configuration and list files that appear whole or not at all: the bytes go to a fresh
// temporary file beside the final name (".NAME.tmp-XXXXXX"), which is flushed to the disk and
// then renamed over the final name. A reader sees the previous complete file until the new one is
// complete; a symbolic link at the final name is replaced, never followed.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

// Output buffer over a file descriptor; remembers the error number of the first failed write.
class cDescriptorBuffer : public std::streambuf {
public:
    cDescriptorBuffer() = default;
    void attach(int descriptor);
    void detach();
    int errorNumber() const { return firstError; }

protected:
    int_type overflow(int_type character) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    bool drain();

    int fd = -1;
    int firstError = 0;
    char buffer[1 << 16];
};

class cAtomicFile {
public:
    cAtomicFile() = default;
    cAtomicFile(const cAtomicFile&) = delete;
    cAtomicFile& operator=(const cAtomicFile&) = delete;
    // Abandons a file that was not committed.
    ~cAtomicFile();

    // Creates the temporary file in the final name's folder. False, with the reason, when it
    // cannot be created or when the final name is something other than a regular file or a
    // symbolic link (a folder, a device, a pipe: renaming over it would destroy it).
    bool open(const std::string& finalPath);
    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }
    // Buffered output to the temporary file.
    std::ostream& stream() { return output; }

    // Flushes, syncs and renames over the final name. False, with the reason, when any byte did
    // not reach the disk or the rename failed; the temporary file is then removed.
    bool commit();
    // Removes the temporary file; the final name keeps whatever it held before.
    void abandon();

    // The operating system's reason for the first failure ("No space left on device").
    const std::string& errorText() const { return error; }
    const std::string& temporaryPath() const { return temporary; }
    const std::string& finalPath() const { return destination; }

    // The temporary name for a final name: same folder, "." + file name + ".tmp-" + six
    // characters.
    static std::string temporaryPattern(const std::string& finalPath);

private:
    bool fail(int errorNumber);

    int fd = -1;
    int slot = -1;
    std::string destination;
    std::string temporary;
    std::string error;
    cDescriptorBuffer buffer;
    std::ostream output { &buffer };
};

// Removes every temporary file that is being written at this moment. Async-signal-safe: it only
// reads fixed slots and calls unlink, so a signal handler may call it before the process ends.
void removePendingTemporaryFiles();

// The text of an error number, as strerror gives it, safe to call from several threads.
std::string systemErrorText(int errorNumber);
