// SPDX-License-Identifier: GPL-3.0-or-later
// The batch tool over a long list that mixes good entries with every kind of bad input a user's
// download folder holds: truncated files, empty files, binary files, files with only HETATM
// records, paths that do not exist and directories. Every good file must get its complete
// results, every bad one exactly one error line, and the tool must exit with status 1. Under the
// sanitizer build the tool's own leak check turns any leak into a different exit status.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QXmlStreamReader>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

QString batchTool() { return QStringLiteral(ZELKON_BINARY_DIR "/cli/zelkon-batch"); }

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The lines of an entry up to and including its n-th ATOM record.
QByteArray firstAtoms(const QByteArray& entry, int atomCount)
{
    int seen = 0;
    qsizetype position = 0;
    while (position < entry.size()) {
        qsizetype end = entry.indexOf('\n', position);
        if (end < 0)
            end = entry.size() - 1;
        if (entry.mid(position, 4) == "ATOM" && ++seen == atomCount)
            return entry.left(end + 1);
        position = end + 1;
    }
    return entry;
}

// An entry cut inside its n-th ATOM record, before the coordinates end: the reader must reject
// that line.
QByteArray cutInsideAtom(const QByteArray& entry, int atomCount, int keptColumns)
{
    const QByteArray whole = firstAtoms(entry, atomCount);
    const qsizetype lineStart = whole.lastIndexOf('\n', whole.size() - 2) + 1;
    return whole.left(lineStart + keptColumns);
}

// Residues as the reader delimits them: a change of chain or of residue number and insertion code.
int countResidues(const QByteArray& entry)
{
    int residues = 0;
    QByteArray current;
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("END"))
            break;
        if (!line.startsWith("ATOM"))
            continue;
        const QByteArray key = line.mid(21, 6).toUpper();
        if (key != current)
            ++residues;
        current = key;
    }
    return residues;
}

QByteArray onlyHetatm(const QByteArray& entry)
{
    QByteArray kept;
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("HETATM") || line.startsWith("HEADER") || line.startsWith("REMARK"))
            kept += line + '\n';
    }
    return kept + "END\n";
}

QByteArray binaryNoise(std::mt19937& random, int size)
{
    QByteArray bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xff);
    // Binary data that happened to start like a record would be a different kind of input.
    bytes[0] = '\x7f';
    return bytes;
}

struct sInputs {
    QStringList list; // in the order given to the tool
    std::map<QString, int> goodResidues; // path -> number of residues its results must hold
    QStringList bad;
};

sInputs makeInputs(const QString& folder)
{
    const QByteArray ubiquitin = readAll(QStringLiteral(ZELKON_TEST_DATA_DIR "/1ubq.pdb"));
    const QByteArray protease = readAll(QStringLiteral(ZELKON_TEST_DATA_DIR "/1hpv.pdb"));
    std::mt19937 random(20261218);
    sInputs inputs;
    int serial = 0;
    auto add = [&](const QString& kind, const QByteArray& bytes, int residues) {
        const QString path = QStringLiteral("%1/%2_%3.pdb").arg(folder, kind).arg(++serial, 4, 10, QChar('0'));
        writeFile(path, bytes);
        inputs.list << path;
        if (residues > 0)
            inputs.goodResidues[path] = residues;
        else
            inputs.bad << path;
    };
    for (int i = 0; i < 520; ++i) {
        switch (i % 13) {
        case 0:
            add("ubiquitin", ubiquitin, countResidues(ubiquitin));
            break;
        case 1:
            add("protease", protease, countResidues(protease));
            break;
        case 2: {
            // Cut at the end of an atom line: a shorter but good file.
            const QByteArray prefix = firstAtoms(ubiquitin, 5 + i % 200);
            add("prefix", prefix, countResidues(prefix));
            break;
        }
        case 3:
        case 4:
            add("truncated", cutInsideAtom(ubiquitin, 10 + i % 300, 20 + i % 30), 0);
            break;
        case 5:
            add("empty", QByteArray(), 0);
            break;
        case 6:
        case 7:
            add("binary", binaryNoise(random, 64 + i * 7 % 4000), 0);
            break;
        case 8:
            add("hetatm", onlyHetatm(protease), 0);
            break;
        case 9:
        case 10: {
            const QString path
                = QStringLiteral("%1/missing/absent_%2.pdb").arg(folder).arg(++serial, 4, 10, QChar('0'));
            inputs.list << path;
            inputs.bad << path;
            break;
        }
        default: {
            const QString path = QStringLiteral("%1/directory_%2.pdb").arg(folder).arg(++serial, 4, 10, QChar('0'));
            QDir().mkpath(path);
            inputs.list << path;
            inputs.bad << path;
            break;
        }
        }
    }
    return inputs;
}

