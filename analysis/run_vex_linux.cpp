// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_vex_linux.h"

#include "run_common.h"

#include <QFile>

#include <fstream>
#include <iomanip>
#include <memory>

namespace {

// Fixed by the contact definition file's design: atoms count as touching in van der Waals
// terms within their radii plus 1.125 A, and residue pairs are searched 6 A farther out.
constexpr double merixVdwThresholdA = 1.125;
constexpr double merixSearchThresholdA = 6.0;

} // namespace

// The object starts with no criterion and no output chosen; the setters have to be called before
// the thread is started, because run() reads the fields without a lock.
cRunVEX::cRunVEX(QObject* parent)
    : QThread(parent)
{
}

// The thread must have ended before this point, as run() works on the same peptide. Either pointer
// may be null, which delete accepts.
cRunVEX::~cRunVEX()
{
    delete xmlWriter;
    delete peptide;
}

void cRunVEX::setFilesForAnalysis(QStringList& files) { filesForAnalysis = files; }

void cRunVEX::setOutputDirectoryName(QString& directory) { outputDirectoryName = directory; }

// The formats combine with the kinds chosen in setOutputFileTypes(): both formats and all three
// kinds give six files per input, XML with contacts alone gives one. With neither format the
// analysis still runs but writes nothing.
void cRunVEX::setOutputTypes(bool xml, bool table)
{
    xmlOutput = xml;
    tableOutput = table;
}

void cRunVEX::setOutputFileTypes(bool contacts, bool bindingResidues, bool bindingStatus)
{
    contactsOutput = contacts;
    bindingResiduesOutput = bindingResidues;
    bindingStatusOutput = bindingStatus;
}

void cRunVEX::setRadii(tRadiiTable& table) { radii = table; }

// The name is only quoted in the heads of the documents; the radii used for loading come from
// setRadii().
void cRunVEX::setRadiiFilename(std::string filename) { radiiFilename = std::move(filename); }

// What the threshold means depends on the criterion: a distance limit, the PRISM limit or the area
// change for IC_HALVIK. IC_MERIX does not use it and works with the fixed constants above.
void cRunVEX::setInteractionCriterion(eInteractionCriterion criterion, double threshold)
{
    interactionCriterion = criterion;
    this->threshold = threshold;
}

// Both values matter only for IC_HALVIK, which passes them to its area and contact steps and
// records them in the document heads.
void cRunVEX::setAsaParameters(double solventRadius, double sliceThickness)
{
    rSolvent = solventRadius;
    zSlice = sliceThickness;
}

// Only IC_MERIX reads the map, so the other criteria work without one.
void cRunVEX::setContactMap(tContactMap& table) { contactMap = table; }

// An empty stamp makes run() take the current time when it starts.
void cRunVEX::setTimeStamp(const QString& stamp) { fixedTimeStamp = stamp; }

void cRunVEX::setComputeThreadCount(unsigned threads) { computeThreadCount = threads; }

// run() sets the count back to 0 when it starts and raises it as it goes, so the total is final
// only after the thread has ended.
int cRunVEX::failedFileCount() const { return failedFiles; }

std::string cRunVEX::getInteractionCriterionString(eInteractionCriterion criterion)
{
    return interactionCriterionText(criterion);
}

std::string cRunVEX::getContactTypeString(eContactType type) { return contactTypeText(type); }

// Opens the root element and leaves it open: the calling writer adds its list and closes the root
// itself.
void cRunVEX::writeXmlHead(cXmlWriter& writer, cPdbPeptide& peptide, const std::string& rootName)
{
    // The namespace text goes into the start tag only; the closing calls pass the bare root name,
    // which must be the same as the one given here.
    writer.writeStart(rootName + resultDocumentNamespaces, 0);
    writer.writeElement("pdb_id", peptide.pdbId, 2);
    writer.writeElement("radii_filename", radiiFilename, 2);
    // Only parameters the criterion takes from the settings are recorded; IC_MERIX and an unset
    // criterion reach the default and add no element. writeTableHead() makes the same choice, so a
    // new criterion needs a case in both.
    switch (interactionCriterion) {
    case IC_MAXIMUM_DISTANCE:
        writer.writeElement("MD_threshold", threshold, 2);
        break;
    case IC_PRISM:
        writer.writeElement("PRISM_threshold", threshold, 2);
        break;
    case IC_HALVIK:
        writer.writeElement("HV_delta_asa", threshold, 2);
        writer.writeElement("HV_z_slice", zSlice, 2);
        writer.writeElement("HV_r_solvent", rSolvent, 2);
        break;
    default:
        break;
    }
}

