// SPDX-License-Identifier: GPL-3.0-or-later
#include "xml_writer.h"

#include "number_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

// Builds XML in memory and passes it on in large pieces. Tags, indents and contents are appended
// to the string that text points at. With a stream as destination, that string is the writer's own
// buffer, which drain empties into the stream once it holds 64 KiB, and also before raw bytes,
// status checks, closing and destruction. With a caller's string as destination, output stays null
// and nothing needs draining. Element text is escaped to ASCII, while tags and names go out as
// given.
cXmlWriter::cXmlWriter(const std::string& path)
    : file(path, std::ios::out | std::ios::trunc | std::ios::binary)
    , output(&file)
{
    writeStart("?xml version=\"1.0\" encoding=\"us-ascii\"?", 0);
}

cXmlWriter::cXmlWriter(std::ostream& stream)
    : output(&stream)
{
    // The question marks belong to the tag text, so writeStart's angle brackets complete the
    // declaration.
    writeStart("?xml version=\"1.0\" encoding=\"us-ascii\"?", 0);
}

// The caller's string must outlive the writer, which keeps only a pointer to it. Whatever it
// already holds stays in front of the new part.
cXmlWriter::cXmlWriter(std::string& text)
    : text(&text)
{
}

cXmlWriter::~cXmlWriter()
{
    // Left by an exception (a stopped run's output throws), the stream may throw again: a
    // destructor must not pass that on.
    if (output) {
        try {
            drain();
        } catch (...) {
        }
    }
}

// Only the writer's own file can be closed; a caller's stream or string counts as open.
bool cXmlWriter::isOpen() const { return !output || output != &file || file.is_open(); }

bool cXmlWriter::good()
{
    if (!output)
        return true;
    // Drained first, so that a failure on bytes still held here shows in the stream state tested
    // next.
    drain();
    return isOpen() && output->good();
}

bool cXmlWriter::close()
{
    if (!output)
        return true;
    drain();
    // A caller's stream is flushed but left open, since the writer does not own it.
    if (output != &file) {
        output->flush();
        return output->good();
    }
    if (!file.is_open())
        return false;
    file.close();
    // Stream error flags persist, so this also reports a write that failed long before the close.
    return !file.fail();
}

// Needs a non-null output, which every caller checks first. The text is cleared only after the
// write returns, so if the write throws, the bytes are still held.
void cXmlWriter::drain()
{
    if (text->empty())
        return;
    output->write(text->data(), static_cast<std::streamsize>(text->size()));
    text->clear();
}

bool cXmlWriter::plainNumbers() const
{
    if (!output)
        return true;
    // Precision is left out because the quick path honours it. Of these flags only dec may be set:
    // fixed, hex or showpos, for example, sends numbers through writeFormatted.
    constexpr std::ios_base::fmtflags changesFormat = std::ios_base::floatfield | std::ios_base::basefield
        | std::ios_base::showpoint | std::ios_base::showpos | std::ios_base::showbase | std::ios_base::uppercase;
    return (output->flags() & changesFormat) == std::ios_base::dec && output->width() == 0
        && output->getloc() == std::locale::classic();
}

void cXmlWriter::writeIndent(int indent)
{
    if (indent > 0)
        text->append(static_cast<std::size_t>(indent), ' ');
}

// The tag is not escaped, so it can carry attributes after the name; their values must already be
// valid XML.
void cXmlWriter::writeStart(std::string_view tag, int indent)
{
    writeIndent(indent);
    append('<');
    append(tag);
    append(">\n");
    drainIfLarge();
}

void cXmlWriter::writeEnd(std::string_view name, int indent, bool newline)
{
    writeIndent(indent);
    append("</");
    append(name);
    append('>');
    if (newline)
        append('\n');
    drainIfLarge();
}

void cXmlWriter::writeRaw(std::string_view bytes)
{
    if (!output) {
        append(bytes);
        return;
    }
    // What is held comes earlier in the document, so it has to reach the stream before these
    // bytes, which bypass the buffer.
    drain();
    output->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void cXmlWriter::writeContent(std::string_view content)
{
    // Spares ordinary text the copy that escapeText makes. Tabs and line breaks fail this test
    // too, but escapeText returns them unchanged.
    const bool plain = std::all_of(content.begin(), content.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7F && c != '&' && c != '<' && c != '>';
    });
    if (plain)
        append(content);
    else
        append(escapeText(std::string(content)));
}

