// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_common.h"

#include "atomic_file.h"
#include "path_bytes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <fstream>
#include <sstream>

// Opens and reads input files, names and writes result files, and builds the texts that report
// what went wrong. Reading starts at openPdbInput; readInput parses the opened stream and
// inputModelCount just counts its models, and both ask the stream about overlong lines and
// failures after that pass, because an early end shows only then. Writing goes through
// writeResultFile, which commits a file once its fill function has finished, and
// writeThroughTextStream lets such a function format with QTextStream. resultBaseName serves both
// the result names and the check for clashes, so the two agree on what counts as the same name.
QString resultBaseName(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    // The first dot decides, not the last, so "1abc.pdb.gz" gives "1abc"; a name without a dot is
    // kept whole.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// The hours run from 00 to 23, so a run at 14:05 gets a stamp ending in 1405. The finest unit is
// the minute.
QString currentTimeStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmm")); }

void ensureTrailingSeparator(QString& directory)
{
    if (directory.isEmpty() || (!directory.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char('\\'))))
        directory.append(QLatin1Char('/'));
}

std::string toLocal8BitPath(const QString& path)
{
    // UTF-8, as QFile encodes names, except for the bytes that a name which is not UTF-8 kept
    // (pathFromBytes): they go back to the file system unchanged.
    return pathToBytes(path).toStdString();
}

std::unique_ptr<cInputStream> openPdbInput(const QString& path, QString* reason)
{
    std::string why;
    std::unique_ptr<cInputStream> input = openStructureInput(toLocal8BitPath(path), why);
    // The reason is set on failure alone; after a successful open the caller's string is
    // unchanged.
    if (!input && reason)
        *reason = QString::fromStdString(why);
    return input;
}

QString missingRadiiText(const std::set<std::string>& radiiNotFound)
{
    QString text = QStringLiteral("The following radii were not found in radii file: ");
    for (const std::string& key : radiiNotFound)
        text += QString::fromLatin1(key.c_str()) + QStringLiteral("; ");
    return text;
}

QString resultFileName(
    const QString& directory, const QString& inputPath, const QString& timeStamp, const QString& suffix)
{
    return directory + resultBaseName(inputPath) + QLatin1Char('_') + timeStamp + suffix;
}

QString couldNotOpenText(const QString& path) { return QStringLiteral("Could not open file ") + path; }

QString pdbErrorText(const QString& path, unsigned lineNumber)
{
    return QStringLiteral("There was an error in PDB file ") + path + QStringLiteral(" at line ")
        + QString::number(lineNumber);
}

QString noAtomsText(const QString& path) { return QStringLiteral("There are no ATOM records in PDB file ") + path; }

QString couldNotCreateText(const QString& fileName)
{
    return QStringLiteral("Could not create result file ") + fileName;
}

QString sharedResultNamesText(const QStringList& inputs)
{
    // Maps each base name to the index of the first input that has it, so one pass finds the first
    // clash: "a/x.pdb" and "b/x.ent" both give "x".
    QHash<QString, qsizetype> firstWithBaseName;
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        const QString baseName = resultBaseName(inputs[i]);
        const auto earlier = firstWithBaseName.constFind(baseName);
        if (earlier == firstWithBaseName.cend()) {
            firstWithBaseName.insert(baseName, i);
            continue;
        }
        return QStringLiteral("Input files ") + inputs[*earlier] + QStringLiteral(" and ") + inputs[i]
            + QStringLiteral(" would write result files of the same names; nothing was analysed");
    }
    return QString();
}

namespace {

// A write-only device that hands every byte to a standard stream.
class cStandardStreamDevice : public QIODevice {
public:
    explicit cStandardStreamDevice(std::ostream& output)
        : output(output)
    {
        // QIODevice refuses writes until it is open. Without the Text flag, line ends pass through
        // unconverted.
        open(QIODevice::WriteOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        output.write(data, static_cast<std::streamsize>(size));
        // The -1 reports the failure to Qt, while the standard stream keeps its own failed state
        // for the caller to test.
        return output ? size : -1;
    }

private:
    std::ostream& output;
};

} // namespace

void writeThroughTextStream(std::ostream& output, const std::function<void(QTextStream&)>& fill)
{
    cStandardStreamDevice device(output);
    // Declared after the device, so it is destroyed first and never holds a pointer to a dead
    // device.
    QTextStream stream(&device);
    fill(stream);
    // QTextStream buffers its text; the flush hands over the rest before the caller looks at the
    // state of the output.
    stream.flush();
}

eResultFileOutcome writeResultFile(
    const QString& fileName, const std::function<bool(std::ostream&)>& fill, QString* reason)
{
    cAtomicFile file;
    if (file.open(toLocal8BitPath(fileName))) {
        if (!fill(file.stream())) {
            // An interrupted fill leaves the reason untouched: stopping is not a file error.
            file.abandon();
            return eResultFileOutcome::interrupted;
        }
        if (file.commit())
            return eResultFileOutcome::written;
    }
    // Reached both when the file could not be opened and when the commit failed; errorText tells
    // which.
    if (reason)
        *reason = QString::fromStdString(file.errorText());
    return eResultFileOutcome::notCreated;
}

bool outputFolderIsWritable(const QString& folder, QString& reason)
{
    QString directory = folder;
    ensureTrailingSeparator(directory);
    // The probe is never committed, so leaving the function discards it and no result name appears
    // in the folder.
    cAtomicFile probe;
    if (probe.open(toLocal8BitPath(directory + QStringLiteral("write-check"))))
        return true;
    reason = QString::fromStdString(probe.errorText());
    return false;
}

sInputRead readInput(const QString& path, const tRadiiTable& radii, const std::function<void()>& opened,
    const sStructureReadOptions& options)
{
    QString reason;
    std::unique_ptr<cInputStream> input = openPdbInput(path, &reason);
    if (!input) {
        sInputRead read;
        read.error = couldNotOpenText(path);
        // Pipes, devices and folders are refused by this program, not by the system: the line
        // says so in every case.
        if (reason == QLatin1String("Not a regular file") || reason == QLatin1String("Is a directory"))
            read.error += QStringLiteral(": ") + reason;
        else
            read.reason = reason;
        return read;
    }
    opened();
    sStructureReadOptions sized = options;
    // The size hint comes from the stream just opened, hence the copy of the caller's constant
    // options.
    sized.expectedBytes = input->expectedBytes();
    sInputRead read = readStructureModels(*input, path, radii, sized);
    // A damaged archive, one past the decompression cap or a failing disk ends the stream early:
    // what was read would pass for a smaller structure.
    if (input->overlongLine() != 0) {
        read.error = pdbErrorText(path, static_cast<unsigned>(input->overlongLine()))
            + QStringLiteral(": the line is longer than 1 MiB");
        return read;
    }
    if (!input->failure().empty()) {
        // Models parsed before the failure are dropped, so the caller gets an error and no partial
        // structure.
        read.models.clear();
        read.error = couldNotOpenText(path) + QStringLiteral(": ") + QString::fromStdString(input->failure());
    }
    return read;
}

std::size_t inputModelCount(const QString& path)
{
    std::unique_ptr<cInputStream> input = openPdbInput(path);
    if (!input)
        return 0;
    // The count must come first: the two checks below describe the stream as this pass left it.
    const std::size_t models = structureModelCount(*input);
    return input->overlongLine() == 0 && input->failure().empty() ? models : 0;
}
