// SPDX-License-Identifier: GPL-3.0-or-later
#include "input_stream.h"

#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Opens regular files as input streams, plain or gzip, and stops reading at the first failure,
// keeping its reason in the buffer. openStructureInput picks the source by the ending of the name.
// The stream then pulls chunks through underflow, where admit counts their lines before setg
// exposes them. Once a failure is set, underflow reads no more and reports an ordinary end of
// file, so a caller has to look at failure() to tell a broken file from a finished one.
constexpr std::size_t chunkBytes = 1 << 16;
constexpr std::uint64_t capFactor = 64;
constexpr std::uint64_t capFloorBytes = std::uint64_t(1) << 20;
constexpr std::uint64_t capCeilingBytes = std::uint64_t(4) << 30;

// Reads as much as the descriptor gives, retrying interrupted calls; -1 with errno on failure.
ssize_t readSome(int fd, char* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(fd, into, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

class cDescriptorSource : public cSourceBuffer {
public:
    explicit cDescriptorSource(int fd)
        : fd(fd)
        , buffer(chunkBytes)
    {
    }
    ~cDescriptorSource() override { ::close(fd); }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        if (!failure.empty())
            return traits_type::eof();
        const ssize_t got = readSome(fd, buffer.data(), buffer.size());
        if (got < 0)
            failure = systemErrorText(errno);
        // Zero bytes is the true end of the file and leaves failure empty; a negative count has
        // set it just above.
        if (got <= 0)
            return traits_type::eof();
        const std::size_t admitted = admit(buffer.data(), static_cast<std::size_t>(got));
        // Nothing can be handed on when the overlong line starts at or before this chunk's first
        // byte. An empty get area must not be exposed, because the return below reads its first
        // character.
        if (admitted == 0)
            return traits_type::eof();
        setg(buffer.data(), buffer.data(), buffer.data() + admitted);
        return traits_type::to_int_type(*gptr());
    }

    int fd;
    std::vector<char> buffer;
};

// Inflates gzip members one after another (several concatenated members are one file, as gzip
// itself reads them) into a buffer of one chunk.
class cGzipSource : public cDescriptorSource {
public:
    cGzipSource(int fd, std::uint64_t cap)
        : cDescriptorSource(fd)
        , decompressed(chunkBytes)
        , cap(cap)
    {
        // 15 window bits plus 16: gzip headers only.
        ready = inflateInit2(&stream, 15 + 16) == Z_OK;
        // With failure set here, the loop in underflow never runs, so inflate is not called on a
        // stream that was not set up.
        if (!ready)
            failure = "Could not start decompression";
    }
    ~cGzipSource() override
    {
        if (ready)
            inflateEnd(&stream);
    }

protected:
    int_type underflow() override
    {
        if (gptr() < egptr())
            return traits_type::to_int_type(*gptr());
        // A pass may yield no output, for example when the input so far held only header bytes, so
        // the loop goes on until there are bytes to hand out, the file ends or something fails.
        while (failure.empty()) {
            // One compressed chunk can fill the output buffer many times. next_in and avail_in
            // keep the position between calls, and the file is read again only when that input is
            // used up.
            if (stream.avail_in == 0) {
                const ssize_t got = readSome(fd, buffer.data(), buffer.size());
                if (got < 0) {
                    failure = systemErrorText(errno);
                    break;
                }
                if (got == 0) {
                    // A file of no bytes at all (a download that never started) says so; the end
                    // of the file inside a member is a cut-off download.
                    if (compressedBytes == 0)
                        failure = "The compressed file is empty";
                    else if (!memberEnded || !seenAnyMember)
                        failure = "The compressed data ends before its end marker";
                    break;
                }
                compressedBytes += static_cast<std::uint64_t>(got);
                stream.next_in = reinterpret_cast<Bytef*>(buffer.data());
                stream.avail_in = static_cast<uInt>(got);
            }
            if (memberEnded) {
                // What follows a member is another member, or zero bytes of padding, which gzip
                // ignores too; anything else is not part of the archive.
                if (stream.next_in[0] != 0x1f) {
                    checkPadding();
                    break;
                }
                // inflateReset keeps the unread input, so the new member starts at the byte just
                // tested. total is not reset: the cap covers all members together.
                inflateReset(&stream);
                memberEnded = false;
            }
            stream.next_out = reinterpret_cast<Bytef*>(decompressed.data());
            stream.avail_out = static_cast<uInt>(decompressed.size());
            const int status = inflate(&stream, Z_NO_FLUSH);
            // avail_out was set to the full buffer for this pass, so the difference is what this
            // pass alone produced.
            const std::size_t produced = decompressed.size() - stream.avail_out;
            if (status == Z_STREAM_END) {
                memberEnded = true;
                seenAnyMember = true;
            } else if (status != Z_OK && status != Z_BUF_ERROR) {
                // Z_BUF_ERROR does not get here: it only means that no progress was possible for
                // now. Output decoded in the same pass before the damage is dropped.
                failure = std::string("The compressed data is damaged")
                    + (stream.msg ? std::string(" (") + stream.msg + ")" : std::string());
                break;
            }
            total += produced;
            // Tested before admit and setg, so the chunk that passes the cap is not handed to the
            // reader.
            if (total > cap) {
                failure = "It decompresses to more than " + std::to_string(cap)
                    + " bytes, 64 times its compressed size (at most 4 GiB)";
                break;
            }
            if (produced > 0) {
                const std::size_t admitted = admit(decompressed.data(), produced);
                if (admitted == 0)
                    break;
                setg(decompressed.data(), decompressed.data(), decompressed.data() + admitted);
                return traits_type::to_int_type(*gptr());
            }
        }
        return traits_type::eof();
    }

private:
    // The rest of the file after the last member, which may only be zero bytes.
    void checkPadding()
    {
        // Begins with the input left in memory after the last member, then reads on chunk by chunk
        // to the end of the file.
        for (;;) {
            const auto* begin = stream.next_in;
            const auto* end = begin + stream.avail_in;
            if (std::any_of(begin, end, [](Bytef byte) { return byte != 0; })) {
                failure = "There are bytes after the end of the compressed data (trailing garbage)";
                return;
            }
            stream.avail_in = 0;
            const ssize_t got = readSome(fd, buffer.data(), buffer.size());
            if (got <= 0) {
                if (got < 0)
                    failure = systemErrorText(errno);
                return;
            }
            stream.next_in = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_in = static_cast<uInt>(got);
        }
    }

    z_stream stream {};
    std::vector<char> decompressed;
    std::uint64_t cap;
    std::uint64_t compressedBytes = 0; // read from the file so far
    // Decompressed bytes of all members so far, held against cap.
    std::uint64_t total = 0;
    bool ready = false;
    // Kept between underflow calls: the end of a member may come with output to hand out first,
    // and the next call then looks for another member or padding.
    bool memberEnded = false;
    bool seenAnyMember = false;
};

bool endsWithGz(const std::string& path)
{
    // For a shorter name size() - 3 would wrap around and substr would throw.
    if (path.size() < 3)
        return false;
    const std::string tail = path.substr(path.size() - 3);
    return tail == ".gz" || tail == ".GZ" || tail == ".Gz" || tail == ".gZ";
}

} // namespace