void cXmlWriter::writeContent(double value)
{
    // The stream's own rule for a plain double: "%.*g" with its precision, in the C locale, which
    // is what to_chars in general format with a precision gives too.
    if (!plainNumbers()) {
        writeFormatted(value);
        return;
    }
    // A text destination has no stream to ask, so it uses 6, the default precision of a stream.
    const int precision = output ? static_cast<int>(output->precision()) : 6;
    char quick[generalNumberCapacity];
    if (const std::size_t length = formatGeneralNumber(value, precision, quick); length != 0) {
        append(std::string_view(quick, length));
        return;
    }
    char digits[64];
    const auto [end, error]
        = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, precision);
    // A very high stream precision can need more than the 64 characters; the string stream has no
    // such limit.
    if (error != std::errc()) {
        writeFormatted(value);
        return;
    }
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void cXmlWriter::writeContent(long long value)
{
    if (!plainNumbers()) {
        writeFormatted(value);
        return;
    }
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion cannot run
    // out of room and error needs no check.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void cXmlWriter::writeContent(unsigned long long value)
{
    if (!plainNumbers()) {
        writeFormatted(value);
        return;
    }
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

std::string cXmlWriter::escapeText(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            if (byte > 0x7F) {
                // The document declares us-ascii: every 8-bit byte is read as Latin-1.
                char reference[8];
                // The longest result, "&#255;", is six characters and a terminator, which fits the
                // eight bytes.
                std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(byte));
                escaped += reference;
            } else if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
                // XML 1.0 admits no other control character, not even as a reference.
                escaped += "&#xFFFD;";
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}

namespace {

// The code points of a UTF-8 text; false at the first byte that does not belong to a well-formed
// sequence (overlong forms, surrogates and values beyond U+10FFFF included).
bool decodeUtf8(const std::string& text, std::vector<char32_t>& codePoints)
{
    for (size_t k = 0; k < text.size();) {
        const auto lead = static_cast<unsigned char>(text[k]);
        // The leading bits give the sequence length. A continuation byte (0x80 to 0xBF) or 0xF8
        // and above cannot start a character and gives 0.
        const int length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6       ? 2
            : (lead >> 4) == 0xE       ? 3
            : (lead >> 3) == 0x1E      ? 4
                                       : 0;
        // The length check comes before the loop below, so a sequence cut off at the end of the
        // text is never read past it.
        if (length == 0 || k + length > text.size())
            return false;
        // The shift leaves just the payload bits of the lead byte. For é, bytes C3 A9: C3 & 0x1F
        // is 3, then (3 << 6) | 0x29 gives 233.
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[k + i]);
            if ((next >> 6) != 0x2)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Indexed by sequence length; entry 0 is filler. C0 80 decodes to 0, below the 0x80 that
        // two bytes must reach, so it is refused as overlong.
        constexpr char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        codePoints.push_back(codePoint);
        k += length;
    }
    return true;
}

} // namespace

std::string cXmlWriter::escapePath(const std::string& path)
{
    std::vector<char32_t> codePoints;
    // One malformed byte makes the whole path fall back to Latin-1 references; the code points
    // decoded before it are dropped.
    if (!decodeUtf8(path, codePoints))
        return escapeText(path);
    std::string escaped;
    for (const char32_t codePoint : codePoints) {
        if (codePoint < 0x80) {
            // ASCII goes through escapeText one character at a time, so markup and control
            // characters get the same treatment as in other text.
            escaped += escapeText(std::string(1, static_cast<char>(codePoint)));
        } else {
            char reference[16];
            std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(codePoint));
            escaped += reference;
        }
    }
    return escaped;
}

void cXmlWriter::writePathElement(const std::string& name, const std::string& path, int indent)
{
    writeIndent(indent);
    append('<');
    append(name);
    append('>');
    // Appended directly, because writeContent would escape the ampersands of the references a
    // second time.
    append(escapePath(path));
    append("</");
    append(name);
    append(">\n");
    drainIfLarge();
}
