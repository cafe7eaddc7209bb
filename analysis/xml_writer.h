// SPDX-License-Identifier: GPL-3.0-or-later
// Minimal writer of the XML result documents: declaration, start and end tags, one-line elements.
#pragma once

#include <fstream>
#include <ostream>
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
    cXmlWriter(const cXmlWriter&) = delete;
    cXmlWriter& operator=(const cXmlWriter&) = delete;
    ~cXmlWriter();

    bool isOpen() const;
    // True when no write so far has failed (buffered bytes may still be on their way).
    bool good() const;
    // Flushes and closes the file; true when every byte reached it. Later writes are lost.
    bool close();

    void writeStart(std::string_view tag, int indent);
    void writeEnd(std::string_view name, int indent, bool newline);
    template <typename T> void writeElement(std::string_view name, const T& value, int indent);

    // A file path, UTF-8 as the file system holds it: written as escapeText does, but each
    // non-ASCII character as the reference of its code point (r&#233;.radii). A path that is not
    // valid UTF-8 is written byte by byte as escapeText does.
    void writePathElement(const std::string& name, const std::string& path, int indent);

    // Text content with &, < and > escaped and bytes above 0x7F as Latin-1 character references.
    static std::string escapeText(const std::string& text);
    static std::string escapePath(const std::string& path);

private:
    void writeIndent(int indent);
    void writeContent(std::string_view text);
    void writeContent(const std::string& text) { writeContent(std::string_view(text)); }
    void writeContent(const char* text) { writeContent(std::string_view(text)); }
    // As the stream itself formats a double (%g with its precision), without its locale machinery.
    void writeContent(double value);
    template <typename T> void writeContent(const T& value) { output << value; }

    std::ofstream file;
    std::ostream& output;
};

template <typename T> void cXmlWriter::writeElement(std::string_view name, const T& value, int indent)
{
    writeIndent(indent);
    output.put('<');
    output.write(name.data(), static_cast<std::streamsize>(name.size()));
    output.put('>');
    if constexpr (std::is_floating_point_v<T> && !std::is_same_v<T, long double>)
        writeContent(static_cast<double>(value));
    else
        writeContent(value);
    output.write("</", 2);
    output.write(name.data(), static_cast<std::streamsize>(name.size()));
    output.write(">\n", 2);
}
