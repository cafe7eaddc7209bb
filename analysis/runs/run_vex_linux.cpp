// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_vex_linux.h"

#include "interaction_documents.h"
#include "interface_documents.h"
#include "path_bytes.h"

#include <algorithm>

namespace {

// Fixed by the contact definition file's design: atoms count as touching in van der Waals
// terms within their radii plus 1.125 A, and residue pairs are searched 6 A farther out.
constexpr double merixVdwThresholdA = 1.125;
// Both lengths are constants, so the threshold given to setInteractionCriterion has no effect on
// IC_MERIX; resolve passes them on together with the contact map.
constexpr double merixSearchThresholdA = 6.0;

} // namespace

cRunVEX::cRunVEX(QObject* parent)
    : cAnalysisRun(
        parent, QStringLiteral("Analysing contacts of peptide from "), QStringLiteral("Contacts of peptide from "))
{
    // A run not yet given a criterion finds no contacts.
    configured.edit().settings.contactCriterion = IC_UNDEFINED;
}

// The run has to stop here, not in the base class: once this destructor ends, the configuration is
// destroyed and calls to plan and radiiTable no longer reach this class.
cRunVEX::~cRunVEX() { stopAndWait(); }

void cRunVEX::setConfiguration(std::shared_ptr<const sConfiguredInteractionRun> configuration)
{
    configured.set(std::move(configuration));
    // Read after the set, so that the folder comes from the new configuration and not from the one
    // it replaces.
    outputDirectoryName = settings().outputDir;
}

void cRunVEX::setFilesForAnalysis(QStringList& files) { setInputFiles(files); }

void cRunVEX::setRadii(tRadiiTable& table) { configured.edit().radii = table; }

void cRunVEX::setRadiiFilename(std::string filename)
{
    // The name arrives as raw bytes; pathFromBytes also keeps those that are not valid UTF-8, so
    // the documents can print the name as it was given.
    configured.edit().settings.radiiFilename = pathFromBytes(QByteArray::fromStdString(filename));
}

void cRunVEX::setOutputTypes(bool xml, bool table)
{
    sInteractionSettings& edited = configured.edit().settings;
    edited.writeXml = xml;
    edited.writeTable = table;
}

void cRunVEX::setOutputFileTypes(bool contacts, bool bindingResidues, bool bindingStatus)
{
    sInteractionSettings& edited = configured.edit().settings;
    edited.writeContacts = contacts;
    edited.writeBindingResidues = bindingResidues;
    edited.writeBindingState = bindingStatus;
}

void cRunVEX::setCsvOutput(bool csv) { configured.edit().settings.writeCsv = csv; }

// Stores the criterion and its one parameter together. IC_HALVIK with 1.0 sets deltaAsa to 1.0 and
// leaves threshold as it was; IC_PRISM with 0.5 sets threshold and leaves deltaAsa. Changing the
// criterion therefore does not wipe the parameter kept for the other kind.
void cRunVEX::setInteractionCriterion(eInteractionCriterion criterion, double threshold)
{
    // The criteria have the numbers of the configuration files; the ASA change criterion keeps
    // its parameter apart from the distance threshold.
    sInteractionSettings& edited = configured.edit().settings;
    edited.contactCriterion = criterion;
    (criterion == IC_HALVIK ? edited.deltaAsa : edited.threshold) = threshold;
}

void cRunVEX::setAsaParameters(double solventRadius, double sliceThickness)
{
    // Replaces both values at once. They serve the IC_HALVIK areas in resolve as well as the
    // interface search, through interfaceSettings.
    configured.edit().settings.slice = { .probeRadius = solventRadius, .sliceThickness = sliceThickness };
}

// The table is used in two places: by the IC_MERIX contacts and by findChainInterfaces, whichever
// criterion is chosen.
void cRunVEX::setContactMap(tContactMap& table) { configured.edit().contactMap = table; }

eInteractionCriterion cRunVEX::criterion() const { return interactionCriterion(settings()); }

