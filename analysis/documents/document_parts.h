// SPDX-License-Identifier: GPL-3.0-or-later
// A large result document built in consecutive parts on several threads and written in order,
// byte for byte what building it in one piece gives. Only a few parts are held at once, so a
// document of a large complex never sits in memory whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Calls render(part, text) for every part in [0, partCount), each into an empty text, on up to
// `threads` threads, and write(text) for each rendered part in the order of the parts, on the
// calling thread. With one thread (or one part) everything runs on the calling thread. An
// exception from render or write stops the other parts and is rethrown here.
void writeDocumentInParts(std::size_t partCount, unsigned threads,
    const std::function<void(std::size_t part, std::string& text)>& render,
    const std::function<void(std::string_view text)>& write);
