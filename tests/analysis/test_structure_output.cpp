// SPDX-License-Identifier: GPL-3.0-or-later
// The structure writers on records built and valued by hand: number formats, cell widths and
// the documents of structures the reader rarely gives.
#include "../support/golden.h"
#include "../support/peptide_fixture.h"
#include "crunqor_linux.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Compares the text table and the XML document of a structure run with expected text, using small
// peptides built in memory. The setters of cRunQOR decide which header lines and columns appear;
// the tests then overwrite fields of the peptide and pass both to tableOf or documentOf. No
// analysis is run, so a field that is not set by hand shows the value the record was built with.
// tableOf labels its result "bound" and documentOf "unbound", which the expected texts repeat.
std::string tableOf(cRunQOR& run, cPdbPeptide& peptide) { return run.peptideAttributeTableText(peptide, "bound"); }

std::string documentOf(cRunQOR& run, cPdbPeptide& peptide)
{
    QTemporaryDir directory;
    const std::string path = directory.filePath(QStringLiteral("doc.xml")).toStdString();
    {
        // The block ends the writer's life before the file is read, so that nothing it still holds
        // back is missing from the text.
        cXmlWriter writer(path);
        run.writePeptideAttributeXml(writer, peptide, "unbound");
    }
    const std::string content = readWholeFile(path);
    EXPECT_EQ(parseXmlRoot(content), "cPdbPeptide");
    return content;
}

// The table has one row per residue, not per atom, so these two atoms give a single data line.
std::unique_ptr<cPdbPeptide> oneResidue()
{
    return buildPeptide("1ONE", { { "A", "7", "LYS", { { "CA", 0, 0, 0 }, { "CB", 1.5, 0, 0 } } } });
}

// Five significant digits, the stream's own exponent form, -1 markers and infinity, each in a
// 16-wide cell; the header values at the same precision without a width.
TEST(StructureTable, FormatsValuesInCellsOfTheirWidths)
{
    cRunQOR run;
    tHydrophobicityTable noTable;
    run.setASAAttributes(true, 1.4, 0.25, true);
    run.setCXAttributes(true, 10.0, 20.1);
    run.setHydrophobicityAttributes(false, noTable);
    run.setRadiiFilename("radii.txt");
    auto peptide = oneResidue();
    peptide->asaTotal = 123.456789;
    cProteinChain& chain = peptide->chains[0];
    // At five digits 2500000 turns into 2.5e+06, because its exponent 6 is not below the
    // precision; 1e-7 becomes 1e-07, being under 1e-4, and 99.999999 rounds up to 100.
    chain.asaTotal = 2500000;
    chain.asaBackbone = 0.123456789;
    chain.asaSideChain = 1e-7;
    cChainResidue& residue = peptide->residues[0];
    residue.asaTotal = 99.999999;
    // Residue values left unset come out as -1, whereas the unset chain and peptide areas come out
    // as 0.
    residue.protrusionIndexMax = std::numeric_limits<double>::infinity();
    residue.protrusionIndexAverage = 0.5;

    const std::string table = tableOf(run, *peptide);
    const std::string pad(15, ' ');
    // The first data cell has 10 characters against 11 for its label with the bar, so each value
    // ends under the last letter of its label. Both lines close with 15 blanks here, but with 10
    // when only the identity columns are shown.
    const std::string expected
        = "pdb_id: 1ONE\n"
          "analysis type: bound\n"
          "radii_file: radii.txt\n"
          "ASA_zSice: 0.25\n"
          "ASA_rSolvent: 1.4\n"
          "CX_sRadius: 10\n"
          "CX_vAtom: 20.1\n"
          "total ASA: 123.46\n"
          "back-bone ASA: 0\n"
          "side-chain ASA: 0\n"
          "polar ASA: 0\n"
          "non-polar ASA: 0\n"
          "\n"
          "  chain id|   ch total ASA|  ch b-bone ASA| ch s-chain ASA|   ch polar ASA| ch n-polar ASA|    res id|"
          "  res name|      total ASA|     b-bone ASA|    s-chain ASA|      polar ASA|    n-polar ASA|     average CX|"
          "       s_avg CX|    s-ch avg CX|  s-ch s_avg CX|         max CX|         min CX|"
        + pad + "\n"
        + "         A         2.5e+06         0.12346           1e-07               0               0          7"
          "        LYS             100              -1              -1              -1              -1             0.5"
          "              -1              -1              -1             inf              -1"
        + pad + "\n";
    EXPECT_EQ(table, expected);
}