int countElements(const QString& path, const QString& name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QXmlStreamReader xml(&file);
    int count = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == name)
            ++count;
    }
    return xml.hasError() ? -1 : count;
}

TEST(BatchStress, MixedListOfFiveHundredFiles)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString inputFolder = scratch.filePath("in");
    const QString outputFolder = scratch.filePath("out");
    QDir().mkpath(inputFolder);
    QDir().mkpath(outputFolder);
    const sInputs inputs = makeInputs(inputFolder);
    ASSERT_GE(inputs.list.size(), 500);

    const QString listPath = scratch.filePath("inputs.fls");
    writeFile(listPath, (inputs.list.join('\n') + '\n').toLatin1());

    QProcess tool;
    tool.start(batchTool(),
        { "structure", "--list", listPath, "--analyze-bound", "1", "--analyze-unbound", "0", "--calc-asa", "1",
            "--write-asa", "1", "--z-slice", "1.0", "--r-solvent", "1.4", "--write-xml", "1", "--write-table", "1",
            "--output-dir", outputFolder, "--timestamp", "202612181200" });
    ASSERT_TRUE(tool.waitForFinished(600000));
    const QString errors = QString::fromLocal8Bit(tool.readAllStandardError());
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 1) << errors.right(3000).toStdString();

    const QStringList lines = errors.split('\n', Qt::SkipEmptyParts);
    auto errorLinesNaming = [&](const QString& path) {
        int count = 0;
        for (const QString& line : lines) {
            const bool isError = line.startsWith("Could not open file ")
                || line.startsWith("There was an error in PDB file ")
                || line.startsWith("There are no ATOM records in PDB file ")
                || (line.startsWith("File ")
                    && (line.contains(" is neither a PDB nor an mmCIF file") || line.endsWith(" is empty")));
            // The path ends the "Could not open" line or is followed by the reason, " at line" or a blank.
            if (isError && (line.endsWith(path) || line.contains(path + ' ') || line.contains(path + ':')))
                ++count;
        }
        return count;
    };
    for (const QString& path : inputs.bad) {
        EXPECT_EQ(errorLinesNaming(path), 1) << path.toStdString();
        const QString base = QFileInfo(path).fileName().section('.', 0, 0);
        EXPECT_TRUE(QDir(outputFolder).entryList({ base + "_*" }, QDir::Files).isEmpty()) << path.toStdString();
    }
    for (const auto& [path, residues] : inputs.goodResidues) {
        EXPECT_EQ(errorLinesNaming(path), 0) << path.toStdString();
        const QString base = QFileInfo(path).fileName().section('.', 0, 0);
        const QString xml = outputFolder + "/" + base + "_202612181200_bound.xml";
        const QString table = outputFolder + "/" + base + "_202612181200_bound.tbl";
        EXPECT_EQ(countElements(xml, "residue"), residues) << xml.toStdString();
        EXPECT_GT(QFileInfo(table).size(), 0) << table.toStdString();
    }
}

} // namespace
