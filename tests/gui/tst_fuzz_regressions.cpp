// SPDX-License-Identifier: GPL-3.0-or-later
// Every settings file the fuzzer found, replayed through the same start, close and restart of
// the window.
#include "../fuzz/gui_fuzz_cases.h"

#include <QDir>
#include <QTest>

class tst_FuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void settingsFilesFoundByTheFuzzer();
};

void tst_FuzzRegressions::settingsFilesFoundByTheFuzzer()
{
    const QDir folder(QStringLiteral(ZELKON_TEST_DATA_DIR "/fuzz/settings"));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const std::string problem
            = fuzzcases::settingsFiles(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        QVERIFY2(problem.empty(), qPrintable(name + QLatin1String(": ") + QString::fromStdString(problem)));
    }
}

QTEST_MAIN(tst_FuzzRegressions)
#include "tst_fuzz_regressions.moc"
