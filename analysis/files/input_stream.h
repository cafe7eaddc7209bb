// SPDX-License-Identifier: GPL-3.0-or-later
// Structure files as streams: only regular files are opened (a pipe or a device would block the
// run or never end), and compressed files are decompressed while they are read, never whole,
// up to a cap on the decompressed size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>

// The decompressed bytes a compressed file may give: 64 times its size on the disk, at least
// 1 MiB and at most 4 GiB. PDB text compresses about five-fold, so a real entry stays far below
// the cap, while an archive built to expand a thousand-fold is refused after reading little.
std::uint64_t decompressedSizeCap(std::uint64_t compressedSize);

// The source under a cInputStream; it records why reading stopped early.
class cSourceBuffer : public std::streambuf {
public:
    std::string failure;
    // The number of a line longer than maxLineBytes; reading stopped before it. 0: none.
    std::uint64_t overlongLine = 0;
    // The bytes the stream will give when known beforehand (a plain file), otherwise 0.
    std::uint64_t expectedBytes = 0;
    // Decompressed while read.
    bool compressed = false;

    // PDB records have 80 columns and mmCIF lines rarely more than a few hundred: a longer
    // line is not a structure, and reading on would hold all of it in memory.
    static constexpr std::size_t maxLineBytes = std::size_t(1) << 20;

protected:
    // Counts the lines of bytes just read; returns how many of them may be handed on (all, or
    // those before a line that passes the cap).
    std::size_t admit(const char* bytes, std::size_t size);

private:
    std::uint64_t lineNumber = 1;
    std::size_t lineLength = 0;
};

// A stream over a file; reading stops at a failure, whose reason failure() then gives. A
// stream that simply ends has no failure.
class cInputStream : public std::istream {
public:
    explicit cInputStream(std::unique_ptr<cSourceBuffer> buffer);
    const std::string& failure() const { return source->failure; }
    std::uint64_t overlongLine() const { return source->overlongLine; }
    std::uint64_t expectedBytes() const { return source->expectedBytes; }
    bool compressed() const { return source->compressed; }
    // Reads the rest of the stream and drops it, so that a failure after the point the reader
    // stopped at (a damaged or cut archive, bytes after its end) is known too.
    void drain();

private:
    std::unique_ptr<cSourceBuffer> source;
};

// Opens a structure file for reading; a name ending in ".gz" is decompressed while read. Null,
// with the operating system's reason (or "Not a regular file"), when it cannot be opened.
std::unique_ptr<cInputStream> openStructureInput(const std::string& path, std::string& reason);