// The number that resolve hands to the search of the chosen criterion; code here should call this
// and not read the threshold field, since IC_HALVIK stores its parameter elsewhere.
double cRunVEX::threshold() const { return criterionParameter(settings()); }

std::string cRunVEX::getInteractionCriterionString(eInteractionCriterion criterion)
{
    return interactionCriterionText(criterion);
}

std::string cRunVEX::getContactTypeString(eContactType type) { return contactTypeText(type); }

// This and the five methods below call the same writers as the closures of resultFile, with the
// content kind fixed. They compute nothing, so resolve must already have run on the peptide for
// its contacts to appear.
void cRunVEX::writeContactsXml(cXmlWriter& writer, cPdbPeptide& peptide)
{
    writeInteractionXml(eResultContent::contacts, writer, peptide, settings());
}

void cRunVEX::writeHotSpotsXml(cXmlWriter& writer, cPdbPeptide& peptide)
{
    writeInteractionXml(eResultContent::bindingResidues, writer, peptide, settings());
}

void cRunVEX::writeResidueBindingStatusXml(cXmlWriter& writer, cPdbPeptide& peptide)
{
    writeInteractionXml(eResultContent::bindingStatus, writer, peptide, settings());
}

void cRunVEX::writeContactsTable(std::ostream& output, cPdbPeptide& peptide)
{
    writeInteractionTable(eResultContent::contacts, output, peptide, settings());
}

void cRunVEX::writeHotSpotsTable(std::ostream& output, cPdbPeptide& peptide)
{
    writeInteractionTable(eResultContent::bindingResidues, output, peptide, settings());
}

void cRunVEX::writeResidueBindingStatusTable(std::ostream& output, cPdbPeptide& peptide)
{
    writeInteractionTable(eResultContent::bindingStatus, output, peptide, settings());
}

// Finds the contacts by the one chosen criterion and leaves them in the structure, where the
// writers and the interface search pick them up. It is the first step of the stage that plan
// builds.
void cRunVEX::resolve(cPdbPeptide& structure, const sComputeOptions& options)
{
    const sSliceParameters& slice = settings().slice;
    switch (criterion()) {
    case IC_MAXIMUM_DISTANCE:
        structure.resolveThresholdContacts(threshold(), options);
        break;
    case IC_PRISM:
        structure.resolvePRISMContacts(threshold(), options);
        break;
    case IC_HALVIK:
        // The order of the three calls matters: the request to keep these areas has to stand
        // before the areas are computed, and the contacts are resolved from the areas last.
        structure.keepAreasAlone(true);
        structure.setAccessibleSurfaceArea(slice, options);
        // A cancelled area computation may have stopped halfway, so no contacts are derived from
        // it.
        if (!options.isCancelled())
            structure.resolveHalvikContacts(threshold(), slice, options);
        break;
    case IC_MERIX:
        structure.resolveOskelNYMContacts(
            merixVdwThresholdA, merixSearchThresholdA, configuration().contactMap, options);
        break;
    default:
        // No criterion, no contacts: the documents list every residue as not binding.
        break;
    }
}

// Builds a fresh value from the current settings on each call; plan's compute step uses one for
// the search and resultFile another for the document heads.
sInterfaceSettings cRunVEX::interfaceSettings() const
{
    sInterfaceSettings interfaces;
    interfaces.slicing = settings().slice;
    interfaces.minimumDelta = settings().interfaceMinDelta;
    std::string reason;
    // Checked when the settings were read; text that does not parse leaves every pair.
    if (!parseInterfacePartners(settings().partners.toStdString(), interfaces.side1, interfaces.side2, reason)) {
        // Both sides are cleared because a failed parse may have filled one of them, and half a
        // choice would restrict the pairs.
        interfaces.side1.clear();
        interfaces.side2.clear();
    }
    return interfaces;
}

