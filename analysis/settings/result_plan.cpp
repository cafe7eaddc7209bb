// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_plan.h"

#include "structure_input.h"

#include <QDateTime>
#include <QFileInfo>

namespace {

// Turns the settings of a run into the list of result files it is to write and builds the parts of
// their names. The two plan functions pair chosen contents with chosen formats;
// sPlannedResult::suffix then joins the content's part and the extension, and resultFileName puts
// folder, base name and time stamp before it. No state is kept between calls, so the same settings
// give the same plan, and the nesting of the loops fixes the order of the files. A directory has
// to go through ensureTrailingSeparator before resultFileName, which adds no separator itself.
const char* formatExtension(eResultFormat format, eStructureFormat input)
{
    switch (format) {
    case eResultFormat::xml:
        return ".xml";
    case eResultFormat::table:
        return ".tbl";
    case eResultFormat::csv:
        return ".csv";
    case eResultFormat::structure:
        break;
    }
    // Written in the format the input was read in, so that its own tools read the file back.
    return input == eStructureFormat::mmcif ? ".cif" : ".pdb";
}

} // namespace

QString resultContentSuffix(eResultContent content)
{
    switch (content) {
    case eResultContent::bound:
        return QStringLiteral("_bound");
    case eResultContent::unbound:
        return QStringLiteral("_unbound");
    case eResultContent::contacts:
        return QStringLiteral("_contacts");
    case eResultContent::bindingResidues:
        return QStringLiteral("_binding_residues");
    case eResultContent::bindingStatus:
        return QStringLiteral("_binding_status");
    case eResultContent::interfaces:
        return QStringLiteral("_interfaces");
    case eResultContent::interfaceResidues:
        break;
    }
    return QStringLiteral("_interface_residues");
}

const char* analysisTypeText(eResultContent mode) { return mode == eResultContent::unbound ? "unbound" : "bound"; }

QString sPlannedResult::suffix(eStructureFormat input) const
{
    return resultContentSuffix(content) + QLatin1String(formatExtension(format, input));
}

QStringList sPlannedResult::possibleSuffixes() const
{
    // Only a structure file's extension depends on the input's format, so the default argument
    // gives the right suffix for the other three.
    if (format != eResultFormat::structure)
        return { suffix() };
    return { suffix(eStructureFormat::pdb), suffix(eStructureFormat::mmcif) };
}

std::vector<sPlannedResult> structureResultPlan(const sStructureSettings& settings)
{
    std::vector<sPlannedResult> plan;
    // The mode is the outer loop, so with both modes, XML and CSV chosen the order is _bound.xml,
    // _bound.csv, _unbound.xml, _unbound.csv.
    for (const auto& [wanted, mode] : { std::pair { settings.analyzeBound, eResultContent::bound },
             std::pair { settings.analyzeUnbound, eResultContent::unbound } }) {
        if (!wanted)
            continue;
        for (const auto& [chosen, format] : { std::pair { settings.writeXml, eResultFormat::xml },
                 std::pair { settings.writeTable, eResultFormat::table },
                 std::pair { settings.writeCsv, eResultFormat::csv },
                 std::pair { settings.writeStructure, eResultFormat::structure } }) {
            if (chosen)
                plan.push_back({ mode, format });
        }
    }
    return plan;
}

std::vector<sPlannedResult> interactionResultPlan(const sInteractionSettings& settings)
{
    const bool contacts = settings.writeContacts && settings.contactCriterion != criterionAsaChange;
    std::vector<sPlannedResult> plan;
    // Here the format is the outer loop, the reverse of the structure plan: contacts and
    // interfaces as XML and CSV give _contacts.xml, _interfaces.xml, _contacts.csv,
    // _interfaces.csv and then _interface_residues.csv.
    for (const auto& [chosen, format] :
        { std::pair { settings.writeXml, eResultFormat::xml }, std::pair { settings.writeTable, eResultFormat::table },
            std::pair { settings.writeCsv, eResultFormat::csv } }) {
        if (!chosen)
            continue;
        for (const auto& [wanted, content] : { std::pair { contacts, eResultContent::contacts },
                 std::pair { settings.writeBindingResidues, eResultContent::bindingResidues },
                 std::pair { settings.writeBindingState, eResultContent::bindingStatus },
                 std::pair { settings.writeInterfaces, eResultContent::interfaces } }) {
            if (wanted)
                plan.push_back({ content, format });
        }
    }
    if (settings.writeInterfaces && settings.writeCsv)
        plan.push_back({ eResultContent::interfaceResidues, eResultFormat::csv });
    return plan;
}

QStringList resultDocumentSuffixes(eAnalysisKind kind)
{
    const auto suffixes = [](std::initializer_list<eResultContent> contents) {
        QStringList list;
        for (const eResultContent content : contents)
            list << sPlannedResult { content, eResultFormat::xml }.suffix();
        return list;
    };
    if (kind == eAnalysisKind::structure)
        return suffixes({ eResultContent::bound, eResultContent::unbound });
    return suffixes({ eResultContent::bindingStatus, eResultContent::bindingResidues, eResultContent::contacts });
}

QStringList resultDocumentSuffixes()
{
    return resultDocumentSuffixes(eAnalysisKind::structure) + resultDocumentSuffixes(eAnalysisKind::interaction);
}

QString interfaceDocumentSuffix() { return sPlannedResult { eResultContent::interfaces, eResultFormat::xml }.suffix(); }

QString resultBaseName(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    // The first dot counts, not the last, so "1abc.pdb.gz" gives "1abc"; a name without a dot is
    // kept whole.
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

// Case matters in the pattern: MM is the month and mm the minutes, while hh runs from 00 to 23
// because no AM/PM mark is asked for.
QString currentTimeStamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmm")); }

void ensureTrailingSeparator(QString& directory)
{
    if (directory.isEmpty() || (!directory.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char('\\'))))
        directory.append(QLatin1Char('/'));
}

QString resultFileName(
    const QString& directory, const QString& inputPath, const QString& timeStamp, const QString& suffix)
{
    return directory + resultBaseName(inputPath) + QLatin1Char('_') + timeStamp + suffix;
}

QString modelResultSuffix(const sStructureReadOptions& options, std::size_t modelIndex)
{
    // The index counts from 0 and the name from 1, so index 0 gives "_m1". resultFileName has no
    // parameter for this part, so it belongs at the front of the suffix passed there, as in
    // "_m1_bound.xml".
    return options.allModels ? QStringLiteral("_m") + QString::number(modelIndex + 1) : QString();
}
