// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV tables read back by a strict RFC 4180 reader and compared with the XML documents of
// the same structure.
#include "../support/csv_reader.h"
#include "../support/golden.h"
#include "../support/peptide_fixture.h"
#include "crunqor_linux.h"
#include "csv_writer.h"
#include "run_vex_linux.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <utility>

namespace {

// Ends in a slash because readTable() appends the bare file name to it.
const std::string dataDir = std::string(ZELKON_SOURCE_DIR) + "/data/";
const std::string fixturePath = std::string(ZELKON_TEST_DATA_DIR) + "/structure_fixture.pdb";

// The caller has to name Table, since it occurs only in the return type; Reader is deduced. A
// fatal ASSERT cannot be used in a function that returns a value, so a failed read is recorded and
// the table is returned as the reader left it.
template <typename Table, typename Reader> Table readTable(const std::string& name, Reader reader)
{
    std::ifstream input(dataDir + name);
    Table table;
    EXPECT_EQ(reader(input, table), 0) << name;
    return table;
}

using tRow = std::map<std::string, std::string>;

// One map per residue element of a structure document: the chain's serial_id as "chain", the
// residue's name and serial_id, and every value under the CSV column it belongs to
// ("relative_asa" + "/non_polar" is relative_asa_non_polar, "depth_index" + "/maximum" is
// dpx_maximum).
std::vector<tRow> residuesOfDocument(const std::string& content)
{
    const std::map<std::string, std::string> prefixes = { { "asa", "asa_" }, { "relative_asa", "relative_asa_" },
        { "depth_index", "dpx_" }, { "protrusion_index", "cx_" } };
    std::vector<tRow> residues;
    // Names of the elements now open, outermost first, so a text's meaning can be decided from its
    // last two or three ancestors.
    std::vector<std::string> open;
    std::string chain;
    QXmlStreamReader reader(QByteArray::fromStdString(content));
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            open.push_back(reader.name().toString().toStdString());
            // The residue takes a copy of the chain id seen last, so a chain's own serial_id has
            // to precede its residues in the document.
            if (open.back() == "residue")
                residues.push_back({ { "chain", chain } });
            continue;
        }
        if (reader.isEndElement()) {
            open.pop_back();
            continue;
        }
        // Indentation between tags arrives as whitespace characters and is skipped. The size check
        // keeps open[open.size() - 2] below within range.
        if (!reader.isCharacters() || reader.isWhitespace() || open.size() < 2)
            continue;
        const std::string text = reader.text().toString().toStdString();
        const std::string& leaf = open.back();
        const std::string& parent = open[open.size() - 2];
        // The branches run from special to general: a residue's name and serial_id are renamed
        // first, then any other direct child, such as hydrophobicity, is filed under its own name.
        // The last branch handles values one level deeper: residue/depth_index/maximum becomes
        // "dpx_" + "maximum". A parent without a prefix is ignored. residues.back() exists in all
        // of these, because an open residue element has already added its entry.
        if (parent == "chain" && leaf == "serial_id")
            chain = text;
        else if (parent == "residue" && leaf == "name")
            residues.back()["residue_name"] = text;
        else if (parent == "residue" && leaf == "serial_id")
            residues.back()["residue_id"] = text;
        else if (parent == "residue")
            residues.back()[leaf] = text;
        else if (open.size() >= 3 && open[open.size() - 3] == "residue" && prefixes.contains(parent))
            residues.back()[prefixes.at(parent) + leaf] = text;
    }
    // atEnd() is also true after a parse error, so a truncated or malformed document leaves the
    // loop normally and shows up only here.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return residues;
}

// Keys each record's cells by the names in the first record, so the tests do not depend on column
// positions. Two columns of the same name would collapse into one entry and make the row smaller
// than the header.
std::vector<tRow> rowsOfCsv(const std::string& content)
{
    const tCsvRecords records = readCsv(content);
    std::vector<tRow> rows;
    // Starts after the header; with no records at all the condition fails at once and the result
    // is empty.
    for (std::size_t r = 1; r < records.size(); ++r) {
        tRow row;
        for (std::size_t c = 0; c < records[0].size(); ++c)
            row[records[0][c]] = records[r][c];
        rows.push_back(row);
    }
    return rows;
}