void cRunVEX::writeContactsXml(cXmlWriter& writer, cPdbPeptide& peptide)
{
    writeXmlHead(writer, peptide, "peptideResidueContacts");
    writer.writeStart("contacts", 2);
    for (const cResidueContact& contact : peptide.residueContacts) {
        writer.writeStart("contact", 4);
        // The criterion is taken from each contact here, while the two residue documents use the
        // setting of the run.
        writer.writeElement("interaction_criterion", getInteractionCriterionString(contact.interactionCriterion), 6);
        writer.writeElement("chain_id_1", contact.chainId1, 6);
        writer.writeElement("residue_id_1", contact.residueId1, 6);
        writer.writeElement("residue_name_1", contact.residueName1, 6);
        writer.writeElement("chain_id_2", contact.chainId2, 6);
        writer.writeElement("residue_id_2", contact.residueId2, 6);
        writer.writeElement("residue_name_2", contact.residueName2, 6);
        // A contact without types gets no contact_types element rather than an empty one, so
        // readers have to treat it as optional.
        if (!contact.contactTypes.empty()) {
            writer.writeStart("contact_types", 6);
            for (const eContactType type : contact.contactTypes)
                writer.writeElement("contact_type", getContactTypeString(type), 8);
            writer.writeEnd("contact_types", 6, true);
        }
        writer.writeEnd("contact", 4, true);
    }
    writer.writeEnd("contacts", 2, true);
    writer.writeEnd("peptideResidueContacts", 0, false);
}

// Relies on the binding marks of the residues, so resolve() must have run on this structure
// before.
void cRunVEX::writeHotSpotsXml(cXmlWriter& writer, cPdbPeptide& peptide)
{
    writeXmlHead(writer, peptide, "peptideBindingResidues");
    const std::string criterionText = getInteractionCriterionString(interactionCriterion);
    writer.writeStart("binding_residues", 2);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            // Residues that do not bind are left out; a structure without binding residues still
            // gives a valid document with an empty list.
            if (!residue.bindingStatus)
                continue;
            writer.writeStart("binding_residue", 4);
            writer.writeElement("interaction_criterion", criterionText, 6);
            writer.writeElement("chain_id", chain.chainId, 6);
            writer.writeElement("residue_id", residue.residueId, 6);
            writer.writeElement("residue_name", residue.residueName, 6);
            writer.writeEnd("binding_residue", 4, true);
        }
    }
    writer.writeEnd("binding_residues", 2, true);
    writer.writeEnd("peptideBindingResidues", 0, false);
}

// Unlike the binding residue document this one lists every residue, so its entry count is the sum
// of the residue counts of the chains.
void cRunVEX::writeResidueBindingStatusXml(cXmlWriter& writer, cPdbPeptide& peptide)
{
    writeXmlHead(writer, peptide, "peptideResidueBindingStatus");
    const std::string criterionText = getInteractionCriterionString(interactionCriterion);
    writer.writeStart("residues", 2);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            writer.writeStart("residue", 4);
            writer.writeElement("interaction_criterion", criterionText, 6);
            writer.writeElement("chain_id", chain.chainId, 6);
            writer.writeElement("residue_id", residue.residueId, 6);
            writer.writeElement("residue_name", residue.residueName, 6);
            writer.writeElement("binding_status", residue.bindingStatus, 6);
            writer.writeEnd("residue", 4, true);
        }
    }
    writer.writeEnd("residues", 2, true);
    writer.writeEnd("peptideResidueBindingStatus", 0, false);
}

// Writes the same values under the same names as writeXmlHead(), one "name: value" line each; the
// rows follow directly, without a blank line.
void cRunVEX::writeTableHead(std::ostream& output, cPdbPeptide& peptide)
{
    output << "pdb_id: " << peptide.pdbId << '\n';
    output << "radii_filename: " << radiiFilename << '\n';
    switch (interactionCriterion) {
    case IC_MAXIMUM_DISTANCE:
        output << "MD_threshold: " << threshold << '\n';
        break;
    case IC_PRISM:
        output << "PRISM_threshold: " << threshold << '\n';
        break;
    case IC_HALVIK:
        output << "HV_delta_asa: " << threshold << '\n';
        output << "HV_z_slice: " << zSlice << '\n';
        output << "HV_r_solvent: " << rSolvent << '\n';
        break;
    default:
        break;
    }
}

