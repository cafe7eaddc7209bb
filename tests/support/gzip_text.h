// SPDX-License-Identifier: GPL-3.0-or-later
// Gzip members made and files inflated in memory, for tests that feed the readers compressed input
// or compare against the text of a compressed fixture.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

// One gzip member holding the text, at the highest compression.
inline std::string gzipped(const std::string& text)
{
    z_stream stream {};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string compressed(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed.data());
    stream.avail_out = static_cast<uInt>(compressed.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    compressed.resize(stream.total_out);
    deflateEnd(&stream);
    return compressed;
}

// The whole text of a file, inflated when it is gzip-compressed; empty when it cannot be opened.
inline std::string gunzippedFile(const std::string& path)
{
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return text;
    char buffer[1 << 16];
    int read = 0;
    while ((read = gzread(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(read));
    gzclose(file);
    return text;
}