// The fixture (two peptide chains with OXT and glycine, a lone UNK residue, a nucleotide) with
// every attribute, as the structure run computes it in the bound mode.
struct sComputedFixture {
    cRunQOR run;
    cPdbPeptide peptide;
    // A member, unlike the other two tables, because csv() passes its address on and a test looks
    // residue names up in it.
    tHydrophobicityTable scale;

    sComputedFixture()
    {
        tRadiiTable radii = readTable<tRadiiTable>("protor.radii", getVdWrRadii);
        tStandardAsaTable standardAsa = readTable<tStandardAsaTable>("standard.asa", getStandardAsa);
        scale = readTable<tHydrophobicityTable>("kyte_doolittle.hpb", getHydrophobicity);
        std::ifstream input(fixturePath);
        std::set<std::string> missing;
        // Fatal assertions are not usable in a constructor either, so the remaining steps run even
        // if loading reports a problem.
        EXPECT_EQ(peptide.loadFromStream(input, radii, missing), 0u);
        peptide.setAccessibleSurfaceArea({ 1.4, 0.25 });
        peptide.setRelativeAccessibleSurfaceArea(standardAsa);
        peptide.setDepthIndex();
        peptide.setProtrusionIndex(10.0, 20.1);
        peptide.setHydrophobicity(scale);
        // The settings repeat the numbers and tables the peptide was computed with above; change
        // both together, or the run would describe a different computation.
        run.setASAAttributes(true, 1.4, 0.25, true);
        run.setRASAAttributes(true, standardAsa);
        run.setDPXAttributes(true);
        run.setCXAttributes(true, 10.0, 20.1);
        run.setHydrophobicityAttributes(true, scale);
    }

    std::string document(const QTemporaryDir& directory)
    {
        const std::string path = directory.filePath(QStringLiteral("fixture.xml")).toStdString();
        {
            // The inner scope destroys the writer before the file is read back, so whatever it
            // still writes on destruction is included.
            cXmlWriter writer(path);
            run.writePeptideAttributeXml(writer, peptide, "bound");
        }
        return readWholeFile(path);
    }

    std::string csv()
    {
        sStructureCsvColumns columns { true, true, true, true, true };
        std::ostringstream output;
        writeStructureCsv(output, peptide, "in/structure_fixture.pdb", "bound", columns);
        return output.str();
    }
};

} // namespace

