// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_vex_linux.h"

#include "csv_writer.h"
#include "interface_documents.h"
#include "path_bytes.h"

#include <algorithm>
#include <iomanip>

namespace {

// Fixed by the contact definition file's design: atoms count as touching in van der Waals
// terms within their radii plus 1.125 A, and residue pairs are searched 6 A farther out.
constexpr double merixVdwThresholdA = 1.125;
constexpr double merixSearchThresholdA = 6.0;

// Chain ids of mmCIF files have up to four characters. The tables give the chain column the
// width of the structure's longest id, so that the columns after it stay aligned; with the
// one-character ids of PDB files the lines are as they always were.
int chainColumnWidth(const cPdbPeptide& peptide)
{
    std::size_t width = 1;
    for (const cProteinChain& chain : peptide.chains)
        width = std::max(width, chain.chainId.size());
    return static_cast<int>(width);
}

} // namespace

cRunVEX::cRunVEX(QObject* parent)
    : cAnalysisRun(
        parent, QStringLiteral("Analysing contacts of peptide from "), QStringLiteral("Contacts of peptide from "))
{
    // A run not yet given a criterion finds no contacts.
    configured.edit().settings.contactCriterion = IC_UNDEFINED;
}

cRunVEX::~cRunVEX() { stopAndWait(); }

void cRunVEX::setConfiguration(std::shared_ptr<const sConfiguredInteractionRun> configuration)
{
    configured.set(std::move(configuration));
    outputDirectoryName = settings().outputDir;
}

void cRunVEX::setFilesForAnalysis(QStringList& files) { setInputFiles(files); }

void cRunVEX::setRadii(tRadiiTable& table) { configured.edit().radii = table; }

void cRunVEX::setRadiiFilename(std::string filename)
{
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
    configured.edit().settings.slice = { .probeRadius = solventRadius, .sliceThickness = sliceThickness };
}

void cRunVEX::setContactMap(tContactMap& table) { configured.edit().contactMap = table; }

double cRunVEX::threshold() const { return criterion() == IC_HALVIK ? settings().deltaAsa : settings().threshold; }

std::string cRunVEX::getInteractionCriterionString(eInteractionCriterion criterion)
{
    return interactionCriterionText(criterion);
}

std::string cRunVEX::getContactTypeString(eContactType type) { return contactTypeText(type); }

void cRunVEX::writeXmlHead(cXmlWriter& writer, cPdbPeptide& peptide, const std::string& rootName)
{
    writer.writeStart(rootName + resultDocumentNamespaces, 0);
    writer.writeElement("pdb_id", peptide.pdbId, 2);
    writer.writePathElement("radii_filename", resultPathText(settings().radiiFilename), 2);
    switch (criterion()) {
    case IC_MAXIMUM_DISTANCE:
        writer.writeElement("MD_threshold", threshold(), 2);
        break;
    case IC_PRISM:
        writer.writeElement("PRISM_threshold", threshold(), 2);
        break;
    case IC_HALVIK:
        writer.writeElement("HV_delta_asa", threshold(), 2);
        writer.writeElement("HV_z_slice", settings().slice.sliceThickness, 2);
        writer.writeElement("HV_r_solvent", settings().slice.probeRadius, 2);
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
        writer.writeElement("interaction_criterion", getInteractionCriterionString(contact.interactionCriterion), 6);
        writer.writeElement("chain_id_1", contact.chainId1, 6);
        writer.writeElement("residue_id_1", contact.residueId1, 6);
        writer.writeElement("residue_name_1", contact.residueName1, 6);
        writer.writeElement("chain_id_2", contact.chainId2, 6);
        writer.writeElement("residue_id_2", contact.residueId2, 6);
        writer.writeElement("residue_name_2", contact.residueName2, 6);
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

void cRunVEX::writeHotSpotsXml(cXmlWriter& writer, cPdbPeptide& peptide)
{
    writeXmlHead(writer, peptide, "peptideBindingResidues");
    const std::string criterionText = getInteractionCriterionString(criterion());
    writer.writeStart("binding_residues", 2);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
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

void cRunVEX::writeResidueBindingStatusXml(cXmlWriter& writer, cPdbPeptide& peptide)
{
    writeXmlHead(writer, peptide, "peptideResidueBindingStatus");
    const std::string criterionText = getInteractionCriterionString(criterion());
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

void cRunVEX::writeTableHead(std::ostream& output, cPdbPeptide& peptide)
{
    output << "pdb_id: " << peptide.pdbId << '\n';
    output << "radii_filename: " << resultPathText(settings().radiiFilename) << '\n';
    switch (criterion()) {
    case IC_MAXIMUM_DISTANCE:
        output << "MD_threshold: " << threshold() << '\n';
        break;
    case IC_PRISM:
        output << "PRISM_threshold: " << threshold() << '\n';
        break;
    case IC_HALVIK:
        output << "HV_delta_asa: " << threshold() << '\n';
        output << "HV_z_slice: " << settings().slice.sliceThickness << '\n';
        output << "HV_r_solvent: " << settings().slice.probeRadius << '\n';
        break;
    default:
        break;
    }
}

void cRunVEX::writeContactsTable(std::ostream& output, cPdbPeptide& peptide)
{
    writeTableHead(output, peptide);
    const int chainWidth = chainColumnWidth(peptide);
    for (const cResidueContact& contact : peptide.residueContacts) {
        output << std::left << std::setw(chainWidth) << contact.chainId1 << std::right << std::setw(6)
               << contact.residueId1 << std::setw(5) << contact.residueName1 << std::setw(chainWidth + 2)
               << contact.chainId2 << std::setw(6) << contact.residueId2 << std::setw(5) << contact.residueName2
               << std::setw(20) << getInteractionCriterionString(contact.interactionCriterion);
        for (const eContactType type : contact.contactTypes)
            output << std::setw(18) << getContactTypeString(type);
        output << '\n';
    }
}

void cRunVEX::writeHotSpotsTable(std::ostream& output, cPdbPeptide& peptide)
{
    writeTableHead(output, peptide);
    const std::string criterionText = getInteractionCriterionString(criterion());
    const int chainWidth = chainColumnWidth(peptide);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            if (residue.bindingStatus)
                output << std::left << std::setw(chainWidth) << chain.chainId << std::right << std::setw(6)
                       << residue.residueId << std::setw(5) << residue.residueName << std::setw(18) << criterionText
                       << '\n';
        }
    }
}

void cRunVEX::writeResidueBindingStatusTable(std::ostream& output, cPdbPeptide& peptide)
{
    writeTableHead(output, peptide);
    const std::string criterionText = getInteractionCriterionString(criterion());
    const int chainWidth = chainColumnWidth(peptide);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            output << std::left << std::setw(chainWidth) << chain.chainId << std::right << std::setw(6)
                   << residue.residueId << std::setw(5) << residue.residueName << std::setw(3)
                   << (residue.bindingStatus ? 1 : 0) << std::setw(18) << criterionText << '\n';
        }
    }
}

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
        structure.keepAreasAlone(true);
        structure.setAccessibleSurfaceArea(slice, options);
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

