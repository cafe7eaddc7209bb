// SPDX-License-Identifier: GPL-3.0-or-later
// Minimal writer of the XML result documents: declaration, start and end tags, one-line elements.
#pragma once

#include <fstream>
#include <ostream>
#include <string>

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

    void writeStart(std::string tag, int indent);
    void writeEnd(std::string name, int indent, bool newline);
    template <typename T> void writeElement(std::string name, const T& value, int indent);

    // A file path, UTF-8 as the file system holds it: written as escapeText does, but each
    // non-ASCII character as the reference of its code point (r&#233;.radii). A path that is not
    // valid UTF-8 is written byte by byte as escapeText does.
    void writePathElement(const std::string& name, const std::string& path, int indent);

    // Text content with &, < and > escaped and bytes above 0x7F as Latin-1 character references.
    static std::string escapeText(const std::string& text);
    static std::string escapePath(const std::string& path);

private:
    void writeIndent(int indent);
    void writeContent(const std::string& text);
    void writeContent(const char* text);
    template <typename T> void writeContent(const T& value) { output << value; }

    std::ofstream file;
    std::ostream& output;
};

template <typename T> void cXmlWriter::writeElement(std::string name, const T& value, int indent)
{
    writeIndent(indent);
    output << '<' << name << '>';
    writeContent(value);
    output << "</" << name << ">\n";
}