// Every value of the XML document is in the CSV at the same residue, with at least the XML's
// six significant digits; the XML's -1 (not computed), nan and the 0 of a residue the
// hydrophobicity scale lacks are empty cells, its inf is inf.
TEST(StructureCsv, HoldsTheValuesOfTheXmlDocument)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    sComputedFixture fixture;
    // An atom with nothing in its sphere: infinite maximum and average, undefined deviation.
    cChainResidue& alanine = fixture.peptide.residues[0];
    alanine.protrusionIndexMax = std::numeric_limits<double>::infinity();
    alanine.protrusionIndexAverage = std::numeric_limits<double>::infinity();
    alanine.protrusionIndexAverageDeviation = std::numeric_limits<double>::quiet_NaN();
    const std::vector<tRow> expected = residuesOfDocument(fixture.document(directory));
    const std::string csv = fixture.csv();
    const std::vector<tRow> rows = rowsOfCsv(csv);
    ASSERT_EQ(rows.size(), expected.size());
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].at("cx_maximum"), "inf");
    EXPECT_EQ(rows[0].at("cx_average_deviation"), "");

    EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
        "source_file,pdb_id,analysis_type,chain,residue_id,residue_name,asa_total,asa_backbone,asa_side_chain,"
        "asa_polar,asa_non_polar,relative_asa_total,relative_asa_backbone,relative_asa_side_chain,relative_asa_polar,"
        "relative_asa_non_polar,dpx_average,dpx_average_deviation,dpx_average_side_chain,"
        "dpx_average_side_chain_deviation,dpx_maximum,dpx_minimum,cx_average,cx_average_deviation,"
        "cx_average_side_chain,cx_average_side_chain_deviation,cx_maximum,cx_minimum,hydrophobicity");
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const tRow& row = rows[r];
        SCOPED_TRACE("residue " + row.at("chain") + " " + row.at("residue_id"));
        EXPECT_EQ(row.at("source_file"), "in/structure_fixture.pdb");
        EXPECT_EQ(row.at("pdb_id"), "9ZZZ");
        EXPECT_EQ(row.at("analysis_type"), "bound");
        // Every column but the five identity columns has its XML element.
        EXPECT_EQ(row.size(), expected[r].size() + 3);
        for (const auto& [column, xmlText] : expected[r]) {
            SCOPED_TRACE(column);
            const std::string& cell = row.at(column);
            if (column == "chain" || column == "residue_id" || column == "residue_name") {
                EXPECT_EQ(cell, xmlText);
                continue;
            }
            const double xmlValue = std::strtod(xmlText.c_str(), nullptr);
            if (xmlValue == -1 || std::isnan(xmlValue)) {
                EXPECT_EQ(cell, "");
                continue;
            }
            ASSERT_FALSE(cell.empty());
            char* end = nullptr;
            const double csvValue = std::strtod(cell.c_str(), &end);
            EXPECT_EQ(*end, '\0') << cell;
            if (std::isinf(xmlValue))
                EXPECT_EQ(cell, xmlValue > 0 ? "inf" : "-inf");
            else
                EXPECT_NEAR(csvValue, xmlValue, 5e-6 * std::fabs(xmlValue)) << cell;
        }
    }
}

// The lone UNK residue is of no known kind: it has the values of its atoms (areas, indices) but
// no relative area and no hydrophobicity, whose cells stay empty (the XML has -1).
TEST(StructureCsv, UntypedResidueHasOnlyItsAtomValues)
{
    sComputedFixture fixture;
    const std::vector<tRow> rows = rowsOfCsv(fixture.csv());
    int untyped = 0;
    for (const tRow& row : rows) {
        if (row.at("residue_name") != "UNK")
            continue;
        ++untyped;
        EXPECT_EQ(row.at("residue_id"), "101");
        for (const char* column : { "relative_asa_total", "relative_asa_polar", "hydrophobicity" })
            EXPECT_EQ(row.at(column), "") << column;
        for (const char* column : { "asa_total", "asa_non_polar", "dpx_average", "cx_maximum" })
            EXPECT_NE(row.at(column), "") << column;
    }
    EXPECT_EQ(untyped, 1);
}

// Numbers are the decimal of fifteen significant digits: a sum of four-decimal areas prints as
// that decimal, and every number reads back within a unit of its fifteenth digit.
TEST(CsvRow, NumbersAreTheRoundedDecimal)
{
    struct sCase {
        double value;
        const char* text;
    };
    const sCase cases[] = {
        { 0.25, "0.25" },
        { -1.5, "-1.5" },
        { 4, "4" },
        { 0.1 + 0.2, "0.3" },
        { 19.9447 + 36.0356, "55.9803" },
        { 2.5e6, "2500000" },
        { 1e-7, "1e-07" },
        { 123.456789012345, "123.456789012345" },
        { 28.144947209653086, "28.1449472096531" },
        { std::numeric_limits<double>::infinity(), "inf" },
        { -std::numeric_limits<double>::infinity(), "-inf" },
        { std::numeric_limits<double>::quiet_NaN(), "" },
    };
    for (const sCase& row : cases) {
        cCsvRow csv;
        csv.addNumber(row.value);
        EXPECT_EQ(csv.text(), row.text);
        if (std::isfinite(row.value)) {
            EXPECT_NEAR(std::strtod(csv.text().c_str(), nullptr), row.value, 1e-14 * std::fabs(row.value)) << row.text;
        }
    }
}

