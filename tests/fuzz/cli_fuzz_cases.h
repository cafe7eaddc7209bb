// SPDX-License-Identifier: GPL-3.0-or-later
// Body of the batch tool's configuration-file fuzz target, shared with the test that replays
// what it found: the fuzzed bytes are read as a configuration file of each analysis. A file that
// is refused must be named in the message; one that is accepted must leave every value inside
// the range the window's spin boxes allow.
#pragma once

#include "batch_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzcases {

inline bool within(double value, double lowest, double highest) { return value >= lowest && value <= highest; }

inline std::string checkStructureRanges(const sStructureSettings& settings)
{
    if (!within(settings.slice.sliceThickness, 0.1, 1.0) || !within(settings.slice.probeRadius, 0.0, 2.0)
        || !within(settings.cxThreshold, 5.0, 15.0) || !within(settings.cxVolume, 15.0, 25.0))
        return "structure configuration accepted with a value out of range";
    if (static_cast<std::size_t>(settings.structureValue) >= structureValueNames.size())
        return "structure configuration accepted with an unknown structure value";
    return {};
}

inline std::string checkInteractionRanges(const sInteractionSettings& settings)
{
    if (settings.contactCriterion < 1 || settings.contactCriterion > 4)
        return "interaction configuration accepted with criterion " + std::to_string(settings.contactCriterion);
    if (!within(settings.threshold, 0.0, 10.0) || !within(settings.deltaAsa, 0.05, 100.0)
        || !within(settings.slice.sliceThickness, 0.1, 1.0) || !within(settings.slice.probeRadius, 0.0, 2.0))
        return "interaction configuration accepted with a value out of range";
    return {};
}

inline std::string batchConfiguration(const uint8_t* data, size_t size)
{
    static QTemporaryDir scratch;
    if (!scratch.isValid())
        return "no temporary folder";
    const QString path = scratch.filePath(QStringLiteral("fuzzed.config"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return "cannot write the configuration file";
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    for (const char* command : { "structure", "interaction" }) {
        QString error;
        const std::optional<sBatchInvocation> invocation
            = parseBatchCommandLine({ QString::fromLatin1(command), QStringLiteral("--config"), path }, error);
        if (!invocation) {
            if (!error.contains(path))
                return std::string(command) + " configuration refused without naming the file: " + error.toStdString();
            continue;
        }
        std::string problem = invocation->command == eBatchCommand::structure
            ? checkStructureRanges(invocation->structure)
            : checkInteractionRanges(invocation->interaction);
        if (!problem.empty())
            return problem;
    }
    return {};
}

} // namespace fuzzcases
