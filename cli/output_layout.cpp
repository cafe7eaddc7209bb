// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_layout.h"

#include "result_plan.h"

std::optional<eOutputLayout> parseOutputLayout(const QString& text)
{
    if (text == QLatin1String("flat"))
        return eOutputLayout::flat;
    if (text == QLatin1String("divided"))
        return eOutputLayout::divided;
    return std::nullopt;
}

QString entryId(const QString& inputPath)
{
    QString id = resultBaseName(inputPath);
    // "pdb" alone is a name, not a prefix.
    if (id.size() > 3 && id.startsWith(QLatin1String("pdb"), Qt::CaseInsensitive))
        id.remove(0, 3);
    return id;
}

QString dividedSubfolder(const QString& inputPath)
{
    const QString id = entryId(inputPath);
    return id.size() < 3 ? QString() : id.mid(1, 2);
}

QString resultDirectory(const QString& outputDirectory, const QString& inputPath, eOutputLayout layout)
{
    QString directory = outputDirectory;
    ensureTrailingSeparator(directory);
    if (layout == eOutputLayout::divided) {
        const QString subfolder = dividedSubfolder(inputPath);
        if (!subfolder.isEmpty())
            directory += subfolder + QLatin1Char('/');
    }
    return directory;
}