// Names come from the input's columns and may hold anything: they must come back from a CSV
// reader as the same characters, in UTF-8.
TEST(CsvRow, TextFieldsSurviveAnRfc4180Reader)
{
    struct sCase {
        const char* name;
        std::string written;
        std::string read;
    };
    // A byte that is not valid UTF-8 is read as Latin-1 and becomes two bytes; a zero byte becomes
    // the replacement character U+FFFD. The explicit length 3 keeps the zero byte inside the
    // string, and the split literal stops the "b" from being taken as another hex digit of the
    // escape.
    const sCase cases[] = {
        { "plain", "ALA", "ALA" },
        { "empty", "", "" },
        { "comma", "A,B", "A,B" },
        { "quote", "5\"", "5\"" },
        { "line break", "a\r\nb\nc", "a\r\nb\nc" },
        { "Latin-1 byte", "caf\xE9", "caf\xC3\xA9" },
        { "control byte", std::string("a\0b", 3),
            "a\xEF\xBF\xBD"
            "b" },
        { "blanks and tab", " x\ty ", " x\ty " },
    };
    for (const sCase& row : cases) {
        SCOPED_TRACE(row.name);
        cCsvRow csv;
        std::ostringstream output;
        // The field under test sits between two neighbours, so a comma or quote that is not
        // escaped would shift them, and a dropped trailing empty field would leave two fields
        // instead of three.
        csv.addText("first");
        csv.addText(row.written);
        csv.addEmpty();
        csv.finish(output);
        const tCsvRecords records = readCsv(output.str());
        // A line break inside a quoted field must not start a second record.
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0], (std::vector<std::string> { "first", row.read, "" }));
    }
    // Unlike addText(), addUtf8() must leave bytes that are already UTF-8 unchanged; the quotes
    // appear because of the comma.
    cCsvRow path;
    path.addUtf8("d\xC3\xA9j\xC3\xA0/1,2.pdb");
    EXPECT_EQ(path.text(), "\"d\xC3\xA9j\xC3\xA0/1,2.pdb\"");
}

