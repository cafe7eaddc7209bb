// SPDX-License-Identifier: GPL-3.0-or-later
// The structure tab's Run and Stop pressed a hundred times in a row on a large input, then one
// run left to finish: every Stop must end the worker promptly, no run may hang, and the last
// run must write every result file, byte for byte what an uninterrupted run writes. Under the
// sanitizer build the leak check at exit covers whatever the stopped runs held.
#include "window_test_support.h"

#include "addition.h"
#include "crunqor_linux.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QXmlStreamReader>

#include <algorithm>
#include <sstream>

class tst_WindowStress : public QObject {
    Q_OBJECT

private slots:
    void hundredRunStopCyclesThenFullRun();
};

namespace {

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool isWellFormedXml(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

// Processes events in steps of a millisecond until the condition holds; false after timeoutMs.
template <typename Condition> bool waitUntil(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(1);
    }
    return true;
}

const QString radiiPath = QStringLiteral(ZELKON_SOURCE_DIR "/data/protor.radii");

// What the window's run must have written: the same analysis by a run of its own, uninterrupted,
// with the window's time stamp.
void writeReference(const QStringList& inputs, const QString& folder, const QString& stamp)
{
    std::istringstream radiiText(fileContents(radiiPath).toStdString());
    tRadiiTable radii;
    QCOMPARE(getVdWrRadii(radiiText, radii), 0);
    tStandardAsaTable noStandardAsa;
    tHydrophobicityTable noHydrophobicities;
    QStringList files = inputs;
    QString outputDirectory = folder;
    cRunQOR run;
    run.setRadii(radii);
    run.setFilesfForAnalysis(files);
    run.setOutputDirectoryName(outputDirectory);
    run.setOutputTypes(true, true);
    run.setAnalysisTypes(true, true);
    run.setASAAttributes(true, 1.4, 0.25, true);
    run.setRadiiFilename(radiiPath.toStdString());
    run.setRASAAttributes(false, noStandardAsa);
    run.setDPXAttributes(true);
    run.setCXAttributes(true, 10, 20.1);
    run.setHydrophobicityAttributes(false, noHydrophobicities);
    run.setTimeStamp(stamp);
    run.run();
}

} // namespace

void tst_WindowStress::hundredRunStopCyclesThenFullRun()
{
    cWindowFixture fixture;
    // The two largest test entries, twice each under names of their own.
    const QString data = QStringLiteral(ZELKON_TEST_DATA_DIR);
    QStringList inputs;
    const QStringList sources { QStringLiteral("1tii.pdb"), QStringLiteral("1a0q.pdb"), QStringLiteral("1tii.pdb"),
        QStringLiteral("1a0q.pdb") };
    for (int i = 0; i < sources.size(); ++i)
        inputs << fixture.writeFile(
            QStringLiteral("large%1.pdb").arg(i), fileContents(data + QLatin1Char('/') + sources[i]));
    QDir out(fixture.path(QStringLiteral("out")));
    QVERIFY(out.mkpath(QStringLiteral(".")));

    // ASA, depth and protrusion indices in both modes, both formats, from the settings file.
    QStringList settings { QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
        QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0.25"),
        QStringLiteral("1.4"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("20.1"), QString(), QString(),
        radiiPath, QStringLiteral("1"), QStringLiteral("1"), out.path(), QString(), QString(), QString(), QString() };
    settings += inputs;
    fixture.writeFile(
        QStringLiteral("qor_program_settings.set"), (settings.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());

    zelkon& window = fixture.open();
    const Ui_zelkonMainWindow& form = window.form();
    QCOMPARE(window.qorInputFiles(), inputs);
    cRunQOR* run = window.structureRun();

    qint64 slowestStopMs = 0;
    QElapsedTimer cycles;
    cycles.start();
    for (int cycle = 0; cycle < 100; ++cycle) {
        form.pushButtonQORRUN->click();
        // Stop becomes available once the window has seen the worker start, as for a user.
        QVERIFY2(waitUntil([&] { return form.pushButtonQORStop->isEnabled(); }, 5000),
            qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        // The worker is caught at a different stage each time: reading, areas, indices, writing.
        QTest::qWait(cycle % 7 * 4);
        QElapsedTimer stop;
        stop.start();
        form.pushButtonQORStop->click();
        slowestStopMs = std::max(slowestStopMs, stop.elapsed());
        QVERIFY2(!run->isRunning(), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        QCoreApplication::processEvents();
    }
    qInfo("100 Run/Stop cycles in %lld ms, slowest Stop %lld ms", static_cast<long long>(cycles.elapsed()),
        static_cast<long long>(slowestStopMs));
    QVERIFY2(slowestStopMs < 5000, qPrintable(QStringLiteral("a Stop took %1 ms").arg(slowestStopMs)));

    // Only the last run's files are judged.
    for (const QString& name : out.entryList(QDir::Files))
        out.remove(name);
    QTRY_VERIFY(form.pushButtonQORRUN->isEnabled());
    form.textBrowserQORDisplay->clear();

    QElapsedTimer fullRun;
    fullRun.start();
    form.pushButtonQORRUN->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        paneText(form.textBrowserQORDisplay).contains(QStringLiteral("Analysis finished")), 600000);
    qInfo("full run over %lld files in %lld ms", static_cast<long long>(inputs.size()),
        static_cast<long long>(fullRun.elapsed()));
    QVERIFY(!run->isRunning());
    QVERIFY(!paneText(form.textBrowserQORDisplay).contains(QStringLiteral("stopped")));

    const QStringList written = out.entryList(QDir::Files);
    QCOMPARE(written.size(), inputs.size() * 4);
    QDir reference(fixture.path(QStringLiteral("reference")));
    QVERIFY(reference.mkpath(QStringLiteral(".")));
    writeReference(inputs, reference.path(), written.first().section(QLatin1Char('_'), 1, 1));
    QCOMPARE(reference.entryList(QDir::Files), written);
    for (const QString& name : written) {
        QVERIFY2(fileContents(out.filePath(name)) == fileContents(reference.filePath(name)), qPrintable(name));
        if (name.endsWith(QLatin1String(".xml")))
            QVERIFY2(isWellFormedXml(out.filePath(name)), qPrintable(name));
    }
}

QTEST_MAIN(tst_WindowStress)
#include "tst_window_stress.moc"
