// SPDX-License-Identifier: GPL-3.0-or-later
#include "status_texts.h"

#include "result_plan.h"

#include <QHash>

#include <algorithm>

// Builds the lines that tell the user why an input was refused, what was left out or replaced, and
// which result file failed. The functions keep no state and open no files: callers pass in the
// path, line number or bytes they already have. Most join fixed wording with these values, while
// notStructureText examines the first bytes of a file to choose its explanation and
// sharedResultNamesText compares the base names of all inputs.
QString missingRadiiText(const std::set<std::string>& radiiNotFound)
{
    QString text = QStringLiteral("The following radii were not found in radii file: ");
    // Each entry is the key and, after a blank, the radius the atom was given instead.
    for (const std::string& entry : radiiNotFound) {
        // The last blank separates the radius, so the key itself may contain blanks: "ALA CB 1.90"
        // becomes "ALA CB (given 1.90 A); ". An entry without a blank is printed whole.
        const std::size_t blank = entry.rfind(' ');
        if (blank == std::string::npos)
            text += QString::fromLatin1(entry.c_str());
        else
            text += QString::fromLatin1(entry.substr(0, blank).c_str()) + QStringLiteral(" (given ")
                + QString::fromLatin1(entry.substr(blank + 1).c_str()) + QStringLiteral(" A)");
        text += QStringLiteral("; ");
    }
    return text;
}

QString couldNotOpenText(const QString& path) { return QStringLiteral("Could not open file ") + path; }

QString pdbErrorText(const QString& path, unsigned lineNumber)
{
    return QStringLiteral("There was an error in PDB file ") + path + QStringLiteral(" at line ")
        + QString::number(lineNumber);
}

QString mmcifErrorText(const QString& path, unsigned lineNumber, const QString& reason)
{
    QString text = QStringLiteral("There was an error in mmCIF file ") + path;
    if (lineNumber > 0)
        text += QStringLiteral(" at line ") + QString::number(lineNumber);
    return text + QStringLiteral(": ") + reason;
}

QString structureErrorText(eStructureFormat format, const QString& path, unsigned lineNumber)
{
    // Every format other than mmCIF gets the PDB wording.
    if (format != eStructureFormat::mmcif)
        return pdbErrorText(path, lineNumber);
    return QStringLiteral("There was an error in mmCIF file ") + path + QStringLiteral(" at line ")
        + QString::number(lineNumber);
}

QString notStructureText(const QString& path, std::string_view head)
{
    // Handled first, because an empty head would otherwise be described as text without any PDB
    // record.
    if (head.empty())
        return QStringLiteral("File ") + path + QStringLiteral(" is empty");
    QString text = QStringLiteral("File ") + path + QStringLiteral(" is neither a PDB nor an mmCIF file");
    // Text files of any kind hold no NUL byte and few other control bytes.
    const auto controls = std::count_if(head.begin(), head.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control bytes;
        // the cast keeps UTF-8 text from being called binary.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f';
    });
    // A single NUL is enough; other control bytes must exceed 1 percent. In a head of 1000 bytes,
    // 10 of them give 1000 > 1000, which is false, and 11 give 1100 > 1000, which is true.
    if (head.find('\0') != std::string_view::npos || controls * 100 > static_cast<std::ptrdiff_t>(head.size()))
        return text + QStringLiteral(": it holds binary data");
    return text + QStringLiteral(": it starts with no CIF data_ block and its first 64 KiB hold no PDB record");
}

QString severalBlocksText(const QString& path, const QString& blockName, std::size_t blocks)
{
    // The arg call applies to the middle literal alone, so a percent sign in the path or the block
    // name is never taken for a placeholder.
    return QStringLiteral("mmCIF file ") + path
        + QStringLiteral(" holds %1 data blocks; only the atoms of data_").arg(blocks) + blockName
        + QStringLiteral(" were read");
}

QString noAtomsText(const QString& path) { return QStringLiteral("There are no ATOM records in PDB file ") + path; }

QString noMmcifAtomsText(const QString& path)
{
    return QStringLiteral("There are no ATOM records in mmCIF file ") + path;
}

QString couldNotCreateText(const QString& fileName)
{
    return QStringLiteral("Could not create result file ") + fileName;
}

QString sharedResultNamesText(const QStringList& inputs)
{
    QHash<QString, qsizetype> firstWithBaseName;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString baseName = resultBaseName(inputs[i]);
        const auto earlier = firstWithBaseName.constFind(baseName);
        if (earlier == firstWithBaseName.cend()) {
            firstWithBaseName.insert(baseName, i);
            continue;
        }
        // Only the first clash is named: with "a/x.pdb", "b/y.pdb" and "c/x.pdb", the map holds x
        // at index 0 when index 2 arrives, and the line names those two inputs.
        return QStringLiteral("Input files ") + inputs[*earlier] + QStringLiteral(" and ") + inputs[i]
            + QStringLiteral(" would write result files of the same names; nothing was analysed");
    }
    return QString();
}
