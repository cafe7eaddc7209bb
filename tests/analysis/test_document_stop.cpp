// SPDX-License-Identifier: GPL-3.0-or-later
// A stop request ends the writing of every kind of result document within a few dozen kilobytes
// of output, whether the document is formatted on one thread or in parts on several.
#include "../core/structure_fixtures.h"
#include "csv_writer.h"
#include "stop_polling_output.h"
#include "structure_documents.h"
#include "structure_file_writer.h"
#include "xml_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>

namespace {

// A structure large enough for documents of a few hundred kilobytes: eight copies of 1tii.
const cPdbPeptide& largeStructure()
{
    static const cPdbPeptide structure = [] {
        std::string text;
        std::ifstream input(fixtures::entryPath("1tii.pdb"));
        std::ostringstream whole;
        whole << input.rdbuf();
        for (int copy = 0; copy < 8; ++copy) {
            std::istringstream lines(whole.str());
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("ATOM  ", 0) != 0)
                    continue;
                line[21] = static_cast<char>('A' + copy); // a chain of its own per copy
                text += line + '\n';
            }
        }
        std::istringstream source(text);
        cPdbPeptide read;
        std::set<std::string> missing;
        EXPECT_EQ(read.loadFromStream(source, fixtures::bundledRadii(), missing), 0u);
        return read;
    }();
    return structure;
}

using tDocumentWriter = std::function<void(std::ostream&, unsigned threads)>;

TEST(DocumentStop, EveryDocumentEndsSoonAfterTheRequest)
{
    const cPdbPeptide& structure = largeStructure();
    ASSERT_GT(structure.atoms.size(), 20000u);
    sStructureSettings settings;
    settings.calcAsa = settings.writeAsa = settings.calcDpx = settings.calcCx = true;
    const struct {
        const char* name;
        tDocumentWriter write;
    } documents[] = {
        { "XML",
            [&](std::ostream& output, unsigned threads) {
                cXmlWriter writer(output);
                writeStructureXml(writer, structure, settings, "bound", threads);
            } },
        { "table",
            [&](std::ostream& output, unsigned threads) {
                writeStructureTable(structure, settings, "bound", threads, [&](std::string_view text) {
                    output.write(text.data(), static_cast<std::streamsize>(text.size()));
                });
            } },
        { "CSV",
            [&](std::ostream& output, unsigned threads) {
                writeStructureCsv(output, structure, "in.pdb", "bound", { true, false, true, true, false }, threads);
            } },
        { "structure file",
            [&](std::ostream& output, unsigned) {
                std::string error;
                EXPECT_TRUE(writeStructureWithValues(output, structure, eStructureFileFormat::mmcif, {}, error));
            } },
    };
    for (const auto& document : documents) {
        for (unsigned threads : { 1u, 4u }) {
            SCOPED_TRACE(std::string(document.name) + ", " + std::to_string(threads) + " threads");
            // Unstopped, the output passes every byte on.
            std::ostringstream plain;
            document.write(plain, threads);
            std::ostringstream whole;
            cStopPollingOutput unstopped(whole, [] { return false; });
            document.write(unstopped.stream(), threads);
            unstopped.finish();
            ASSERT_EQ(whole.str(), plain.str());
            ASSERT_GT(plain.str().size(), std::size_t(200) << 10);

            // Stopped once 32 KiB have passed: the writer returns by sDocumentStopped, and no
            // more than the output's buffer follows the request.
            std::ostringstream cut;
            std::atomic<bool> stop { false };
            cStopPollingOutput stopped(cut, [&] {
                if (cut.tellp() > 32 << 10)
                    stop = true;
                return stop.load();
            });
            EXPECT_THROW(
                {
                    document.write(stopped.stream(), threads);
                    stopped.finish();
                },
                sDocumentStopped);
            EXPECT_LT(cut.str().size(), std::size_t(160) << 10);
            EXPECT_EQ(cut.str(), plain.str().substr(0, cut.str().size()));
        }
    }
}

} // namespace
