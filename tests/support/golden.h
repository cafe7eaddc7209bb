// SPDX-License-Identifier: GPL-3.0-or-later
// Comparison of written results with the stored files under tests/data/golden, and the
// well-formedness check every written XML document goes through.
#pragma once

#include <QByteArray>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

inline std::string readWholeFile(const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

// Byte for byte; a mismatch leaves <name>.actual beside the stored file and prints diff -u.
inline void expectGolden(const std::string& name, const std::string& actual)
{
    const std::string expectedPath = std::string(ZELKON_TEST_DATA_DIR) + "/golden/" + name;
    if (readWholeFile(expectedPath) == actual)
        return;
    const std::string actualPath = expectedPath + ".actual";
    std::ofstream(actualPath, std::ios::binary) << actual;
    const std::string diff = "diff -u '" + expectedPath + "' '" + actualPath + "'";
    ADD_FAILURE() << name << " differs from its golden file: " << diff;
    [[maybe_unused]] const int status = std::system(diff.c_str());
}

// Parses the whole document; returns the root element's name.
inline std::string parseXmlRoot(const std::string& content)
{
    QXmlStreamReader reader(QByteArray::fromStdString(content));
    std::string root;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && root.empty())
            root = reader.name().toString().toStdString();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << " at line " << reader.lineNumber();
    return root;
}
