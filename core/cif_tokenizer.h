// SPDX-License-Identifier: GPL-3.0-or-later
// The tokens of a CIF text read from a stream, one at a time, so that a reader keeps only what it
// uses of a file: the text itself is never held whole.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

enum class eCifToken {
    end, // the end of the text
    dataBlock, // data_NAME; text is NAME
    globalBlock, // global_
    saveFrame, // save_NAME opens a frame, a bare save_ closes it; text is NAME
    stop, // stop_
    loop, // loop_
    tag, // _category.item
    value,
};

struct sCifToken {
    eCifToken kind = eCifToken::end;
    // Without the quotes or the semicolons of a text field; valid until the next token is read.
    std::string_view text;
    // A bare ? (unknown) or . (not applicable); text is then empty.
    bool null = false;
    // The line the token starts on, from 1.
    unsigned line = 0;
};

// Splits CIF text into tokens by the rules of CIF 1.1, which CIF 2.0 files written by the
// archive also follow: white space and comments (# to the end of the line) separate tokens; a
// text field runs from a ";" at the start of a line to the next line that starts with ";"; a
// quoted string ends at its own quote followed by white space. Bytes above 0x7F (UTF-8) are
// ordinary characters of a token.
class cCifTokenizer {
public:
    // A token longer than this (only a text field can be, as lines are capped) is refused
    // rather than held in memory.
    static constexpr std::size_t maxTokenBytes = std::size_t(1) << 20;

    // Where the text comes from, one run of bytes after another.
    class cSource {
    public:
        virtual ~cSource() = default;
        // The next run of the text, which stays where it is until the next call; false at the
        // end. betweenTokens: the tokenizer has taken every byte so far and stands between two
        // tokens (not inside a text field), so a source may move the line count on by
        // skipLines() for text it consumed itself.
        virtual bool nextChunk(std::string_view& chunk, bool betweenTokens) = 0;
    };

    explicit cCifTokenizer(std::istream& input);
    explicit cCifTokenizer(cSource& source);
    ~cCifTokenizer();
    cCifTokenizer(const cCifTokenizer&) = delete;
    cCifTokenizer& operator=(const cCifTokenizer&) = delete;

    // False with `reason` and `line` set when the text breaks the rules.
    bool next(sCifToken& token, std::string& reason, unsigned& line);

    // The line the tokenizer stands on.
    unsigned currentLine() const { return lineNumber; }
    // Where the last token read started, in bytes from the start of the run it started in.
    std::size_t tokenOffset() const { return tokenStart; }

    // For a source that handed text past the tokenizer: the lines it held, and whether the next
    // run starts a line.
    void skipLines(unsigned lines, bool nextStartsLine)
    {
        lineNumber += lines;
        atLineStart = nextStartsLine;
    }

private:
    // The next byte, or -1 at the end of the stream, without taking it.
    int peek()
    {
        if (position == filled && !refill())
            return -1;
        return static_cast<unsigned char>(data[position]);
    }
    // Takes the byte peek() gave, counting lines.
    void take()
    {
        if (data[position] == '\n') {
            ++lineNumber;
            atLineStart = true;
        } else {
            atLineStart = false;
        }
        ++position;
    }
    bool refill();
    bool append(char c, std::string& reason, unsigned& line, unsigned tokenLine);

    class cStreamSource;
    std::unique_ptr<cStreamSource> ownSource;
    cSource& source;
    const char* data = nullptr;
    std::size_t position = 0;
    std::size_t filled = 0;
    std::size_t tokenStart = 0;
    unsigned lineNumber = 1;
    bool atLineStart = true;
    bool betweenTokens = true;
    bool exhausted = false;
    std::string text;
};
