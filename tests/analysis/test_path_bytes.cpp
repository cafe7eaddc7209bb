// SPDX-License-Identifier: GPL-3.0-or-later
// File names keep their bytes through a QString, and print without raw control bytes.
#include "path_bytes.h"
#include "result_plan.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>

namespace {

// Sends file names as raw bytes into a QString and back, and checks the printed form of each. The
// rows of nameCases feed the parameterized test, which needs pathToBytes to undo pathFromBytes
// even for bytes that are not UTF-8. A separate test opens a real file with such a name.
struct sNameCase {
    const char* name;
    QByteArray bytes;
    QByteArray printed;
};

const sNameCase nameCases[] = {
    { "ascii", "data/1abc.pdb", "data/1abc.pdb" },
    { "utf8_e_acute", "caf\xC3\xA9.pdb", "caf\xC3\xA9.pdb" },
    { "latin1_e_acute", "caf\xE9.pdb", "caf\\xE9.pdb" },
    { "cut_utf8_sequence", "a\xE2\x82", "a\\xE2\\x82" },
    { "overlong_slash", "\xC0\xAF", "\\xC0\\xAF" },
    { "encoded_surrogate", "\xED\xB2\x80", "\\xED\\xB2\\x80" },
    { "line_feed_and_escape", "a\nb\x1B[31m", "a\\x0Ab\\x1B[31m" },
    { "four_byte_utf8", "\xF0\x9F\x98\x80.pdb", "\xF0\x9F\x98\x80.pdb" },
    // The backslash is escaped too, and a C1 control character as the bytes of its UTF-8, so
    // that a name reading "\xE9" and the byte E9 are told apart.
    { "backslash", "a\\xE9.pdb", "a\\x5CxE9.pdb" },
    { "c1_control",
        "a\xC2\x85"
        "b",
        "a\\xC2\\x85b" },
};

// The bytes that printed text stands for: each \xNN is the byte NN.
QByteArray unescaped(const QByteArray& printed)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < printed.size(); ++i) {
        if (printed[i] == '\\' && i + 3 < printed.size() && printed[i + 1] == 'x') {
            bytes += static_cast<char>(printed.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
        } else {
            bytes += printed[i];
        }
    }
    return bytes;
}

class PathBytes : public testing::TestWithParam<sNameCase> { };

TEST_P(PathBytes, RoundTripsAndPrintsEscaped)
{
    const sNameCase& row = GetParam();
    const QString path = pathFromBytes(row.bytes);
    EXPECT_EQ(pathToBytes(path), row.bytes);
    EXPECT_EQ(printableText(path), row.printed);
    EXPECT_EQ(unescaped(printableText(path)), row.bytes);
    // Valid UTF-8 means exactly what Qt makes of it.
    if (!QString::fromUtf8(row.bytes).contains(QChar::ReplacementCharacter)) {
        EXPECT_EQ(path, QFile::decodeName(row.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PathBytes, testing::ValuesIn(nameCases),
    [](const testing::TestParamInfo<sNameCase>& info) { return std::string(info.param.name); });

TEST(PathBytes, LatinOneNamedFileOpensThroughTheRunsPathForm)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QByteArray name = QFile::encodeName(directory.path()) + "/caf\xE9.pdb";
    {
        std::ofstream file(name.toStdString());
        file << "END\n";
    }
    const QString path = pathFromBytes(name);
    std::ifstream input(toLocal8BitPath(path));
    EXPECT_TRUE(input.is_open());
    EXPECT_EQ(resultBaseName(path), pathFromBytes("caf\xE9"));
}

} // namespace