void cRunVEX::writeContactsTable(std::ostream& output, cPdbPeptide& peptide)
{
    writeTableHead(output, peptide);
    for (const cResidueContact& contact : peptide.residueContacts) {
        // setw applies to the next value only and is a minimum: a longer value is not cut but
        // shifts the rest of the row. With one-letter chain ids and fitting values this part is
        // 1+6+5+3+6+5+20 = 46 characters wide.
        output << contact.chainId1 << std::setw(6) << contact.residueId1 << std::setw(5) << contact.residueName1
               << std::setw(3) << contact.chainId2 << std::setw(6) << contact.residueId2 << std::setw(5)
               << contact.residueName2 << std::setw(20) << getInteractionCriterionString(contact.interactionCriterion);
        // Each type adds another 18 columns, so rows differ in length: with two types 46 grows to
        // 82.
        for (const eContactType type : contact.contactTypes)
            output << std::setw(18) << getContactTypeString(type);
        output << '\n';
    }
}

void cRunVEX::writeHotSpotsTable(std::ostream& output, cPdbPeptide& peptide)
{
    writeTableHead(output, peptide);
    const std::string criterionText = getInteractionCriterionString(interactionCriterion);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            if (residue.bindingStatus)
                output << chain.chainId << std::setw(6) << residue.residueId << std::setw(5) << residue.residueName
                       << std::setw(18) << criterionText << '\n';
        }
    }
}

void cRunVEX::writeResidueBindingStatusTable(std::ostream& output, cPdbPeptide& peptide)
{
    writeTableHead(output, peptide);
    const std::string criterionText = getInteractionCriterionString(interactionCriterion);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            // The status is written as 1 or 0 in a column of three, between the residue name and
            // the criterion.
            output << chain.chainId << std::setw(6) << residue.residueId << std::setw(5) << residue.residueName
                   << std::setw(3) << (residue.bindingStatus ? 1 : 0) << std::setw(18) << criterionText << '\n';
        }
    }
}

void cRunVEX::sendStatus(const QColor& colour, const QString& text)
{
    // The signal takes a non-const reference, which cannot bind to a temporary, hence the named
    // variable. It ends with this call, so a receiver must copy what it wants to keep.
    cStatusMessage message(colour, text);
    emit sendStatusMessage(message);
}

// Stores the result in the structure itself and returns nothing; after a cancelled computation the
// contents are partial and run() has to discard them.
void cRunVEX::resolve(cPdbPeptide& structure, const sComputeOptions& options)
{
    switch (interactionCriterion) {
    case IC_MAXIMUM_DISTANCE:
        structure.resolveThresholdContacts(threshold, options);
        break;
    case IC_PRISM:
        structure.resolvePRISMContacts(threshold, options);
        break;
    case IC_HALVIK:
        // The areas have to exist before the contact step. Both calls take the same probe radius
        // and slice thickness, the one pair that the document heads record.
        structure.setAccessibleSurfaceArea({ .probeRadius = rSolvent, .sliceThickness = zSlice }, options);
        // A cancelled area step leaves incomplete areas, so no contacts are derived from them.
        if (!options.isCancelled())
            structure.resolveHalvikContacts(threshold, { .probeRadius = rSolvent, .sliceThickness = zSlice }, options);
        break;
    case IC_MERIX:
        structure.resolveOskelNYMContacts(merixVdwThresholdA, merixSearchThresholdA, contactMap, options);
        break;
    default:
        // No criterion, no contacts: the documents list every residue as not binding.
        break;
    }
}

bool cRunVEX::writeResults(cPdbPeptide& structure, const QString& baseName)
{
    // One row ties a kind of document to its switch, its file name suffix and its two writers, so
    // that both loops below stay the same when a kind is added.
    struct sOutput {
        bool wanted;
        const char* suffix;
        void (cRunVEX::*writeXml)(cXmlWriter&, cPdbPeptide&);
        void (cRunVEX::*writeTable)(std::ostream&, cPdbPeptide&);
    };
    const sOutput outputs[] = {
        { contactsOutput, "_contacts", &cRunVEX::writeContactsXml, &cRunVEX::writeContactsTable },
        { bindingResiduesOutput, "_binding_residues", &cRunVEX::writeHotSpotsXml, &cRunVEX::writeHotSpotsTable },
        { bindingStatusOutput, "_binding_status", &cRunVEX::writeResidueBindingStatusXml,
            &cRunVEX::writeResidueBindingStatusTable },
    };

    bool complete = true;
    // A failed file is reported and remembered, but the loops go on, so the other files of this
    // input are still written.
    auto settle = [&](eResultFileOutcome outcome, const QString& fileName) {
        if (outcome != eResultFileOutcome::written) {
            sendStatus(Qt::red, couldNotCreateText(fileName));
            complete = false;
        }
    };

    if (xmlOutput) {
        for (const sOutput& output : outputs) {
            if (!output.wanted)
                continue;
            // For a base name "out/1abc_STAMP" the contacts go to "out/1abc_STAMP_contacts.xml";
            // the shared front part is what lets the documents of one input be found together.
            const QString fileName = baseName + QLatin1String(output.suffix) + QStringLiteral(".xml");
            settle(writeXmlResultFile(fileName, xmlWriter,
                       [&](cXmlWriter& writer) {
                           (this->*output.writeXml)(writer, structure);
                           // The writers return nothing, so the callback only says that it ran to
                           // its end. It does not ask for a stop: a request that comes this late
                           // does not cut the document short.
                           return true;
                       }),
                fileName);
        }
    }
    if (tableOutput) {
        for (const sOutput& output : outputs) {
            if (!output.wanted)
                continue;
            const QString fileName = baseName + QLatin1String(output.suffix) + QStringLiteral(".tbl");
            settle(writeTableResultFile(fileName,
                       [&](std::ostream& table) {
                           (this->*output.writeTable)(table, structure);
                           return true;
                       }),
                fileName);
        }
    }
    return complete;
}

