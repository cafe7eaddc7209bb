// SPDX-License-Identifier: GPL-3.0-or-later
#include "../support/golden.h"
#include "xml_writer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace {

// One row of the escaping table. Both strings are std::string, not const char*, so a row can carry
// a zero byte in the middle of its text.
struct sEscapeCase {
    const char* name;
    std::string text;
    std::string escaped;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// sEscapeCase; without it a failing case would be printed as a dump of raw bytes.
void PrintTo(const sEscapeCase& row, std::ostream* out) { *out << row.name; }

class XmlWriterEscape : public testing::TestWithParam<sEscapeCase> { };

TEST_P(XmlWriterEscape, EscapesText) { EXPECT_EQ(cXmlWriter::escapeText(GetParam().text), GetParam().escaped); }

// In the control-byte row the literal is split after each hex escape, because "\x01b" would be
// read as one longer escape. The explicit length 7 counts a, 01, b, 1F, c, 00, d; without it the
// string would end at the zero byte.
const sEscapeCase escapeCases[] = {
    { "plain_text_unchanged", "1ABC chain A_52 \"x\" 'y'", "1ABC chain A_52 \"x\" 'y'" },
    { "markup_characters", "A&B<C>D", "A&amp;B&lt;C&gt;D" },
    { "already_escaped_is_escaped_again", "&amp;", "&amp;amp;" },
    { "latin1_bytes_as_references", "Z\xE9lkon \xFF\x80", "Z&#233;lkon &#255;&#128;" },
    { "control_bytes_replaced",
        std::string("a\x01"
                    "b\x1F"
                    "c\0d",
            7),
        "a&#xFFFD;b&#xFFFD;c&#xFFFD;d" },
    { "white_space_kept", "a\tb\nc\rd", "a\tb\nc\rd" },
    { "empty", "", "" },
};

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, XmlWriterEscape, testing::ValuesIn(escapeCases),
    [](const testing::TestParamInfo<sEscapeCase>& info) { return std::string(info.param.name); });

// Paths are UTF-8, as the file system holds them: each character becomes one reference, so that
// an XML reader gets the path back; bytes that are not UTF-8 fall back to the text rule.
TEST(XmlWriter, EscapesPathsByCharacter)
{
    // C3 A9 decodes to 233, C5 82 to 322 and E2 82 AC to 8364. A lone E9, a C3 cut off at the end,
    // and C0 AF, an overlong form of the slash, are not valid UTF-8, so each of their bytes
    // becomes its own reference.
    const std::pair<std::string, std::string> cases[] = {
        { "/data/protor.radii", "/data/protor.radii" },
        { "/data/r\xC3\xA9.radii", "/data/r&#233;.radii" },
        { "/d\xC5\x82ugi/\xE2\x82\xAC&<x>.radii", "/d&#322;ugi/&#8364;&amp;&lt;x&gt;.radii" },
        { "/data/r\xE9.radii", "/data/r&#233;.radii" },
        { "/cut/\xC3", "/cut/&#195;" },
        { "/overlong/\xC0\xAF", "/overlong/&#192;&#175;" },
        { "/control/\x01", "/control/&#xFFFD;" },
    };
    for (const auto& [path, escaped] : cases)
        EXPECT_EQ(cXmlWriter::escapePath(path), escaped) << path;
}

