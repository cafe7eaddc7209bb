// SPDX-License-Identifier: GPL-3.0-or-later
#include "../support/golden.h"
#include "result_file.h"
#include "result_plan.h"
#include "xml_writer.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ResultNames, BaseNameStopsAtTheFirstDot)
{
    // The folder part goes before the dots are looked at, so dir.with.dots/2xyz.ent.gz gives 2xyz.
    // A name that starts with its first dot leaves an empty base name.
    const std::pair<const char*, const char*> cases[] = {
        { "/data/1abc.pdb", "1abc" },
        { "model.new.pdb", "model" },
        { "dir.with.dots/2xyz.ent.gz", "2xyz" },
        { "noextension", "noextension" },
        { ".hidden.pdb", "" },
    };
    for (const auto& [path, baseName] : cases)
        EXPECT_EQ(resultBaseName(QString::fromLatin1(path)), QString::fromLatin1(baseName)) << path;
}

TEST(ResultNames, SeparatorIsAddedOnlyWhenMissing)
{
    // A backslash counts as a separator on every platform, and an empty entry becomes "/", the
    // root folder.
    const std::pair<const char*, const char*> cases[] = {
        { "out", "out/" },
        { "out/", "out/" },
        { "C:\\results\\", "C:\\results\\" },
        { "", "/" },
    };
    for (const auto& [entered, used] : cases) {
        QString directory = QString::fromLatin1(entered);
        ensureTrailingSeparator(directory);
        EXPECT_EQ(directory, QString::fromLatin1(used)) << entered;
    }
}

TEST(ResultNames, ResultFileNameJoinsDirectoryBaseStampAndSuffix)
{
    EXPECT_EQ(resultFileName(QStringLiteral("out/"), QStringLiteral("/in/1abc.pdb"), QStringLiteral("202401021304"),
                  QStringLiteral("_bound.xml")),
        QStringLiteral("out/1abc_202401021304_bound.xml"));
    // Only the length can be checked, since the text depends on the clock: 12 characters, as in
    // 202401021304.
    EXPECT_EQ(currentTimeStamp().size(), 12);
}

// Each case writes one small file through one of the two kinds of writer and ends in one way.
struct sResultFileCase {
    const char* name;
    int helper; // 0 XML writer, otherwise the standard stream
    bool missingDirectory;
    // What the fill callback returns; false stands for a run stopped midway.
    bool fillCompletes;
    eResultFileOutcome outcome;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would show the raw bytes of the row.
void PrintTo(const sResultFileCase& row, std::ostream* out) { *out << row.name; }

class ResultFile : public testing::TestWithParam<sResultFileCase> { };

TEST_P(ResultFile, EndsWithTheFileCompleteOrGone)
{
    const sResultFileCase& row = GetParam();
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // The subfolder "missing" is never made, so the file cannot be opened there.
    const QString fileName
        = directory.filePath(row.missingDirectory ? QStringLiteral("missing/result") : QStringLiteral("result"));
    const eResultFileOutcome outcome = writeResultFile(fileName, [&](std::ostream& output) {
        switch (row.helper) {
        case 0: {
            // The braces end the writer's life before the callback returns, so anything its
            // destructor writes is in the stream before the outcome is decided.
            cXmlWriter xml(output);
            xml.writeElement("value", 1, 0);
            break;
        }
        default:
            output << "value\n";
        }
        // The text is already in the stream when this returns false, so the interrupted rows check
        // that a begun file is removed.
        return row.fillCompletes;
    });
    EXPECT_EQ(outcome, row.outcome);
    EXPECT_EQ(QFileInfo::exists(fileName), row.outcome == eResultFileOutcome::written);
    if (row.outcome == eResultFileOutcome::written) {
        EXPECT_NE(readWholeFile(fileName.toStdString()).find("value"), std::string::npos);
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
const sResultFileCase resultFileCases[] = {
    { "xml_written", 0, false, true, eResultFileOutcome::written },
    { "xml_missing_directory", 0, true, true, eResultFileOutcome::notCreated },
    { "xml_interrupted_is_removed", 0, false, false, eResultFileOutcome::interrupted },
    { "std_table_written", 2, false, true, eResultFileOutcome::written },
    { "std_table_missing_directory", 2, true, true, eResultFileOutcome::notCreated },
    { "std_table_interrupted_is_removed", 2, false, false, eResultFileOutcome::interrupted },
};

INSTANTIATE_TEST_SUITE_P(Cases, ResultFile, testing::ValuesIn(resultFileCases),
    [](const testing::TestParamInfo<sResultFileCase>& info) { return std::string(info.param.name); });

// A device that takes no bytes: the writes fail, and the device itself is left alone.
TEST(ResultFiles, FullDiskIsNotCreatedAndTheDeviceStays)
{
    // This Linux device opens normally but fails each write for lack of space, so the error
    // appears only once buffered bytes reach it.
    const QString device = QStringLiteral("/dev/full");
    if (!QFileInfo::exists(device))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(writeResultFile(device,
                  [](std::ostream& output) {
                      cXmlWriter xml(output);
                      // The callback reports success, so the failure has to be noticed from the
                      // stream itself.
                      return true;
                  }),
        eResultFileOutcome::notCreated);
    EXPECT_EQ(writeResultFile(device,
                  [](std::ostream& table) {
                      // More than a usual stream buffer holds, so bytes reach the device during
                      // the fill and not just at the final flush.
                      table << std::string(70000, 'x');
                      return true;
                  }),
        eResultFileOutcome::notCreated);
    // Removing a failed result must not extend to a device node, which a privileged user could
    // really delete.
    EXPECT_TRUE(QFileInfo::exists(device));
}

} // namespace