// lineNumber and lineLength carry over between calls, so a line split across chunks is measured
// whole. If a line that began in an earlier chunk grows too long here, the result is 0, though its
// first part has already been handed on.
std::size_t cSourceBuffer::admit(const char* bytes, std::size_t size)
{
    const char* next = bytes;
    const char* end = bytes + size;
    while (next < end) {
        const void* lineFeed = std::memchr(next, '\n', static_cast<std::size_t>(end - next));
        const char* stop = lineFeed ? static_cast<const char*>(lineFeed) : end;
        lineLength += static_cast<std::size_t>(stop - next);
        // The line feed is not counted: a line of exactly 1,048,576 bytes still passes.
        if (lineLength > maxLineBytes) {
            overlongLine = lineNumber;
            failure = "Line " + std::to_string(lineNumber) + " is longer than 1 MiB";
            return static_cast<std::size_t>(next - bytes);
        }
        if (!lineFeed)
            break;
        ++lineNumber;
        lineLength = 0;
        next = stop + 1;
    }
    return size;
}

std::uint64_t decompressedSizeCap(std::uint64_t compressedSize)
{
    // Comparing with the quotient, 64 MiB, keeps the product from overflowing. A file of 1,000
    // bytes scales to 64,000 and is raised to 1 MiB; one of 100 MiB gets 4 GiB.
    const std::uint64_t scaled
        = compressedSize > capCeilingBytes / capFactor ? capCeilingBytes : compressedSize * capFactor;
    return std::clamp(scaled, capFloorBytes, capCeilingBytes);
}

// The base class is initialised before source, so it takes the raw pointer while buffer still owns
// the object.
cInputStream::cInputStream(std::unique_ptr<cSourceBuffer> buffer)
    : std::istream(buffer.get())
    , source(std::move(buffer))
{
}

void cInputStream::drain()
{
    // A reader that hit the end or a bad value leaves state bits set, and read() would then do
    // nothing.
    clear();
    char sink[1 << 16];
    // The last read comes up short and turns the stream false, but gcount() shows that it still
    // gave bytes; the one after gives none and ends the loop.
    while (read(sink, sizeof sink) || gcount() > 0) { }
    clear();
}

std::unique_ptr<cInputStream> openStructureInput(const std::string& path, std::string& reason)
{
    // Without O_NONBLOCK, opening a pipe would wait for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = systemErrorText(errno);
        return nullptr;
    }
    struct stat status { };
    // The check is made on the open descriptor, not on the path, so the file tested is the one
    // that will be read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        reason = S_ISDIR(status.st_mode) ? systemErrorText(EISDIR) : std::string("Not a regular file");
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // From here the source owns fd and closes it in its destructor.
    if (endsWithGz(path)) {
        auto source
            = std::make_unique<cGzipSource>(fd, decompressedSizeCap(static_cast<std::uint64_t>(status.st_size)));
        source->compressed = true;
        return std::make_unique<cInputStream>(std::move(source));
    }
    auto source = std::make_unique<cDescriptorSource>(fd);
    source->expectedBytes = static_cast<std::uint64_t>(status.st_size);
    return std::make_unique<cInputStream>(std::move(source));
}
