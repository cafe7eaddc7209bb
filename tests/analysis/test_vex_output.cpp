// SPDX-License-Identifier: GPL-3.0-or-later
#include "../support/golden.h"
#include "../support/peptide_fixture.h"
#include "run_vex_linux.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Checks the text that the write functions of cRunVEX produce from a peptide prepared in memory,
// without running the analysis. A row of criterionCases is used on both sides: configure gives its
// criterion to the run, and resolvedFixture marks the matching contacts or binding residues in the
// peptide, so both must get the same row. The first test compares tables and XML documents with
// stored golden files for each row. The others look for exact rows, threshold lines and escaped
// names in the output.
struct sCriterionCase {
    const char* name;
    eInteractionCriterion criterion;
    double threshold;
};

// RowWidths picks rows 0 and 2 by index, so the order matters. The name is the prefix of the
// golden files, as in md_contacts.tbl.
const sCriterionCase criterionCases[] = {
    { "md", IC_MAXIMUM_DISTANCE, 4.5 },
    { "prism", IC_PRISM, 0.5 },
    { "merix", IC_MERIX, 0 },
    { "halvik", IC_HALVIK, 4.0 },
};

tContactMap merixTable()
{
    std::istringstream input("title\n"
                             "ALA   1  CA   GLY   1  CA    4.50  2\n"
                             "LEU   0  ALL  TRP   0  ALL   5.00  1\n");
    tContactMap table;
    createStringContactMap(input, table);
    return table;
}

// The fixture resolved as the run would; for the area criterion the marks stand in for the
// computed change of area, which the writers do not see.
std::unique_ptr<cPdbPeptide> resolvedFixture(const sCriterionCase& row)
{
    auto peptide = threeChainFixture();
    switch (row.criterion) {
    case IC_MAXIMUM_DISTANCE:
        peptide->resolveThresholdContacts(row.threshold);
        break;
    case IC_PRISM:
        peptide->resolvePRISMContacts(row.threshold);
        break;
    case IC_MERIX:
        // This criterion takes its two distances and the pair table directly; the row's threshold
        // of 0 is not used.
        peptide->resolveOskelNYMContacts(1.125, 6.0, merixTable());
        break;
    // IC_HALVIK comes here, and so would a new criterion without its own case. The indexes need a
    // fixture of at least six residues.
    default:
        peptide->residues[3].bindingStatus = true;
        peptide->residues[5].bindingStatus = true;
        break;
    }
    return peptide;
}

void configure(cRunVEX& run, const sCriterionCase& row)
{
    run.setRadiiFilename("protor.radii");
    run.setInteractionCriterion(row.criterion, row.threshold);
    run.setAsaParameters(1.4, 0.05);
}

} // namespace

TEST(VexOutput, GoldenTablesAndDocumentsForEachCriterion)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    for (const sCriterionCase& row : criterionCases) {
        SCOPED_TRACE(row.name);
        cRunVEX run;
        configure(run, row);
        // Resolving writes its marks into the peptide, so each criterion starts from a fresh one
        // and sees no contacts of the row before.
        auto peptide = resolvedFixture(row);
        const std::string prefix = std::string(row.name) + "_";

        std::ostringstream contacts, hotSpots, status;
        run.writeContactsTable(contacts, *peptide);
        run.writeHotSpotsTable(hotSpots, *peptide);
        run.writeResidueBindingStatusTable(status, *peptide);
        expectGolden("interaction/" + prefix + "contacts.tbl", contacts.str());
        expectGolden("interaction/" + prefix + "binding_residues.tbl", hotSpots.str());
        expectGolden("interaction/" + prefix + "binding_status.tbl", status.str());

        struct sDocument {
            const char* suffix;
            const char* root;
            // A pointer to member function lets one loop call all three writers. The call needs
            // the parentheses around run.*document.write, since a function call binds tighter than
            // the .* operator.
            void (cRunVEX::*write)(cXmlWriter&, cPdbPeptide&);
        };
        const sDocument documents[] = {
            { "contacts.xml", "peptideResidueContacts", &cRunVEX::writeContactsXml },
            { "binding_residues.xml", "peptideBindingResidues", &cRunVEX::writeHotSpotsXml },
            { "binding_status.xml", "peptideResidueBindingStatus", &cRunVEX::writeResidueBindingStatusXml },
        };
        for (const sDocument& document : documents) {
            const std::string path = directory.filePath(QString::fromStdString(prefix + document.suffix)).toStdString();
            {
                // The inner block destroys the writer before the file is read back, so whatever it
                // writes on closing is included.
                cXmlWriter writer(path);
                (run.*document.write)(writer, *peptide);
            }
            const std::string written = readWholeFile(path);
            expectGolden("interaction/" + prefix + document.suffix, written);
            EXPECT_EQ(parseXmlRoot(written), document.root) << document.suffix;
            EXPECT_NE(written.back(), '\n') << document.suffix;
        }
    }
}