void cRunVEX::run()
{
    failedFiles = 0;
    // With no input the run ends without sending any signal, not even progress.
    if (filesForAnalysis.isEmpty())
        return;
    // Taken once before the loop, so the files of all inputs carry the same stamp even when the
    // run lasts for minutes.
    const QString timeStamp = fixedTimeStamp.isEmpty() ? currentTimeStamp() : fixedTimeStamp;
    sComputeOptions options;
    options.threadCount = computeThreadCount;
    // Lets the computation notice a requested interruption while it is inside one input; the loop
    // itself only looks between its steps.
    options.cancelRequested = [this] { return isInterruptionRequested(); };

    const int fileCount = static_cast<int>(filesForAnalysis.size());
    int filesDone = 0;
    for (const QString& path : std::as_const(filesForAnalysis)) {
        // Inputs not reached after a stop are not counted as failed.
        if (isInterruptionRequested())
            break;
        // Reports the inputs finished before this one: at the third of five the values are 2 and
        // 5.
        emit progressChanged(filesDone, fileCount, path);
        std::unique_ptr<std::istream> input = openPdbInput(path);
        if (!input) {
            sendStatus(Qt::red, couldNotOpenText(path));
            ++failedFiles;
            // A failed input counts as done too, so progress still reaches the total when every
            // input has been tried.
            ++filesDone;
            continue;
        }
        sendStatus(Qt::black, QStringLiteral("Analysing contacts of peptide from ") + path + QStringLiteral("..."));

        // Usually null here, as each path through the loop frees the structure and clears the
        // pointer.
        delete peptide;
        peptide = new cPdbPeptide;
        std::set<std::string> radiiNotFound;
        const unsigned errorLine = peptide->loadFromStream(*input, radii, radiiNotFound);
        // The loader returns the number of the faulty line, with 0 meaning success.
        if (errorLine != 0) {
            input.reset();
            sendStatus(Qt::red, pdbErrorText(path, errorLine));
            delete peptide;
            // Cleared because the destructor deletes this pointer as well and would otherwise free
            // the structure twice.
            peptide = nullptr;
            ++failedFiles;
            ++filesDone;
            continue;
        }
        if (peptide->atoms.empty()) {
            input.reset();
            sendStatus(Qt::red, noAtomsText(path));
            delete peptide;
            peptide = nullptr;
            ++failedFiles;
            ++filesDone;
            continue;
        }
        // Unknown radii only cause a warning; the analysis goes on with the structure as loaded.
        if (!radiiNotFound.empty())
            sendStatus(Qt::yellow, missingRadiiText(radiiNotFound));

        resolve(*peptide, options);
        if (isInterruptionRequested()) {
            // Stopped inside the computation: the contacts are incomplete, so nothing is written.
            delete peptide;
            peptide = nullptr;
            break;
        }

        // Changes the field itself, so later inputs and later runs find the separator in place.
        ensureTrailingSeparator(outputDirectoryName);
        const QString baseName = outputDirectoryName + resultBaseName(path) + QLatin1Char('_') + timeStamp;
        // Adds one per input, however many of its files failed.
        if (!writeResults(*peptide, baseName))
            ++failedFiles;

        sendStatus(Qt::black, QStringLiteral("Contacts of peptide from ") + path + QStringLiteral(" analyzed"));
        input.reset();
        delete peptide;
        peptide = nullptr;
        ++filesDone;
    }
    // The empty path marks the end of the run. After a stop during the third of five inputs the
    // values are 2 and 5.
    emit progressChanged(filesDone, fileCount, QString());
}
