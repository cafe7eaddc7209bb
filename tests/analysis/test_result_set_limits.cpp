// SPDX-License-Identifier: GPL-3.0-or-later
// Result documents built to hurt the reader: nesting deeper than any document, a text node of
// many megabytes, a document past the size limit, each refused with its line; a document of very
// many residues is read whole.
#include "result_set.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

const QByteArray head = "<?xml version=\"1.0\"?>\n<cPdbPeptide>\n<pdb_id>1ABC</pdb_id>\n"
                        "<analysis_type>bound</analysis_type>\n";

QByteArray residueElement(int serial)
{
    return "<residue><name>ALA</name><serial_id>" + QByteArray::number(serial)
        + "</serial_id><asa><total>12.5</total></asa></residue>\n";
}

struct sRead {
    bool read = false;
    QString error;
    std::size_t residues = 0;
};

sRead readDocument(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    cResultSet set;
    sRead outcome;
    outcome.read = set.read(device, QStringLiteral("doc.xml"), &outcome.error);
    outcome.residues = set.residues().size();
    return outcome;
}

TEST(ResultSetLimits, HostileDocumentsAreRefusedWithTheirLine)
{
    QByteArray deep = head;
    for (int i = 0; i < 100000; ++i)
        deep += "<x>\n";
    QByteArray hugeText = head + "<chains><chain><serial_id>A</serial_id>\n<residues>\n<residue><name>";
    hugeText += QByteArray(50 << 20, 'A') + "</name></residue></residues></chain></chains></cPdbPeptide>\n";
    QByteArray hugeComment = head + "\n<!-- " + QByteArray(3 << 20, '-').replace("--", "- ") + " -->\n</cPdbPeptide>";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* error;
    } cases[] = {
        // The 257th level of elements opens on line 5 + 255.
        { "elements nested 100 000 deep", deep, "doc.xml: line 260: elements nested more than 256 deep" },
        { "text node of 50 MiB", hugeText, "doc.xml: line 7: a text of more than 1 MiB" },
        { "comment of 3 MiB", hugeComment, "doc.xml: line 6: a text of more than 1 MiB" },
        { "document cut inside its root", head, "doc.xml: line 5: Premature end of document." },
        { "markup after the root", head + "</cPdbPeptide>\n<cPdbPeptide/>", "doc.xml: line 6: Extra content" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const sRead outcome = readDocument(testCase.bytes);
        EXPECT_FALSE(outcome.read);
        EXPECT_TRUE(outcome.error.startsWith(QLatin1String(testCase.error))) << outcome.error.toStdString();
    }

    // Nesting up to the limit is read, whatever the elements are.
    QByteArray deepButFine = head;
    for (int i = 0; i < 255; ++i)
        deepButFine += "<x>";
    for (int i = 0; i < 255; ++i)
        deepButFine += "</x>";
    EXPECT_TRUE(readDocument(deepButFine + "</cPdbPeptide>\n").read);
}

// A device that says it is larger than any result document: refused before a byte is read.
class cHugeDevice : public QIODevice {
public:
    cHugeDevice() { open(QIODevice::ReadOnly); }
    qint64 size() const override { return cResultSet::maxDocumentBytes + 1; }

protected:
    qint64 readData(char*, qint64) override
    {
        ++reads;
        return -1;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

public:
    int reads = 0;
};

TEST(ResultSetLimits, DocumentPastTheSizeLimitIsRefusedUnread)
{
    cHugeDevice device;
    cResultSet set;
    QString error;
    EXPECT_FALSE(set.read(device, QStringLiteral("big.xml"), &error));
    EXPECT_TRUE(error.startsWith(QLatin1String("big.xml: line 1: the document is larger than 1024 MiB")))
        << error.toStdString();
    EXPECT_EQ(device.reads, 0);
}

TEST(ResultSetLimits, WideDocumentIsReadWhole)
{
    constexpr int residues = 100000;
    QByteArray wide = head + "<chains><chain><serial_id>A</serial_id><residues>\n";
    wide.reserve(wide.size() + residues * 100);
    for (int serial = 1; serial <= residues; ++serial)
        wide += residueElement(serial);
    wide += "</residues></chain></chains></cPdbPeptide>\n";
    const sRead outcome = readDocument(wide);
    EXPECT_TRUE(outcome.read) << outcome.error.toStdString();
    EXPECT_EQ(outcome.residues, std::size_t(residues));
}

} // namespace
