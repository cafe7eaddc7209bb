// SPDX-License-Identifier: GPL-3.0-or-later
#include "xml_writer.h"

#include <cstdio>

cXmlWriter::cXmlWriter(const std::string& path)
    : file(path, std::ios::out | std::ios::trunc | std::ios::binary)
    , output(file)
{
    writeStart("?xml version=\"1.0\" encoding=\"us-ascii\"?", 0);
}

cXmlWriter::cXmlWriter(std::ostream& stream)
    : output(stream)
{
    writeStart("?xml version=\"1.0\" encoding=\"us-ascii\"?", 0);
}

cXmlWriter::~cXmlWriter() = default;

bool cXmlWriter::isOpen() const { return &output != &file || file.is_open(); }

bool cXmlWriter::good() const { return isOpen() && output.good(); }

bool cXmlWriter::close()
{
    if (&output != &file) {
        output.flush();
        return output.good();
    }
    if (!file.is_open())
        return false;
    file.close();
    return !file.fail();
}

void cXmlWriter::writeIndent(int indent)
{
    for (int i = 0; i < indent; ++i)
        output.put(' ');
}

void cXmlWriter::writeStart(std::string tag, int indent)
{
    writeIndent(indent);
    // Lines are not flushed one by one: on a complex of 100 000 atoms that alone costs seconds.
    output << '<' << tag << ">\n";
}

void cXmlWriter::writeEnd(std::string name, int indent, bool newline)
{
    writeIndent(indent);
    output << "</" << name << '>';
    if (newline)
        output << '\n';
}

void cXmlWriter::writeContent(const std::string& text) { output << escapeText(text); }

void cXmlWriter::writeContent(const char* text) { output << escapeText(text); }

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
