// SPDX-License-Identifier: GPL-3.0-or-later
// The interaction analysis run: reads each input PDB file, finds the inter-chain contacts by one
// criterion and writes the contacts, binding residues and binding status, and the interfaces
// of the chains.
#pragma once

#include "addition.h"
#include "analysis_run.h"
#include "chain_interfaces.h"
#include "configured_run.h"
#include "contact_table.h"
#include "pdb_peptide.h"
#include "residue_contact.h"
#include "result_plan.h"
#include "xml_writer.h"

#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

class cRunVEX : public cAnalysisRun {
    Q_OBJECT

public:
    explicit cRunVEX(QObject* parent = nullptr);
    ~cRunVEX() override;

    // The settings and tables of the run, shared with every other run given the same ones; the
    // output folder becomes the settings' own.
    void setConfiguration(std::shared_ptr<const sConfiguredInteractionRun> configured);
    const sConfiguredInteractionRun& configuration() const { return configured.get(); }

    // Each setter changes one part of the run's own copy of its configuration.
    void setFilesForAnalysis(QStringList& files);
    void setRadii(tRadiiTable& table);
    // The bytes of the radii file's name, as the documents print it.
    void setRadiiFilename(std::string filename);
    void setOutputTypes(bool xml, bool table);
    void setOutputFileTypes(bool contacts, bool bindingResidues, bool bindingStatus);
    // Beside the window's two formats: a CSV table of each chosen kind.
    void setCsvOutput(bool csv);
    void setInteractionCriterion(eInteractionCriterion criterion, double threshold);
    void setAsaParameters(double solventRadius, double sliceThickness);
    void setContactMap(tContactMap& table);

    std::string getInteractionCriterionString(eInteractionCriterion criterion);
    std::string getContactTypeString(eContactType type);

    void writeContactsXml(cXmlWriter& writer, cPdbPeptide& peptide);
    void writeHotSpotsXml(cXmlWriter& writer, cPdbPeptide& peptide);
    void writeResidueBindingStatusXml(cXmlWriter& writer, cPdbPeptide& peptide);
    void writeContactsTable(std::ostream& output, cPdbPeptide& peptide);
    void writeHotSpotsTable(std::ostream& output, cPdbPeptide& peptide);
    void writeResidueBindingStatusTable(std::ostream& output, cPdbPeptide& peptide);

protected:
    std::vector<sAnalysisStage> plan(
        cPdbPeptide& structure, const sInputSource& source, const QString& resultStem) override;

private:
    void resolve(cPdbPeptide& structure, const sComputeOptions& options);

    const tRadiiTable& radiiTable() const override { return configured.get().radii; }
    const sInteractionSettings& settings() const { return configured.get().settings; }
    eInteractionCriterion criterion() const;
    double threshold() const;
    sResultFile resultFile(const sPlannedResult& planned, cPdbPeptide& structure, const sInputSource& source,
        const QString& resultStem, const std::shared_ptr<const sInterfaceSummary>& interfaces);
    // The interface settings of the run: its probe, slices, threshold and partners.
    sInterfaceSettings interfaceSettings() const;

    cSharedConfiguration<sConfiguredInteractionRun> configured;
};