TEST(StructureTable, IdentityColumnsAloneAndChainsWithoutResidues)
{
    // With no attributes set, the radii_file line still appears, with nothing after its blank, and
    // the settings lines are left out.
    cRunQOR run;
    auto peptide = buildPeptide(
        "2TWO", { { "A", "1", "GLY", { { "CA", 0, 0, 0 } } }, { "B", "-3A", "UNK", { { "CA", 9, 0, 0 } } } });
    EXPECT_EQ(tableOf(run, *peptide),
        "pdb_id: 2TWO\n"
        "analysis type: bound\n"
        "radii_file: \n"
        "\n"
        "  chain id|    res id|  res name|"
            + std::string(10, ' ')
            + "\n"
              "         A          1        GLY"
            + std::string(10, ' ')
            + "\n"
              "         B        -3A        UNK"
            + std::string(10, ' ') + "\n");

    // The residue records stay in the peptide; the rows follow the chains' counts, so zero is
    // enough to remove them.
    peptide->chains[0].residueCount = 0;
    peptide->chains[1].residueCount = 0;
    const std::string table = tableOf(run, *peptide);
    // The last empty line separates the header from the columns, so the text from there on must be
    // the label line alone.
    EXPECT_EQ(table.substr(table.rfind("\n\n")), "\n\n  chain id|    res id|  res name|" + std::string(10, ' ') + "\n");
}

TEST(StructureDocument, StructureWithoutChainsAndTextsThatNeedEscaping)
{
    cRunQOR run;
    run.setRadiiFilename("radii & more <v2>.txt");
    cPdbPeptide peptide;
    // The escape ends at X, which is no hex digit. Byte C5 is 197, outside the document's us-ascii
    // encoding, and is therefore written as &#197;.
    peptide.pdbId = "\xC5X&1";
    EXPECT_EQ(documentOf(run, peptide),
        "<?xml version=\"1.0\" encoding=\"us-ascii\"?>\n"
        "<cPdbPeptide xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns=\"http://zelkon.org/nym/namespaces/PDB\">\n"
        "  <pdb_id>&#197;X&amp;1</pdb_id>\n"
        "  <analysis_type>unbound</analysis_type>\n"
        "  <radii_file>radii &amp; more &lt;v2&gt;.txt</radii_file>\n"
        "  <chains>\n"
        "  </chains>\n"
        "</cPdbPeptide>");
}

// ASA computed but not written: its settings appear, no asa element anywhere.
TEST(StructureDocument, AsaSettingsWithoutAreas)
{
    cRunQOR run;
    run.setASAAttributes(true, 1.4, 0.25, false);
    auto peptide = oneResidue();
    const std::string document = documentOf(run, *peptide);
    EXPECT_NE(document.find("  <ASA_zSice>0.25</ASA_zSice>\n  <ASA_rSolvent>1.4</ASA_rSolvent>\n"), std::string::npos);
    EXPECT_EQ(document.find("<asa>"), std::string::npos);
    // The residue closes directly after its serial_id: unset values leave no element behind,
    // unlike the -1 cells of the table.
    EXPECT_NE(document.find("        <residue>\n          <name>LYS</name>\n          <serial_id>7</serial_id>\n"
                            "        </residue>\n"),
        std::string::npos);
}

} // namespace
