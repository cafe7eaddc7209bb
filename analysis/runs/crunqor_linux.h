// SPDX-License-Identifier: GPL-3.0-or-later
// The structure analysis run: reads each input PDB file, computes the chosen attributes in the
// bound and unbound modes and writes the XML documents, tables, CSV tables and structure files.
#pragma once

#include "addition.h"
#include "analysis_run.h"
#include "compute_options.h"
#include "configured_run.h"
#include "pdb_peptide.h"
#include "result_plan.h"
#include "structure_file_writer.h"
#include "xml_writer.h"

#include <QString>
#include <QStringList>

#include <functional>

#include <string>
#include <string_view>
#include <vector>

class cRunQOR : public cAnalysisRun {
    Q_OBJECT

public:
    explicit cRunQOR(QObject* parent = nullptr);
    ~cRunQOR() override;

    // The settings and tables of the run, shared with every other run given the same ones; the
    // output folder becomes the settings' own.
    void setConfiguration(std::shared_ptr<const sConfiguredStructureRun> configured);
    const sConfiguredStructureRun& configuration() const { return configured.get(); }

    // Each setter changes one part of the run's own copy of its configuration.
    void setFilesfForAnalysis(QStringList& files);
    void setRadii(tRadiiTable& table);
    // The bytes of the radii file's name, as the documents print it.
    void setRadiiFilename(std::string filename);
    void setOutputTypes(bool xml, bool table);
    // Beside the window's two formats: a CSV table per mode, and the structure with one value
    // in the B-factor column (a value that was not computed is undefined on every atom).
    void setCsvOutput(bool csv);
    void setStructureOutput(bool write, eStructureValue value);
    void setAnalysisTypes(bool bound, bool chain);
    void setASAAttributes(bool calculate, double probeRadius, double sliceThickness, bool write);
    void setRASAAttributes(bool calculate, tStandardAsaTable& table);
    void setDPXAttributes(bool calculate);
    void setCXAttributes(bool calculate, double sphereRadius, double atomVolume);
    void setHydrophobicityAttributes(bool calculate, tHydrophobicityTable& table);
    void setRASAFilename(std::string filename);
    void setHydroFilename(std::string filename);

    // The documents of this run's settings (structure_documents).
    void writePeptideAttributeXml(
        cXmlWriter& writer, cPdbPeptide& peptide, std::string analysisType, unsigned threads = 1);
    std::string peptideAttributeTableText(const cPdbPeptide& peptide, const std::string& analysisType) const;
    void writePeptideAttributeTableInParts(const cPdbPeptide& peptide, const std::string& analysisType,
        unsigned threads, const std::function<void(std::string_view)>& write) const;

protected:
    std::vector<sAnalysisStage> plan(
        cPdbPeptide& structure, const sInputSource& source, const QString& resultStem) override;

private:
    void computeBound(cPdbPeptide& structure, const sComputeOptions& options);
    void computeUnbound(cPdbPeptide& structure, const sComputeOptions& options);
    sResultFile resultFile(
        const sPlannedResult& planned, cPdbPeptide& structure, const sInputSource& source, const QString& resultStem);
    bool structureValueComputed() const;

    const tRadiiTable& radiiTable() const override { return configured.get().radii; }
    const sStructureSettings& settings() const { return configured.get().settings; }
    // The areas are written only where they were computed.
    bool writesAsa() const { return settings().writeAsa && settings().calcAsa; }

    cSharedConfiguration<sConfiguredStructureRun> configured;
};