TEST(VexOutput, RowWidths)
{
    cRunVEX run;
    configure(run, criterionCases[0]);
    auto peptide = resolvedFixture(criterionCases[0]);
    std::ostringstream contacts, status;
    run.writeContactsTable(contacts, *peptide);
    run.writeResidueBindingStatusTable(status, *peptide);
    // The leading newline ties the match to the start of a row. MaximumDistance has 15 characters,
    // so in a field of 18 it gets three blanks, five with the two that follow the residue name.
    EXPECT_NE(contacts.str().find("\nA    52  ALA  B    17  GLY     MaximumDistance\n"), std::string::npos);
    // A residue that is not bound is still listed, with status 0.
    EXPECT_NE(status.str().find("\nA     7  SER  0   MaximumDistance\n"), std::string::npos);

    cRunVEX merix;
    configure(merix, criterionCases[2]);
    auto merixPeptide = resolvedFixture(criterionCases[2]);
    std::ostringstream merixContacts;
    merix.writeContactsTable(merixContacts, *merixPeptide);
    std::istringstream lines(merixContacts.str());
    std::string head1, head2, firstRow;
    // With a threshold criterion the third line would be its threshold; here it is already a row.
    std::getline(lines, head1);
    std::getline(lines, head2);
    std::getline(lines, firstRow);
    // Two head lines only, then the rows; each type right-aligned in 18.
    EXPECT_EQ(head2, "radii_filename: protor.radii");
    EXPECT_EQ(firstRow, "A    52  ALA  B    17  GLY               MERIX             Polar       vanDerWaals");
}

TEST(VexOutput, ThresholdsEchoedInShortestForm)
{
    cRunVEX run;
    auto peptide = threeChainFixture();
    // Only the first element spells out std::pair: it fixes the element type, and the bare braces
    // after it convert to that type. The newlines around the searched text keep "4" from matching
    // a line that says 4.5.
    for (const auto& [value, text] : { std::pair { 4.0, "4" }, { 4.5, "4.5" }, { 0.05, "0.05" }, { 1e-5, "1e-05" } }) {
        run.setInteractionCriterion(IC_PRISM, value);
        std::ostringstream table;
        run.writeHotSpotsTable(table, *peptide);
        EXPECT_NE(table.str().find(std::string("\nPRISM_threshold: ") + text + "\n"), std::string::npos) << text;
    }
}

TEST(VexOutput, TextIsEscapedInDocuments)
{
    QTemporaryDir directory;
    // The residues are placed 4 apart, within the 4.5 threshold, so there is a contact to carry
    // both names into the document.
    auto peptide
        = buildPeptide("A&B<1>", { stackedResidue("A", "1", "AL<", 0, 0), stackedResidue("B", "1", "G&Y", 4, 0) });
    peptide->resolveThresholdContacts(4.5);
    cRunVEX run;
    run.setRadiiFilename("radii & more.txt");
    run.setInteractionCriterion(IC_MAXIMUM_DISTANCE, 4.5);
    const std::string path = directory.filePath(QStringLiteral("escaped.xml")).toStdString();
    {
        cXmlWriter writer(path);
        run.writeContactsXml(writer, *peptide);
    }
    const std::string written = readWholeFile(path);
    EXPECT_EQ(parseXmlRoot(written), "peptideResidueContacts");
    EXPECT_NE(written.find("<pdb_id>A&amp;B&lt;1&gt;</pdb_id>"), std::string::npos);
    EXPECT_NE(written.find("<residue_name_1>AL&lt;</residue_name_1>"), std::string::npos);
}
