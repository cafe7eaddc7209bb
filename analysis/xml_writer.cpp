// SPDX-License-Identifier: GPL-3.0-or-later
#include "xml_writer.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

// The member file is declared before output in the class, so it is constructed by the time output
// is bound to it. A failed open does not throw here; isOpen and good report it.
cXmlWriter::cXmlWriter(const std::string& path)
    : file(path, std::ios::out | std::ios::trunc | std::ios::binary)
    , output(file)
{
    writeStart("?xml version=\"1.0\" encoding=\"us-ascii\"?", 0);
}

// The member file stays unopened here. The other methods tell the two modes apart by comparing the
// addresses of output and file.
cXmlWriter::cXmlWriter(std::ostream& stream)
    : output(stream)
{
    writeStart("?xml version=\"1.0\" encoding=\"us-ascii\"?", 0);
}

cXmlWriter::~cXmlWriter() = default;

bool cXmlWriter::isOpen() const { return &output != &file || file.is_open(); }

bool cXmlWriter::good() const { return isOpen() && output.good(); }

// The destructor also closes the file but has no way to report a failed last write, so call this
// to learn whether the document is complete. A second call returns false, because the file is no
// longer open.
bool cXmlWriter::close()
{
    if (&output != &file) {
        output.flush();
        return output.good();
    }
    if (!file.is_open())
        return false;
    // Closing writes out what is still buffered and sets the fail state if that goes wrong; errors
    // of earlier writes are still set too, so fail() covers the whole document.
    file.close();
    return !file.fail();
}

void cXmlWriter::writeIndent(int indent)
{
    static constexpr char blanks[] = "                                ";
    constexpr int blankCount = sizeof blanks - 1;
    // Wide indents go out in blocks of 32: an indent of 70 writes 32, 32 and then 6 blanks. Zero
    // or a negative indent writes nothing.
    for (; indent > blankCount; indent -= blankCount)
        output.write(blanks, blankCount);
    if (indent > 0)
        output.write(blanks, indent);
}

void cXmlWriter::writeStart(std::string_view tag, int indent)
{
    writeIndent(indent);
    // Lines are not flushed one by one: on a complex of 100 000 atoms that alone costs seconds.
    output.put('<');
    output.write(tag.data(), static_cast<std::streamsize>(tag.size()));
    output.write(">\n", 2);
}

void cXmlWriter::writeEnd(std::string_view name, int indent, bool newline)
{
    writeIndent(indent);
    output.write("</", 2);
    output.write(name.data(), static_cast<std::streamsize>(name.size()));
    output.put('>');
    if (newline)
        output.put('\n');
}

void cXmlWriter::writeContent(std::string_view text)
{
    // Text that needs no escaping is written straight from the view, without building a string.
    // Tabs and line ends fail this test as well, but escapeText passes them through unchanged.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte <= 0x7F && c != '&' && c != '<' && c != '>';
    });
    if (plain)
        output.write(text.data(), static_cast<std::streamsize>(text.size()));
    else
        output << escapeText(std::string(text));
}

void cXmlWriter::writeContent(double value)
{
    // The stream's own rule for a plain double: "%.*g" with its precision, in the C locale, which
    // is what to_chars in general format with a precision gives too.
    constexpr std::ios_base::fmtflags changesFormat
        = std::ios_base::floatfield | std::ios_base::showpoint | std::ios_base::showpos | std::ios_base::uppercase;
    // A caller's stream may carry its own format, width or locale; the shortcut would ignore them,
    // so the stream formats the number itself.
    if ((output.flags() & changesFormat) != 0 || output.width() != 0 || output.getloc() != std::locale::classic()) {
        output << value;
        return;
    }
    // With the default precision of 6, 0.1234567 becomes 0.123457. A precision too large for these
    // 64 characters makes to_chars report an error, and the stream takes over.
    char digits[64];
    const auto [end, error] = std::to_chars(
        digits, digits + sizeof digits, value, std::chars_format::general, static_cast<int>(output.precision()));
    if (error != std::errc()) {
        output << value;
        return;
    }
    output.write(digits, end - digits);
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
        // The high bits of the lead byte give the length of the sequence: 110 starts two bytes,
        // 1110 three, 11110 four. A continuation byte in lead position gets 0 and is refused.
        const int length = lead < 0x80 ? 1
            : (lead >> 5) == 0x6       ? 2
            : (lead >> 4) == 0xE       ? 3
            : (lead >> 3) == 0x1E      ? 4
                                       : 0;
        if (length == 0 || k + length > text.size())
            return false;
        // The mask keeps the payload bits of the lead byte, and each further byte adds six. For C3
        // A9, C3 & 1F is 3, and 3 << 6 | 29 gives E9, which is 233.
        char32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[k + i]);
            if ((next >> 6) != 0x2)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Indexed by length: the smallest value that needs that many bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        constexpr char32_t smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (codePoint < smallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        codePoints.push_back(codePoint);
        k += length;
    }
    return true;
}

} // namespace

// The whole path is decoded before anything is escaped, so one bad byte sends all of it to
// escapeText and the two readings never mix within a path.
std::string cXmlWriter::escapePath(const std::string& path)
{
    std::vector<char32_t> codePoints;
    if (!decodeUtf8(path, codePoints))
        return escapeText(path);
    std::string escaped;
    for (const char32_t codePoint : codePoints) {
        if (codePoint < 0x80) {
            // ASCII characters still go through escapeText, so markup and control characters are
            // treated as in other text.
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
    output << '<' << name << '>' << escapePath(path) << "</" << name << ">\n";
}
