// SPDX-License-Identifier: GPL-3.0-or-later
#include "interaction_documents.h"

#include "csv_writer.h"
#include "document_elements.h"
#include "path_bytes.h"

#include <algorithm>
#include <iomanip>

namespace {

// Chain ids of mmCIF files have up to four characters. The tables give the chain column the
// width of the structure's longest id, so that the columns after it stay aligned; with the
// one-character ids of PDB files the lines are as they always were.
int chainColumnWidth(const cPdbPeptide& peptide)
{
    // The width starts at one, so a structure without chains, or with an empty id, still gets a
    // column of one character. Ids "A", "B" and "AA1" give 3.
    std::size_t width = 1;
    for (const cProteinChain& chain : peptide.chains)
        width = std::max(width, chain.chainId.size());
    return static_cast<int>(width);
}

// The documents of one structure's contacts as the settings name the criterion and its parameters.
class cInteractionDocument {
public:
    // Criterion and parameter are worked out once from the settings, so the head and the rows of a
    // document use the same pair of values. Inside the initialisers the name chosen is the
    // argument, not the member, so they don't depend on the order of the fields.
    explicit cInteractionDocument(const sInteractionSettings& chosen)
        : chosen(chosen)
        , criterion(interactionCriterion(chosen))
        , parameter(criterionParameter(chosen))
    {
    }

    void writeContactsXml(cXmlWriter& writer, const cPdbPeptide& peptide) const;
    void writeHotSpotsXml(cXmlWriter& writer, const cPdbPeptide& peptide) const;
    void writeResidueBindingStatusXml(cXmlWriter& writer, const cPdbPeptide& peptide) const;
    void writeContactsTable(std::ostream& output, const cPdbPeptide& peptide) const;
    void writeHotSpotsTable(std::ostream& output, const cPdbPeptide& peptide) const;
    void writeResidueBindingStatusTable(std::ostream& output, const cPdbPeptide& peptide) const;

private:
    // Writes the root's start tag and the run's parameters and leaves the root open. The calling
    // method closes it with the same root name after its own content.
    void writeXmlHead(cXmlWriter& writer, const cPdbPeptide& peptide, const std::string& rootName) const;
    void writeTableHead(std::ostream& output, const cPdbPeptide& peptide) const;

    // Held by reference, not copied: the settings must outlive this object. The two functions that
    // build one keep it as a local variable for a single call, which satisfies that.
    const sInteractionSettings& chosen;
    const eInteractionCriterion criterion;
    // What this number means depends on the criterion: an ASA change or a distance threshold. The
    // heads therefore choose its label by switching on the criterion.
    const double parameter;
};

void cInteractionDocument::writeXmlHead(
    cXmlWriter& writer, const cPdbPeptide& peptide, const std::string& rootName) const
{
    // The namespaces belong to the start tag alone. The callers pass the bare root name to
    // writeEnd, so the two texts differ on purpose.
    writer.writeStart(rootName + resultDocumentNamespaces, 0);
    writer.writeElement(pdbIdElement, peptide.pdbId, 2);
    // A run over every model names each document's model.
    if (peptide.modelNumber != 0)
        writer.writeElement("model", peptide.modelNumber, 2);
    writer.writePathElement("radii_filename", resultPathText(chosen.radiiFilename), 2);
    // Each criterion states just the parameters it uses, under its own element names. A criterion
    // without a case here gets a head that ends after the radii file name.
    switch (criterion) {
    case IC_MAXIMUM_DISTANCE:
        writer.writeElement("MD_threshold", parameter, 2);
        break;
    case IC_PRISM:
        writer.writeElement("PRISM_threshold", parameter, 2);
        break;
    // This is the one case that also states the slicing parameters. Its first value is deltaAsa
    // only because criterionParameter tests for the ASA change criterion, so criterionAsaChange
    // there and this case must stand for the same number.
    case IC_HALVIK:
        writer.writeElement("HV_delta_asa", parameter, 2);
        writer.writeElement("HV_z_slice", chosen.slice.sliceThickness, 2);
        writer.writeElement("HV_r_solvent", chosen.slice.probeRadius, 2);
        break;
    default:
        break;
    }
}

void cInteractionDocument::writeContactsXml(cXmlWriter& writer, const cPdbPeptide& peptide) const
{
    // The root name passed here has to be the one closed at the end of the method. The numbers
    // passed along grow by two with each level of nesting, and a start and its end use the same
    // number.
    writeXmlHead(writer, peptide, contactsRootElement);
    writer.writeStart(contactsElement, 2);
    for (const cResidueContact& contact : peptide.residueContacts) {
        writer.writeStart(contactElement, 4);
        // The criterion comes from the contact itself, while the two residue documents below take
        // it from the settings.
        writer.writeElement("interaction_criterion", interactionCriterionText(contact.interactionCriterion), 6);
        writer.writeElement(firstChainIdElement, contact.chainId1, 6);
        writer.writeElement(firstResidueIdElement, contact.residueId1, 6);
        writer.writeElement(firstResidueNameElement, contact.residueName1, 6);
        writer.writeElement("chain_id_2", contact.chainId2, 6);
        writer.writeElement("residue_id_2", contact.residueId2, 6);
        writer.writeElement("residue_name_2", contact.residueName2, 6);
        // A contact without types gets no contact_types element at all, not an empty one, so a
        // reader has to accept its absence.
        if (!contact.contactTypes.empty()) {
            writer.writeStart("contact_types", 6);
            for (const eContactType type : contact.contactTypes)
                writer.writeElement("contact_type", contactTypeText(type), 8);
            writer.writeEnd("contact_types", 6, true);
        }
        writer.writeEnd(contactElement, 4, true);
    }
    writer.writeEnd(contactsElement, 2, true);
    writer.writeEnd(contactsRootElement, 0, false);
}

// Walks the residues chain by chain in stored order and keeps those marked as binding. It relies
// on bindingStatus having been set beforehand, and nothing is calculated here. With no binding
// residue the list element is still written, just without entries.
void cInteractionDocument::writeHotSpotsXml(cXmlWriter& writer, const cPdbPeptide& peptide) const
{
    writeXmlHead(writer, peptide, bindingResiduesRootElement);
    const std::string criterionText = interactionCriterionText(criterion);
    writer.writeStart(bindingResiduesElement, 2);
    for (const cProteinChain& chain : peptide.chains) {
        // The index k counts within the chain and starts again at zero for the next one;
        // residueCount is its bound.
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            if (!residue.bindingStatus)
                continue;
            writer.writeStart(bindingResidueElement, 4);
            writer.writeElement("interaction_criterion", criterionText, 6);
            writer.writeElement(chainIdElement, chain.chainId, 6);
            writer.writeElement(residueIdElement, residue.residueId, 6);
            writer.writeElement(interactionResidueNameElement, residue.residueName, 6);
            writer.writeEnd(bindingResidueElement, 4, true);
        }
    }
    writer.writeEnd(bindingResiduesElement, 2, true);
    writer.writeEnd(bindingResiduesRootElement, 0, false);
}

