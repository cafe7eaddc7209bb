// SPDX-License-Identifier: GPL-3.0-or-later
// Body of the settings-file fuzz target, shared with the test that replays what it found: the
// fuzzed bytes become both settings files in a scratch working directory, a window starts on
// them and closes (saving both), and a second window starts on what the first saved. The first
// save has put every value into the form's ranges, so the second must save the same bytes.
#pragma once

#include "zelkon_linux.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzcases {

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Starts and closes one window in the current directory; returns both saved files.
inline QByteArray windowRoundTrip()
{
    {
        zelkon window;
    }
    return fileBytes(QStringLiteral("qor_program_settings.set")) + '\0'
        + fileBytes(QStringLiteral("vex_program_settings.set"));
}

inline std::string settingsFiles(const uint8_t* data, size_t size)
{
    static QTemporaryDir scratch;
    if (!scratch.isValid())
        return "no temporary folder";
    const QString previous = QDir::currentPath();
    QDir::setCurrent(scratch.path());
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::string problem;
    if (!writeBytes(QStringLiteral("qor_program_settings.set"), bytes)
        || !writeBytes(QStringLiteral("vex_program_settings.set"), bytes)) {
        problem = "cannot write the settings files";
    } else {
        const QByteArray firstSave = windowRoundTrip();
        const QByteArray secondSave = windowRoundTrip();
        if (firstSave != secondSave)
            problem = "a second start does not restore what the first saved:\n" + firstSave.toStdString() + "\n----\n"
                + secondSave.toStdString();
    }
    QDir::setCurrent(previous);
    return problem;
}

} // namespace fuzzcases
