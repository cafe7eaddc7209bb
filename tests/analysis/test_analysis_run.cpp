// SPDX-License-Identifier: GPL-3.0-or-later
// The per-file loop of the runs: the files of one stage reach the disk while the next stage is
// written, yet every line keeps the order of a run that finished each stage in turn, and the
// computation-done handler marks the moment only the disk is waited for.
#include "analysis_run.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const QString timeStamp = QStringLiteral("202612181030");
const QString fixturePath = QStringLiteral(ZELKON_TEST_DATA_DIR "/structure_fixture.pdb");

// Two stages without computations. The first writes a large file, which takes a while to reach
// the disk, then one whose name is taken by a folder; the second stage's writing sends a line of
// its own, which must follow the first stage's red line.
class cTwoStageRun : public cAnalysisRun {
public:
    cTwoStageRun()
        : cAnalysisRun(nullptr, QStringLiteral("Analysing "), QStringLiteral("Finished "))
    {
    }
    ~cTwoStageRun() override { stopAndWait(); }
    void setFiles(const QStringList& files) { filesForAnalysis = files; }

protected:
    const tRadiiTable& radiiTable() const override { return radii; }
    std::vector<sAnalysisStage> plan(cPdbPeptide&, const sInputSource&, const QString& resultStem) override
    {
        constexpr std::size_t largeFileBytes = 16 << 20;
        sAnalysisStage first;
        first.resultFiles.push_back({ resultStem + QStringLiteral("_large.txt"),
            [](std::ostream& output) { output << std::string(largeFileBytes, 'x'); } });
        first.resultFiles.push_back(
            { resultStem + QStringLiteral("_folder.txt"), [](std::ostream& output) { output << "never created"; } });
        sAnalysisStage second;
        second.resultFiles.push_back({ resultStem + QStringLiteral("_second.txt"), [this](std::ostream& output) {
                                          sendStatus(Qt::red, QStringLiteral("second stage written"));
                                          output << "second";
                                      } });
        std::vector<sAnalysisStage> stages;
        stages.push_back(std::move(first));
        stages.push_back(std::move(second));
        return stages;
    }

private:
    tRadiiTable radii;
};

struct sRunRecord {
    std::vector<QString> lines; // the black and red ones; the missing radii are not the point here
    int computationDoneCalls = 0;
};

sRunRecord runCollecting(cTwoStageRun& run, const QString& input, QString outputDirectory)
{
    sRunRecord record;
    run.setFiles({ input });
    run.setOutputDirectoryName(outputDirectory);
    run.setTimeStamp(timeStamp);
    run.setAppendSystemReasons(true);
    run.setComputationDoneHandler([&record] { ++record.computationDoneCalls; });
    QObject::connect(&run, &cAnalysisRun::sendStatusMessage, [&record](cStatusMessage& message) {
        if (message.colour != Qt::yellow)
            record.lines.push_back(message.text);
    });
    run.run();
    return record;
}

TEST(AnalysisRun, LinesOfALaterStageFollowTheRedLinesOfTheStageBefore)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    const QString stem = directory.filePath(QStringLiteral("structure_fixture_")) + timeStamp;
    ASSERT_TRUE(QDir().mkdir(stem + QStringLiteral("_folder.txt")));
    // Several times over: the first stage's files may or may not have reached the disk when the
    // second stage is written, and the lines must come in the same order either way.
    for (int repeat = 0; repeat < 3; ++repeat) {
        cTwoStageRun run;
        const sRunRecord record = runCollecting(run, fixturePath, directory.path());
        const std::vector<QString> expected { QStringLiteral("Analysing ") + fixturePath + QStringLiteral("..."),
            QStringLiteral("Could not create result file ") + stem + QStringLiteral("_folder.txt: Is a directory"),
            QStringLiteral("second stage written") };
        EXPECT_EQ(record.lines, expected);
        EXPECT_EQ(record.computationDoneCalls, 1);
        EXPECT_EQ(run.failedFileCount(), 1);
        EXPECT_TRUE(QFileInfo(stem + QStringLiteral("_second.txt")).isFile());
    }
}

TEST(AnalysisRun, InputNotReadNeverReportsItsComputationDone)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    cTwoStageRun run;
    const sRunRecord record = runCollecting(run, directory.filePath(QStringLiteral("absent.pdb")), directory.path());
    EXPECT_EQ(record.computationDoneCalls, 0);
    EXPECT_EQ(run.failedFileCount(), 1);
}

} // namespace
