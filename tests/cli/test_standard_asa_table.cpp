// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped standard ASA table is what the batch tool computes on the bundled Ala-X-Ala
// tripeptides, so a change to the surface computation or the radii cannot leave it stale.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

TEST(StandardAsaTable, ShippedTableIsWhatTheBatchToolComputesOnTheTripeptides)
{
    const QString script = QStringLiteral(ZELKON_SOURCE_DIR "/scripts/make_standard_asa.py");
    const QString batchTool = QStringLiteral(ZELKON_BINARY_DIR "/cli/zelkon-batch");
    QProcess regeneration;
    regeneration.start(
        QStringLiteral("python3"), { script, QStringLiteral("--batch"), batchTool, QStringLiteral("--check") });
    ASSERT_TRUE(regeneration.waitForStarted()) << "python3 is needed to run " << script.toStdString();
    ASSERT_TRUE(regeneration.waitForFinished(120000));
    EXPECT_EQ(regeneration.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(regeneration.exitCode(), 0)
        << regeneration.readAllStandardOutput().toStdString() << regeneration.readAllStandardError().toStdString();
}
