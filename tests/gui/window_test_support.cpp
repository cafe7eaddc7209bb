// SPDX-License-Identifier: GPL-3.0-or-later
#include "window_test_support.h"

#include "settings_file.h"

#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

// Runs a real window against a temporary working directory and preferences folder, with its file
// dialogs replaced by functions that take answers from a queue. A test writes files and queues
// answers, calls open(), clicks, then reads panes or output files back. The fixture and the dialog
// functions share the queue and the record of calls, so answers may be added before or after
// open(). The parameter file builders draw on a single residue list.
QStringList sDialogScript::next(const QString& caption, const QString& start, const QString& filter)
{
    calls << sCall { caption, start, filter };
    return answers.isEmpty() ? QStringList() : answers.takeFirst();
}

cWindowFixture::cWindowFixture()
    : previousDirectory(QDir::currentPath())
{
    QDir::setCurrent(directory.path());
    // Applies to the whole process, but only to QSettings objects created afterwards, so it has to
    // precede the first window.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, preferencesDirectory.path());
}

cWindowFixture::~cWindowFixture()
{
    // Reset explicitly because members are destroyed only after this body, when the working
    // directory would already be the previous one and the window would save its settings there.
    windowObject.reset();
    QDir::setCurrent(previousDirectory);
}

zelkon& cWindowFixture::open()
{
    // The old window goes first: assigning the new one directly would construct it before the old
    // one had written the settings it is to start from.
    windowObject.reset();
    QDir::setCurrent(directory.path());
    windowObject = std::make_unique<zelkon>();
    sFileDialogs dialogs;
    // A local copy of the shared pointer lets the lambdas own the script without capturing the
    // fixture.
    auto script = this->script;
    dialogs.openFileNames = [script](QWidget*, const QString& caption, const QString& start, const QString& filter) {
        return script->next(caption, start, filter);
    };
    auto single = [script](QWidget*, const QString& caption, const QString& start, const QString& filter) {
        // One call uses up one whole answer; of several paths only the first is returned.
        const QStringList answer = script->next(caption, start, filter);
        return answer.isEmpty() ? QString() : answer.first();
    };
    dialogs.openFileName = single;
    dialogs.saveFileName = single;
    dialogs.existingDirectory = [script](QWidget*, const QString& caption, const QString& start) {
        const QStringList answer = script->next(caption, start, QString());
        return answer.isEmpty() ? QString() : answer.first();
    };
    windowObject->setFileDialogs(dialogs);
    return *windowObject;
}

void cWindowFixture::close() { windowObject.reset(); }

QString cWindowFixture::writeFile(const QString& name, const QByteArray& contents) const
{
    const QString filePath = path(name);
    QFile file(filePath);
    // A short write counts as a failure too; qFatal ends the program, so callers need not check
    // the path.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
        qFatal("cannot write test file %s", qPrintable(filePath));
    return filePath;
}

QString paneText(const QTextBrowser* pane) { return pane->toPlainText(); }

QColor paneColour(const QTextBrowser* pane, int block)
{
    const QTextBlock textBlock = pane->document()->findBlockByNumber(block);
    if (!textBlock.isValid())
        return {};
    // The first valid fragment decides the colour; an empty paragraph has none and falls back to
    // its block format.
    for (auto fragment = textBlock.begin(); !fragment.atEnd(); ++fragment) {
        if (fragment.fragment().isValid())
            return fragment.fragment().charFormat().foreground().color();
    }
    return textBlock.charFormat().foreground().color();
}

QStringList fileLines(const QString& path)
{
    QStringList lines;
    // The marker line keeps a missing file distinguishable from an empty one in comparisons.
    if (!readLatin1Lines(path, lines))
        return { QStringLiteral("<missing file>") };
    return lines;
}

QStringList standardAminoAcids()
{
    return QStringList { QStringLiteral("ALA"), QStringLiteral("ARG"), QStringLiteral("ASN"), QStringLiteral("ASP"),
        QStringLiteral("CYS"), QStringLiteral("GLN"), QStringLiteral("GLU"), QStringLiteral("GLY"),
        QStringLiteral("HIS"), QStringLiteral("ILE"), QStringLiteral("LEU"), QStringLiteral("LYS"),
        QStringLiteral("MET"), QStringLiteral("PHE"), QStringLiteral("PRO"), QStringLiteral("SER"),
        QStringLiteral("THR"), QStringLiteral("TRP"), QStringLiteral("TYR"), QStringLiteral("VAL") };
}

QByteArray radiiFileContents()
{
    // Backbone and beta carbon of every standard residue, each key left-aligned in eight columns.
    QByteArray contents = "# test radii\n";
    const QStringList atoms { QStringLiteral("N"), QStringLiteral("CA"), QStringLiteral("C"), QStringLiteral("O"),
        QStringLiteral("CB") };
    const QList<double> radii { 1.65, 1.87, 1.76, 1.40, 1.87 };
    for (const QString& residue : standardAminoAcids()) {
        for (qsizetype i = 0; i < atoms.size(); ++i) {
            const QString key = residue + QLatin1Char('_') + atoms.at(i);
            // For ALA and CA the key ALA_CA gets two spaces, giving "ALA_CA  1.87"; 1.40 is
            // written as 1.4.
            contents += key.leftJustified(8, QLatin1Char(' ')).toLatin1() + QByteArray::number(radii.at(i)) + '\n';
        }
    }
    return contents;
}

QByteArray standardAsaFileContents(const QStringList& leaveOut)
{
    QByteArray contents;
    for (const QString& residue : standardAminoAcids()) {
        if (!leaveOut.contains(residue))
            contents += residue.toLatin1() + " 180.0 40.0 140.0 90.0 90.0\n";
    }
    return contents;
}

QByteArray hydrophobicityFileContents(const QStringList& leaveOut)
{
    QByteArray contents;
    for (const QString& residue : standardAminoAcids()) {
        if (!leaveOut.contains(residue))
            contents += residue.toLatin1() + " 1.5\n";
    }
    return contents;
}
