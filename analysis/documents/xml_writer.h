// SPDX-License-Identifier: GPL-3.0-or-later
// Minimal writer of the XML result documents: declaration, start and end tags, one-line elements.
#pragma once

#include <cstddef>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

// Namespace declarations of every result document's root start tag, to follow the root's name.
inline constexpr const char* resultDocumentNamespaces = " xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""
                                                        " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                                                        " xmlns=\"http://zelkon.org/nym/namespaces/PDB\"";

class cXmlWriter {
public:
    // Opens (truncating) the file and writes the us-ascii declaration.
    explicit cXmlWriter(const std::string& path);
    // Writes the declaration and then the document into a stream that stays the caller's.
    explicit cXmlWriter(std::ostream& stream);
    // Appends to a text that stays the caller's, without a declaration: one part of a document
    // whose parts are built apart and joined in order.
    explicit cXmlWriter(std::string& text);
    cXmlWriter(const cXmlWriter&) = delete;
    cXmlWriter& operator=(const cXmlWriter&) = delete;
    // Hands what is still held to the stream.
    ~cXmlWriter();

    bool isOpen() const;
    // True when no write so far has failed (buffered bytes may still be on their way).
    bool good();
    // Flushes and closes the file; true when every byte reached it. Later writes are lost.
    bool close();

    void writeStart(std::string_view tag, int indent);
    void writeEnd(std::string_view name, int indent, bool newline);
    template <typename T> void writeElement(std::string_view name, const T& value, int indent);
    // Bytes of a document built elsewhere, written as they are.
    void writeRaw(std::string_view bytes);

    // A file path, UTF-8 as the file system holds it: written as escapeText does, but each
    // non-ASCII character as the reference of its code point (r&#233;.radii). A path that is not
    // valid UTF-8 is written byte by byte as escapeText does.
    void writePathElement(const std::string& name, const std::string& path, int indent);

    // Text content with &, < and > escaped and bytes above 0x7F as Latin-1 character references.
    static std::string escapeText(const std::string& text);
    static std::string escapePath(const std::string& path);

private:
    // The document is built in text and handed to the stream in large pieces: a stream's
    // sentry on every tag and number costs more than formatting them.
    void append(std::string_view bytes) { text->append(bytes); }
    void append(char c) { text->push_back(c); }
    void drainIfLarge()
    {
        if (output && text->size() >= drainBytes)
            drain();
    }
    void drain();
    void writeIndent(int indent);
    void writeContent(std::string_view text);
    void writeContent(const std::string& text) { writeContent(std::string_view(text)); }
    void writeContent(const char* text) { writeContent(std::string_view(text)); }
    // As the stream itself formats a double (%g with its precision), without its locale machinery.
    void writeContent(double value);
    void writeContent(long long value);
    void writeContent(unsigned long long value);
    template <typename T> void writeContent(const T& value)
    {
        if constexpr (
            std::is_integral_v<
                T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char>) {
            if constexpr (std::is_signed_v<T>)
                writeContent(static_cast<long long>(value));
            else
                writeContent(static_cast<unsigned long long>(value));
        } else {
            writeFormatted(value);
        }
    }
    // Anything else as the stream would format it.
    template <typename T> void writeFormatted(const T& value);
    // Whether the stream formats numbers its own way (flags, width, locale); a text has none.
    bool plainNumbers() const;

    static constexpr std::size_t drainBytes = 1 << 16;
    std::ofstream file;
    std::ostream* output = nullptr;
    std::string buffered;
    std::string* text = &buffered;
};

template <typename T> void cXmlWriter::writeElement(std::string_view name, const T& value, int indent)
{
    writeIndent(indent);
    append('<');
    append(name);
    append('>');
    if constexpr (std::is_floating_point_v<T> && !std::is_same_v<T, long double>)
        writeContent(static_cast<double>(value));
    else
        writeContent(value);
    append("</");
    append(name);
    append(">\n");
    drainIfLarge();
}

template <typename T> void cXmlWriter::writeFormatted(const T& value)
{
    std::ostringstream formatted;
    if (output)
        formatted.copyfmt(*output);
    formatted << value;
    append(formatted.str());
}