TEST(XmlWriter, WritesDeclarationNumbersAndTextsThatParseBack)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const std::string path = directory.filePath(QStringLiteral("doc.xml")).toStdString();
    {
        cXmlWriter writer(path);
        EXPECT_TRUE(writer.isOpen());
        writer.writeStart("root", 0);
        // The last argument is the number of leading spaces. Six significant digits are kept, so
        // 123.45678901 becomes 123.457 and 2500000 below turns into 2.5e+06.
        writer.writeElement("rounded", 123.45678901, 4);
        writer.writeElement("whole", 4.0, 2);
        writer.writeElement("large", 2500000.0, 2);
        writer.writeElement("zero", 0.0, 2);
        writer.writeElement("flag", true, 2);
        writer.writeElement("count", 17, 2);
        writer.writeElement("infinite", std::numeric_limits<double>::infinity(), 2);
        writer.writeElement("text", std::string("R&D <\xE9>"), 2);
        // With false no newline follows the end tag, which is why the expected content stops right
        // at </root>.
        writer.writeEnd("root", 0, false);
        EXPECT_TRUE(writer.good());
        EXPECT_TRUE(writer.close());
        // An element written after close must leave no trace in the file compared below.
        writer.writeElement("after", 1, 0);
    }
    const std::string content = readWholeFile(path);
    EXPECT_EQ(content,
        "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n"
        "<root>\n"
        "    <rounded>123.457</rounded>\n"
        "  <whole>4</whole>\n"
        "  <large>2.5e+06</large>\n"
        "  <zero>0</zero>\n"
        "  <flag>1</flag>\n"
        "  <count>17</count>\n"
        "  <infinite>inf</infinite>\n"
        "  <text>R&amp;D &lt;&#233;&gt;</text>\n"
        "</root>");

    // The reader must give back the original text, the Latin-1 byte as its code point.
    QXmlStreamReader reader(QByteArray::fromStdString(content));
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("text"))
            text = reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(text, QString::fromLatin1("R&D <\xE9>"));
}

// Numbers are formatted without the stream's own machinery; every value must still read exactly as
// the stream would have written it, across magnitudes, signs, rounding edges and special values.
TEST(XmlWriter, NumbersAsTheStreamFormatsThem)
{
    // 999999.5 and 9999995.0 are ties at six digits that carry into a new power of ten, giving
    // 1e+06 and 1e+07, while 0.0001 and 1e-5 lie on either side of the switch to exponent
    // notation.
    std::vector<double> values = { 0.0, -0.0, 1.0, -1.0, 0.5, 999999.5, 9999995.0, 123456.5, 1e-5, 1.5e-5, 0.0001, 1e15,
        1e16, 1e100, -2.5e-300, 4.9e-324, 2.2250738585072014e-308, std::numeric_limits<double>::max(),
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN() };
    // The fixed seed repeats the same engine sequence in each run, so a failing value can be
    // reproduced.
    std::mt19937_64 random(20261218);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 20000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // For example, 1.2345678 is scaled to 123456.78, rounded to 123457 and divided to 123.457.
    for (int i = 0; i < 2000; ++i)
        values.push_back(std::round(mantissa(random) * 1e5) / 1e3); // three decimals, like areas

    std::ostringstream written;
    std::ostringstream expected;
    {
        // The inner block destroys the writer before its stream is read.
        cXmlWriter writer(written);
        std::ostringstream reference;
        for (double value : values) {
            writer.writeElement("v", value, 0);
            // Only the text is reset; the stream keeps its default format.
            reference.str(std::string());
            reference << value;
            expected << "<v>" << reference.str() << "</v>\n";
        }
    }
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n";
    // This must be an ASSERT: on output shorter than the declaration, the substr below would
    // throw.
    ASSERT_EQ(written.str().substr(0, declaration.size()), declaration);
    EXPECT_EQ(written.str().substr(declaration.size()), expected.str());
}

TEST(XmlWriter, WriterOnMissingDirectoryCreatesNothing)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString path = directory.filePath(QStringLiteral("missing/doc.xml"));
    // The parent folder is never made, so opening fails, and the later calls must cope with a
    // writer that has no file.
    cXmlWriter writer(path.toStdString());
    writer.writeStart("root", 0);
    writer.writeElement("value", 1.5, 2);
    writer.writeEnd("root", 0, true);
    EXPECT_FALSE(writer.isOpen());
    EXPECT_FALSE(writer.good());
    EXPECT_FALSE(writer.close());
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(XmlWriter, WritesToAFullDiskFailAtTheLatestOnClose)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // This device opens normally but refuses written data for lack of space. A short text may sit
    // in a buffer until close, so nothing is checked between writeStart and close.
    cXmlWriter writer("/dev/full");
    EXPECT_TRUE(writer.isOpen());
    writer.writeStart("root", 0);
    EXPECT_FALSE(writer.close());
}

} // namespace