// The same walk as in writeHotSpotsXml but without the filter: non-binding residues are written
// too, and bindingStatusElement tells the two kinds apart. The number of entries is the sum of the
// chains' residueCount.
void cInteractionDocument::writeResidueBindingStatusXml(cXmlWriter& writer, const cPdbPeptide& peptide) const
{
    writeXmlHead(writer, peptide, bindingStatusRootElement);
    const std::string criterionText = interactionCriterionText(criterion);
    writer.writeStart(residuesElement, 2);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            writer.writeStart(residueElement, 4);
            writer.writeElement("interaction_criterion", criterionText, 6);
            writer.writeElement(chainIdElement, chain.chainId, 6);
            writer.writeElement(residueIdElement, residue.residueId, 6);
            writer.writeElement(interactionResidueNameElement, residue.residueName, 6);
            writer.writeElement(bindingStatusElement, residue.bindingStatus, 6);
            writer.writeEnd(residueElement, 4, true);
        }
    }
    writer.writeEnd(residuesElement, 2, true);
    writer.writeEnd(bindingStatusRootElement, 0, false);
}

// The plain text counterpart of writeXmlHead, with the same values in the same order. A parameter
// added to one head belongs in the other as well. Numbers appear with whatever precision the
// caller's stream has set, as none is set here.
void cInteractionDocument::writeTableHead(std::ostream& output, const cPdbPeptide& peptide) const
{
    output << "pdb_id: " << peptide.pdbId << '\n';
    if (peptide.modelNumber != 0)
        output << "model: " << peptide.modelNumber << '\n';
    output << "radii_filename: " << resultPathText(chosen.radiiFilename) << '\n';
    switch (criterion) {
    case IC_MAXIMUM_DISTANCE:
        output << "MD_threshold: " << parameter << '\n';
        break;
    case IC_PRISM:
        output << "PRISM_threshold: " << parameter << '\n';
        break;
    case IC_HALVIK:
        output << "HV_delta_asa: " << parameter << '\n';
        output << "HV_z_slice: " << chosen.slice.sliceThickness << '\n';
        output << "HV_r_solvent: " << chosen.slice.probeRadius << '\n';
        break;
    default:
        break;
    }
}

