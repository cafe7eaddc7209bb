// SPDX-License-Identifier: GPL-3.0-or-later
#include "document_parts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Part p of a made-up document: its number and a length that varies, so that parts finish out
// of order on several threads.
void renderPart(std::size_t part, std::string& text)
{
    text += '<' + std::to_string(part) + '>';
    text.append(part * 7919 % 3001, static_cast<char>('a' + part % 26));
}

std::string wholeDocument(std::size_t partCount)
{
    std::string whole;
    for (std::size_t part = 0; part < partCount; ++part)
        renderPart(part, whole);
    return whole;
}

// Every count of parts and threads, fewer parts than threads included, gives the parts in order.
TEST(DocumentParts, JoinsThePartsInOrderOnAnyNumberOfThreads)
{
    for (const std::size_t partCount : { 0u, 1u, 2u, 5u, 300u }) {
        for (const unsigned threads : { 0u, 1u, 2u, 3u, 8u }) {
            std::string written;
            std::size_t writes = 0;
            writeDocumentInParts(partCount, threads, renderPart, [&](std::string_view text) {
                written.append(text);
                ++writes;
            });
            EXPECT_EQ(writes, partCount) << partCount << " parts, " << threads << " threads";
            EXPECT_TRUE(written == wholeDocument(partCount)) << partCount << " parts, " << threads << " threads";
        }
    }
}

// A part that cannot be rendered, or a write that fails, ends the document with that exception
// instead of hanging the threads that wait for the part.
TEST(DocumentParts, AnExceptionOfOnePartReachesTheCaller)
{
    for (const unsigned threads : { 1u, 4u }) {
        std::size_t writes = 0;
        EXPECT_THROW(writeDocumentInParts(
                         200, threads,
                         [](std::size_t part, std::string& text) {
                             if (part == 57)
                                 throw std::runtime_error("no memory for part 57");
                             renderPart(part, text);
                         },
                         [&](std::string_view) { ++writes; }),
            std::runtime_error);
        EXPECT_LE(writes, 57u);
        EXPECT_THROW(writeDocumentInParts(200, threads, renderPart,
                         [](std::string_view text) {
                             if (text.rfind("<9>", 0) == 0)
                                 throw std::runtime_error("disk full");
                         }),
            std::runtime_error);
    }
}

} // namespace