sInterfaceSettings cRunVEX::interfaceSettings() const
{
    sInterfaceSettings interfaces;
    interfaces.slicing = settings().slice;
    interfaces.minimumDelta = settings().interfaceMinDelta;
    std::string reason;
    // Checked when the settings were read; text that does not parse leaves every pair.
    if (!parseInterfacePartners(settings().partners.toStdString(), interfaces.side1, interfaces.side2, reason)) {
        interfaces.side1.clear();
        interfaces.side2.clear();
    }
    return interfaces;
}

sResultFile cRunVEX::resultFile(const sPlannedResult& planned, cPdbPeptide& structure, const sInputSource& source,
    const QString& resultStem, const std::shared_ptr<const sInterfaceSummary>& interfaces)
{
    const QString fileName = resultStem + planned.suffix(source.format);
    if (planned.content == eResultContent::interfaces || planned.content == eResultContent::interfaceResidues) {
        sInterfaceDocumentHead head;
        head.radiiFilename = resultPathText(settings().radiiFilename);
        head.criterion = criterion();
        head.settings = interfaceSettings();
        const std::string sourceFile = source.path.toUtf8().toStdString();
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
            return { fileName, [&structure, interfaces, sourceFile, residues](std::ostream& file) {
                        (residues ? writeInterfaceResiduesCsv : writeInterfacesCsv)(
                            file, structure, *interfaces, sourceFile);
                    } };
        }
    }
    struct sWriters {
        void (cRunVEX::*writeXml)(cXmlWriter&, cPdbPeptide&);
        void (cRunVEX::*writeTable)(std::ostream&, cPdbPeptide&);
        void (*writeCsv)(std::ostream&, const cPdbPeptide&, std::string_view, eInteractionCriterion);
    };
    sWriters writers {};
    switch (planned.content) {
    case eResultContent::contacts:
        writers = { &cRunVEX::writeContactsXml, &cRunVEX::writeContactsTable,
            [](std::ostream& file, const cPdbPeptide& peptide, std::string_view, eInteractionCriterion) {
                writeContactsCsv(file, peptide);
            } };
        break;
    case eResultContent::bindingResidues:
        writers = { &cRunVEX::writeHotSpotsXml, &cRunVEX::writeHotSpotsTable, &writeBindingResiduesCsv };
        break;
    default:
        writers = { &cRunVEX::writeResidueBindingStatusXml, &cRunVEX::writeResidueBindingStatusTable,
            &writeBindingStatusCsv };
        break;
    }
    switch (planned.format) {
    case eResultFormat::xml:
        return { fileName, [this, &structure, write = writers.writeXml](std::ostream& file) {
                    cXmlWriter writer(file);
                    (this->*write)(writer, structure);
                } };
    case eResultFormat::table:
        return { fileName,
            [this, &structure, write = writers.writeTable](std::ostream& file) { (this->*write)(file, structure); } };
    default:
        return { fileName,
            [this, &structure, write = writers.writeCsv, sourceFile = source.path.toUtf8().toStdString()](
                std::ostream& file) { write(file, structure, sourceFile, criterion()); } };
    }
}

std::vector<sAnalysisStage> cRunVEX::plan(cPdbPeptide& structure, const sInputSource& source, const QString& resultStem)
{
    sAnalysisStage stage;
    // The interfaces after the contacts, whose pairs they count.
    auto interfaces = std::make_shared<sInterfaceSummary>();
    stage.compute = [this, interfaces](cPdbPeptide& peptide, const sComputeOptions& options) {
        resolve(peptide, options);
        if (settings().writeInterfaces && !options.isCancelled())
            *interfaces = findChainInterfaces(peptide, interfaceSettings(), configuration().contactMap, options);
    };
    stage.refusal = [interfaces, path = source.path] {
        return interfaces->error.empty() ? QString()
                                         : path + QStringLiteral(": ") + QString::fromStdString(interfaces->error);
    };
    for (const sPlannedResult& planned : interactionResultPlan(settings()))
        stage.resultFiles.push_back(resultFile(planned, structure, source, resultStem, interfaces));
    return { stage };
}