void cInteractionDocument::writeContactsTable(std::ostream& output, const cPdbPeptide& peptide) const
{
    writeTableHead(output, peptide);
    const int chainWidth = chainColumnWidth(peptide);
    for (const cResidueContact& contact : peptide.residueContacts) {
        // setw holds for the next item only, so each field sets its own, while left and right last
        // until changed. The second chain column is two wider to leave a gap. With one-character
        // ids the fixed part takes 1 + 6 + 5 + 3 + 6 + 5 + 20 = 46 characters. A longer text is
        // not cut but pushes the rest of its line to the right.
        output << std::left << std::setw(chainWidth) << contact.chainId1 << std::right << std::setw(6)
               << contact.residueId1 << std::setw(5) << contact.residueName1 << std::setw(chainWidth + 2)
               << contact.chainId2 << std::setw(6) << contact.residueId2 << std::setw(5) << contact.residueName2
               << std::setw(20) << interactionCriterionText(contact.interactionCriterion);
        // The number of types varies from contact to contact, so they come last, where a varying
        // number of 18-character columns can't shift the fixed ones.
        for (const eContactType type : contact.contactTypes)
            output << std::setw(18) << contactTypeText(type);
        output << '\n';
    }
}

void cInteractionDocument::writeHotSpotsTable(std::ostream& output, const cPdbPeptide& peptide) const
{
    writeTableHead(output, peptide);
    const std::string criterionText = interactionCriterionText(criterion);
    const int chainWidth = chainColumnWidth(peptide);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            // Residues that don't bind leave no line. With one-character ids a line has 1 + 6 + 5
            // + 18 = 30 characters.
            if (residue.bindingStatus)
                output << std::left << std::setw(chainWidth) << chain.chainId << std::right << std::setw(6)
                       << residue.residueId << std::setw(5) << residue.residueName << std::setw(18) << criterionText
                       << '\n';
        }
    }
}

void cInteractionDocument::writeResidueBindingStatusTable(std::ostream& output, const cPdbPeptide& peptide) const
{
    writeTableHead(output, peptide);
    const std::string criterionText = interactionCriterionText(criterion);
    const int chainWidth = chainColumnWidth(peptide);
    for (const cProteinChain& chain : peptide.chains) {
        for (unsigned k = 0; k < chain.residueCount; ++k) {
            const cChainResidue& residue = chain.residues[k];
            // Lines follow the layout of the hot spots table with a three-character status column
            // put in before the criterion, so the criterion starts three characters further right.
            // The status is always printed as 1 or 0.
            output << std::left << std::setw(chainWidth) << chain.chainId << std::right << std::setw(6)
                   << residue.residueId << std::setw(5) << residue.residueName << std::setw(3)
                   << (residue.bindingStatus ? 1 : 0) << std::setw(18) << criterionText << '\n';
        }
    }
}

} // namespace

// The number is converted without a check. One that matches no case in the heads falls to their
// default branch, which writes no parameter.
eInteractionCriterion interactionCriterion(const sInteractionSettings& settings)
{
    // The criteria have the numbers of the configuration files.
    return static_cast<eInteractionCriterion>(settings.contactCriterion);
}

double criterionParameter(const sInteractionSettings& settings)
{
    // With deltaAsa 1 and threshold 6, the ASA change criterion gives 1 and every other criterion
    // gives 6. The test uses the number in the settings, not the converted enumeration value.
    return settings.contactCriterion == criterionAsaChange ? settings.deltaAsa : settings.threshold;
}

void writeInteractionXml(
    eResultContent content, cXmlWriter& writer, const cPdbPeptide& peptide, const sInteractionSettings& settings)
{
    const cInteractionDocument document(settings);
    // Everything other than contacts and bindingResidues ends in the default branch and gives the
    // binding status document. A new kind of content therefore needs its own case here and in the
    // table and CSV functions below.
    switch (content) {
    case eResultContent::contacts:
        document.writeContactsXml(writer, peptide);
        break;
    case eResultContent::bindingResidues:
        document.writeHotSpotsXml(writer, peptide);
        break;
    default:
        document.writeResidueBindingStatusXml(writer, peptide);
        break;
    }
}

void writeInteractionTable(
    eResultContent content, std::ostream& output, const cPdbPeptide& peptide, const sInteractionSettings& settings)
{
    // The document refers to the caller's settings and is gone before this function returns, so no
    // reference outlives the call.
    const cInteractionDocument document(settings);
    switch (content) {
    case eResultContent::contacts:
        document.writeContactsTable(output, peptide);
        break;
    case eResultContent::bindingResidues:
        document.writeHotSpotsTable(output, peptide);
        break;
    default:
        document.writeResidueBindingStatusTable(output, peptide);
        break;
    }
}

void writeInteractionCsv(eResultContent content, std::ostream& output, const cPdbPeptide& peptide,
    std::string_view sourceFile, const sInteractionSettings& settings)
{
    // No cInteractionDocument is built here, because the CSV writers are free functions. They are
    // handed at most the criterion, not its parameter.
    switch (content) {
    case eResultContent::contacts:
        // Neither the source file nor the criterion of the settings is passed on for contacts;
        // each contact carries its own criterion.
        writeContactsCsv(output, peptide);
        break;
    case eResultContent::bindingResidues:
        writeBindingResiduesCsv(output, peptide, sourceFile, interactionCriterion(settings));
        break;
    default:
        writeBindingStatusCsv(output, peptide, sourceFile, interactionCriterion(settings));
        break;
    }
}