// Pairs a file name with a closure that writes the document later. Nothing is written here, and at
// this point the structure has no contacts and the summary is still empty. The closures hold the
// structure by reference, so it must outlive them, and they share ownership of the summary.
sResultFile cRunVEX::resultFile(const sPlannedResult& planned, cPdbPeptide& structure, const sInputSource& source,
    const QString& resultStem, const std::shared_ptr<const sInterfaceSummary>& interfaces)
{
    const QString fileName = resultStem + planned.suffix(source.format);
    if (planned.content == eResultContent::interfaces || planned.content == eResultContent::interfaceResidues) {
        // The head is copied into the closures, so its criterion and interface settings are those
        // at planning time.
        sInterfaceDocumentHead head;
        head.radiiFilename = resultPathText(settings().radiiFilename);
        head.criterion = criterion();
        head.settings = interfaceSettings();
        const std::string sourceFile = printableText(source.path).toStdString();
        // Consulted in the CSV branch alone, where interfaces and their residues have separate
        // writers.
        const bool residues = planned.content == eResultContent::interfaceResidues;
        switch (planned.format) {
        case eResultFormat::xml:
            return { fileName, [&structure, interfaces, head](std::ostream& file) {
                        cXmlWriter writer(file);
                        writeInterfacesXml(writer, structure, *interfaces, head);
                    } };
        case eResultFormat::table:
            return { fileName, [&structure, interfaces, head](std::ostream& file) {
                        writeInterfacesTable(file, structure, *interfaces, head);
                    } };
        default:
            return { fileName, [&structure, interfaces, sourceFile, residues, head](std::ostream& file) {
                        if (residues)
                            writeInterfaceResiduesCsv(file, structure, *interfaces, sourceFile);
                        else
                            writeInterfacesCsv(file, structure, *interfaces, sourceFile, head.criterion);
                    } };
        }
    }
    const eResultContent content = planned.content;
    switch (planned.format) {
    case eResultFormat::xml:
        // Unlike the interface closures, this one captures the run itself and reads its settings
        // when the file is written, so the run must still exist then.
        return { fileName, [this, &structure, content](std::ostream& file) {
                    cXmlWriter writer(file);
                    writeInteractionXml(content, writer, structure, settings());
                } };
    case eResultFormat::table:
        return { fileName, [this, &structure, content](std::ostream& file) {
                    writeInteractionTable(content, file, structure, settings());
                } };
    // Whatever is neither XML nor a table is written as CSV; a new format would land here unless
    // it gets its own case.
    default:
        return { fileName,
            [this, &structure, content, sourceFile = printableText(source.path).toStdString()](
                std::ostream& file) { writeInteractionCsv(content, file, structure, sourceFile, settings()); } };
    }
}

std::vector<sAnalysisStage> cRunVEX::plan(cPdbPeptide& structure, const sInputSource& source, const QString& resultStem)
{
    sAnalysisStage stage;
    // The interfaces after the contacts, whose pairs they count.
    auto interfaces = std::make_shared<sInterfaceSummary>();
    stage.compute = [this, interfaces](cPdbPeptide& peptide, const sComputeOptions& options) {
        resolve(peptide, options);
        // When interfaces are not wanted or the run was cancelled, the summary stays as
        // constructed and the refusal below finds no error in it.
        if (settings().writeInterfaces && !options.isCancelled())
            *interfaces = findChainInterfaces(peptide, interfaceSettings(), configuration().contactMap, options);
    };
    // Evaluated when called, not now, so it sees the error that the compute step may have left. An
    // empty text means no refusal; otherwise the line reads as the input path, a colon and the
    // error.
    stage.refusal = [interfaces, path = source.path] {
        return interfaces->error.empty() ? QString()
                                         : path + QStringLiteral(": ") + QString::fromStdString(interfaces->error);
    };
    // The plan decides which files there are and in what order; each entry becomes one file of
    // this single stage.
    for (const sPlannedResult& planned : interactionResultPlan(settings()))
        stage.resultFiles.push_back(resultFile(planned, structure, source, resultStem, interfaces));
    return { stage };
}