// The three interaction tables hold the rows of the XML documents, in their order.
TEST(InteractionCsv, HoldsTheRowsOfTheXmlDocuments)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    std::istringstream table("title\n"
                             "ALA   1  CA   GLY   1  CA    4.50  2\n"
                             "LEU   0  ALL  TRP   0  ALL   5.00  1\n");
    tContactMap contactMap;
    createStringContactMap(table, contactMap);
    auto peptide = threeChainFixture();
    peptide->resolveOskelNYMContacts(1.125, 6.0, contactMap);
    // With no contacts, the comparison below would reduce to the header row and prove nothing.
    ASSERT_FALSE(peptide->residueContacts.empty());
    cRunVEX run;
    run.setRadiiFilename("protor.radii");
    // The XML gets its criterion from the run, while two of the CSV writers receive it as an
    // argument below; the two must agree.
    run.setInteractionCriterion(IC_MERIX, 0);

    // Leaf texts of each element named `record`, in document order.
    auto recordsOf = [&](void (cRunVEX::*write)(cXmlWriter&, cPdbPeptide&), const char* record) {
        const std::string path = directory.filePath(QStringLiteral("doc.xml")).toStdString();
        {
            cXmlWriter writer(path);
            (run.*write)(writer, *peptide);
        }
        QXmlStreamReader reader(QByteArray::fromStdString(readWholeFile(path)));
        std::vector<std::vector<std::string>> records;
        // Collects the contact_type texts of the current contact, joined by ";": types a and b
        // give "a;b".
        std::string types;
        while (!reader.atEnd()) {
            reader.readNext();
            // The record's own start tag has to be tested first, or the last branch would read the
            // whole record as one text. Types are added at a contact's end tag, so they are its
            // last field, empty if it has none; std::exchange clears them for the next contact.
            // contact_types is left out because readElementText() reports an error on child
            // elements; skipping it lets the loop reach them. Elements before the first record are
            // passed over.
            if (reader.isStartElement() && reader.name() == QLatin1String(record))
                records.emplace_back();
            else if (reader.isEndElement() && reader.name() == QLatin1String(record)
                && std::string(record) == "contact")
                records.back().push_back(std::exchange(types, std::string()));
            else if (reader.isStartElement() && !records.empty() && reader.name() == QLatin1String("contact_type"))
                types += (types.empty() ? "" : ";") + reader.readElementText().toStdString();
            else if (reader.isStartElement() && !records.empty() && reader.name() != QLatin1String("contact_types"))
                records.back().push_back(reader.readElementText().toStdString());
        }
        EXPECT_FALSE(reader.hasError());
        return records;
    };
    // The writers take different arguments, so each call wraps its own in a lambda that needs only
    // the stream.
    auto csvOf = [&](auto write) {
        std::ostringstream output;
        write(output);
        return readCsv(output.str());
    };

    // XML: criterion, chain 1, id 1, name 1, chain 2, id 2, name 2, types; CSV: the criterion
    // after the residues.
    const auto contactDocument = recordsOf(&cRunVEX::writeContactsXml, "contact");
    const tCsvRecords contacts = csvOf([&](std::ostream& output) { writeContactsCsv(output, *peptide); });
    // The extra record is the header; the fatal check also keeps contacts[i + 1] within range.
    ASSERT_EQ(contacts.size(), contactDocument.size() + 1);
    EXPECT_EQ(contacts[0],
        (std::vector<std::string> { "chain_1", "residue_id_1", "residue_name_1", "chain_2", "residue_id_2",
            "residue_name_2", "criterion", "contact_types" }));
    for (std::size_t i = 0; i < contactDocument.size(); ++i) {
        const auto& xml = contactDocument[i];
        EXPECT_EQ(contacts[i + 1],
            (std::vector<std::string> { xml[1], xml[2], xml[3], xml[4], xml[5], xml[6], xml[0], xml[7] }));
    }

    // XML: criterion, chain, id, name[, status]; CSV: source file and pdb id first.
    const auto bindingDocument = recordsOf(&cRunVEX::writeHotSpotsXml, "binding_residue");
    const tCsvRecords binding
        = csvOf([&](std::ostream& output) { writeBindingResiduesCsv(output, *peptide, "in/1fix.pdb", IC_MERIX); });
    ASSERT_EQ(binding.size(), bindingDocument.size() + 1);
    // Guards against an empty pass, as residues in contact do not by themselves show that binding
    // residues were reported.
    ASSERT_GT(bindingDocument.size(), 0u);
    EXPECT_EQ(binding[0],
        (std::vector<std::string> { "source_file", "pdb_id", "chain", "residue_id", "residue_name", "criterion" }));
    for (std::size_t i = 0; i < bindingDocument.size(); ++i) {
        const auto& xml = bindingDocument[i];
        EXPECT_EQ(binding[i + 1], (std::vector<std::string> { "in/1fix.pdb", "1FIX", xml[1], xml[2], xml[3], xml[0] }));
    }

    const auto statusDocument = recordsOf(&cRunVEX::writeResidueBindingStatusXml, "residue");
    const tCsvRecords status
        = csvOf([&](std::ostream& output) { writeBindingStatusCsv(output, *peptide, "in/1fix.pdb", IC_MERIX); });
    ASSERT_EQ(status.size(), statusDocument.size() + 1);
    EXPECT_EQ(status[0],
        (std::vector<std::string> {
            "source_file", "pdb_id", "chain", "residue_id", "residue_name", "binding_status", "criterion" }));
    // The status is the fifth text of the XML record, and the criterion moves from first place to
    // last.
    for (std::size_t i = 0; i < statusDocument.size(); ++i) {
        const auto& xml = statusDocument[i];
        EXPECT_EQ(status[i + 1],
            (std::vector<std::string> { "in/1fix.pdb", "1FIX", xml[1], xml[2], xml[3], xml[4], xml[0] }));
    }
}
