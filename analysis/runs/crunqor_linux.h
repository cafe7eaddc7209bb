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
#include "table_text.h"
#include "xml_writer.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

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

    // The chains' residues are formatted in parts on up to `threads` threads; the bytes do not
    // depend on the count.
    void writePeptideAttributeXml(
        cXmlWriter& writer, cPdbPeptide& peptide, std::string analysisType, unsigned threads = 1);
    void writeChainAttributeXml(cXmlWriter& writer, cProteinChain& chain);
    void writePeptideAttributeTable(QTextStream& stream, cPdbPeptide& peptide, std::string analysisType);
    // The same table as UTF-8 text.
    std::string peptideAttributeTableText(const cPdbPeptide& peptide, const std::string& analysisType) const;
    // The same text handed to write in consecutive pieces, formatted on up to `threads` threads.
    void writePeptideAttributeTableInParts(const cPdbPeptide& peptide, const std::string& analysisType,
        unsigned threads, const std::function<void(std::string_view)>& write) const;

protected:
    std::vector<sAnalysisStage> plan(
        cPdbPeptide& structure, const sInputSource& source, const QString& resultStem) override;

private:
    // Consecutive residues of one chain, the unit of a document formatted on several threads.
    struct sResidueRun {
        unsigned chain;
        unsigned firstResidue;
        unsigned endResidue;
        bool opensChain;
        bool closesChain;
    };
    static std::vector<sResidueRun> residueRuns(const cPdbPeptide& peptide);
    void writeChainOpeningXml(cXmlWriter& writer, const cProteinChain& chain) const;
    void writeResidueXml(cXmlWriter& writer, const cChainResidue& residue) const;
    static void writeChainClosingXml(cXmlWriter& writer);
    void writeTableRows(
        cTableText& stream, const cProteinChain& chain, unsigned firstResidue, unsigned endResidue) const;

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
