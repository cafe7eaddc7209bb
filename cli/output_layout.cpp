// SPDX-License-Identifier: GPL-3.0-or-later
#include "output_layout.h"

#include "result_plan.h"

#include <QCryptographicHash>

// Turns an input path into the directory for its results. resultDirectory picks the rule: the
// divided layout goes through dividedSubfolder, layoutId and entryId, while the legacy one takes
// entryId directly and so skips the lower-casing. No state is kept, so the folder depends only on
// the arguments, and a later run finds the same one.
std::optional<eOutputLayout> parseOutputLayout(const QString& text)
{
    if (text == QLatin1String("flat"))
        return eOutputLayout::flat;
    if (text == QLatin1String("divided"))
        return eOutputLayout::divided;
    if (text == QLatin1String("divided-legacy"))
        return eOutputLayout::dividedLegacy;
    return std::nullopt;
}

QString outputLayoutName(eOutputLayout layout)
{
    switch (layout) {
    case eOutputLayout::flat:
        return QStringLiteral("flat");
    case eOutputLayout::divided:
        return QStringLiteral("divided");
    case eOutputLayout::dividedLegacy:
        return QStringLiteral("divided-legacy");
    }
    return QStringLiteral("flat");
}

QString entryId(const QString& inputPath)
{
    QString id = resultBaseName(inputPath);
    // "pdb" alone is a name, not a prefix.
    if (id.size() > 3 && id.startsWith(QLatin1String("pdb"), Qt::CaseInsensitive))
        id.remove(0, 3);
    return id;
}

bool isPdbId(const QString& id)
{
    // The size test comes first, so id[0] is not read from an empty id.
    if (id.size() != 4 || id[0] < QLatin1Char('1') || id[0] > QLatin1Char('9'))
        return false;
    for (const QChar c : id) {
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && !(c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            return false;
    }
    return true;
}

QString layoutId(const QString& inputPath)
{
    // Lower case is needed before isPdbId, which rejects capitals: 1ABC_A becomes 1abc_a, then
    // 1abc, and shares the folder "ab" with 1abc.
    const QString id = entryId(inputPath).toLower();
    // The PDB's assembly and chain files keep their entry's folder.
    if (id.size() > 4 && (id[4] == QLatin1Char('-') || id[4] == QLatin1Char('_')) && isPdbId(id.left(4)))
        return id.left(4);
    return id;
}

QString dividedSubfolder(const QString& inputPath)
{
    const QString id = layoutId(inputPath);
    if (isPdbId(id))
        return id.mid(1, 2);
    // Predicted-model archives have no short id to divide by: a hash spreads their names evenly.
    const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5).toHex().left(4);
    return QString::fromLatin1(digest.left(2) + '/' + digest.mid(2, 2));
}

QString legacyDividedSubfolder(const QString& inputPath)
{
    const QString id = entryId(inputPath);
    // An id such as "ab" gives no subfolder, so its results stay in the output directory. Case
    // counts here: 1UBQ goes to "UB", 1ubq to "ub".
    return id.size() < 3 ? QString() : id.mid(1, 2);
}

QString resultDirectory(const QString& outputDirectory, const QString& inputPath, eOutputLayout layout)
{
    QString directory = outputDirectory;
    ensureTrailingSeparator(directory);
    QString subfolder;
    if (layout == eOutputLayout::divided)
        subfolder = dividedSubfolder(inputPath);
    else if (layout == eOutputLayout::dividedLegacy)
        subfolder = legacyDividedSubfolder(inputPath);
    // Empty for the flat layout and for short legacy ids; appending regardless would double the
    // separator ("out//").
    if (!subfolder.isEmpty())
        directory += subfolder + QLatin1Char('/');
    return directory;
}
