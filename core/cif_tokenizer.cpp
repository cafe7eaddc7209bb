// SPDX-License-Identifier: GPL-3.0-or-later
#include "cif_tokenizer.h"

#include <cstring>
#include <vector>

namespace {

// Turns CIF bytes into tokens through a window that is refilled as it runs out. next() skips
// blanks and comments, chooses the token's form from its first byte and collects the content in
// text, so a token may straddle two chunks. peek() calls refill() when the window is used up, and
// refill() passes betweenTokens on to the source. The returned token views text, which the
// following next() clears.
constexpr std::size_t chunkBytes = 1 << 16;

bool isSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// CIF reserved words ignore letter case.
bool startsWithWord(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != word[i])
            return false;
    }
    return true;
}

} // namespace

// A stream read in chunks of its own.
class cCifTokenizer::cStreamSource : public cCifTokenizer::cSource {
public:
    explicit cStreamSource(std::istream& input)
        : input(input)
        , buffer(chunkBytes)
    {
    }

    bool nextChunk(std::string_view& chunk, bool) override
    {
        // A short last read sets the stream's fail state but still delivers its bytes below; the
        // end is reported here on the call after it.
        if (!input)
            return false;
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = input.gcount();
        chunk = std::string_view(buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
        return !chunk.empty();
    }

private:
    std::istream& input;
    // Overwritten by each read, which is why a chunk is valid only until the next one is
    // requested.
    std::vector<char> buffer;
};

cCifTokenizer::cCifTokenizer(std::istream& input)
    : ownSource(std::make_unique<cStreamSource>(input))
    , source(*ownSource)
{
}

cCifTokenizer::cCifTokenizer(cSource& source)
    : source(source)
{
}

cCifTokenizer::~cCifTokenizer() = default;

bool cCifTokenizer::refill()
{
    std::string_view chunk;
    // Loops because a source may return true with an empty chunk. Once it reports the end,
    // exhausted keeps it from being asked again.
    while (!exhausted) {
        if (!source.nextChunk(chunk, betweenTokens)) {
            exhausted = true;
            break;
        }
        if (!chunk.empty()) {
            data = chunk.data();
            position = 0;
            filled = chunk.size();
            return true;
        }
    }
    // Equal values make every later peek() come back here and get -1.
    position = filled = 0;
    return false;
}

bool cCifTokenizer::append(char c, std::string& reason, unsigned& line, unsigned tokenLine)
{
    // Checked before adding, so a token of exactly maxTokenBytes passes and one more byte is
    // refused. The reported line is where the token began, not where the limit was hit.
    if (text.size() >= maxTokenBytes) {
        reason = "a value longer than 1 MiB starts here";
        line = tokenLine;
        return false;
    }
    text.push_back(c);
    return true;
}

bool cCifTokenizer::next(sCifToken& token, std::string& reason, unsigned& line)
{
    text.clear();
    token = sCifToken();
    // White space and comments.
    betweenTokens = true;
    int c = peek();
    for (;;) {
        if (c < 0) {
            token.kind = eCifToken::end;
            token.line = lineNumber;
            return true;
        }
        if (isSpace(c)) {
            take();
        } else if (c == '#') {
            // Stops in front of the line feed, which the next round takes as white space.
            while (c >= 0 && c != '\n') {
                take();
                c = peek();
            }
            continue;
        } else {
            break;
        }
        c = peek();
    }

    // Cleared before any further peek(), so that a refill inside the token does not tell the
    // source it may skip text.
    betweenTokens = false;
    // peek() has already loaded the run that holds this byte, so the offset is right even at a
    // chunk boundary.
    tokenStart = position;
    token.line = lineNumber;
    const unsigned tokenLine = lineNumber;
    token.kind = eCifToken::value;
    // Elsewhere on a line a semicolon simply begins an unquoted value.
    if (c == ';' && atLineStart) {
        // A text field: everything up to the line feed before the next line that starts with ";".
        take();
        for (;;) {
            c = peek();
            if (c < 0) {
                reason = "unterminated text field";
                line = tokenLine;
                return false;
            }
            take();
            // The line feed before the closing semicolon is dropped, while inner ones are kept:
            // the lines ";ab", "cd" and ";" give "ab", a line feed and "cd".
            if (c == '\n' && peek() == ';') {
                take();
                break;
            }
            if (!append(static_cast<char>(c), reason, line, tokenLine))
                return false;
        }
        token.text = text;
        return true;
    }
    if (c == '\'' || c == '"') {
        const int quote = c;
        take();
        for (;;) {
            c = peek();
            if (c < 0 || c == '\n' || c == '\r') {
                // CR LF ends the line as well as LF.
                reason = quote == '\'' ? "unterminated 'string'" : "unterminated \"string\"";
                line = tokenLine;
                return false;
            }
            take();
            if (c == quote) {
                // A quote followed by anything but white space or the end belongs to the value, so
                // 'a'b' reads as a'b.
                const int after = peek();
                if (after < 0 || isSpace(after))
                    break;
            }
            if (!append(static_cast<char>(c), reason, line, tokenLine))
                return false;
        }
        token.text = text;
        return true;
    }

    while (c >= 0 && !isSpace(c)) {
        if (!append(static_cast<char>(c), reason, line, tokenLine))
            return false;
        take();
        c = peek();
    }
    token.text = text;
    // text holds at least one byte here, since the loop above began on a non-blank. Quoted strings
    // and text fields have already returned, so a quoted "_x" or "?" stays a plain value.
    if (text.front() == '_') {
        token.kind = eCifToken::tag;
    } else if (startsWithWord(text, "data_")) {
        token.kind = eCifToken::dataBlock;
        // Drops the five bytes of the keyword from the view only: data_1ABC gives 1ABC.
        token.text.remove_prefix(5);
    } else if (startsWithWord(text, "save_")) {
        token.kind = eCifToken::saveFrame;
        token.text.remove_prefix(5);
    } else if (text.size() == 5 && startsWithWord(text, "loop_")) {
        // The size test demands the whole word, so loop_x remains a value.
        token.kind = eCifToken::loop;
    } else if (text.size() == 7 && startsWithWord(text, "global_")) {
        token.kind = eCifToken::globalBlock;
    } else if (text.size() == 5 && startsWithWord(text, "stop_")) {
        token.kind = eCifToken::stop;
    } else if (text == "?" || text == ".") {
        token.null = true;
        token.text = {};
    }
    return true;
}
