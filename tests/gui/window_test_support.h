// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests share: a fresh working directory per window (the settings files live
// there), file dialogs answered by script, and reading the log panes back.
#pragma once

#include "zelkon_linux.h"

#include <QColor>
#include <QDir>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class QTextBrowser;

// Answers every dialog the window opens with the next scripted answer (empty: cancelled) and
// records what it was asked.
struct sDialogScript {
    struct sCall {
        QString caption;
        QString start;
        QString filter;
    };
    QList<QStringList> answers;
    QList<sCall> calls;

    QStringList next(const QString& caption, const QString& start, const QString& filter);
};

// A window in its own temporary working directory; the previous directory comes back when the
// fixture ends, after the window (and with it the saving of the settings) is gone. The window's
// QSettings live in a temporary folder of the fixture too, so that every fixture starts afresh
// and the windows it opens one after another share them.
class cWindowFixture {
public:
    cWindowFixture();
    ~cWindowFixture();

    // Creates the window (again) in the fixture's directory.
    zelkon& open();
    // Destroys the window, which writes both settings files.
    void close();

    zelkon& window() { return *windowObject; }
    const Ui_zelkonMainWindow& ui() { return windowObject->form(); }
    QString path(const QString& name) const { return directory.filePath(name); }
    // Writes a file (Latin-1) into the fixture's directory and returns its path.
    QString writeFile(const QString& name, const QByteArray& contents) const;

    // Scripts the next dialog answers: each call is one dialog.
    void answer(const QStringList& paths) { script->answers << paths; }
    void answer(const QString& path) { script->answers << QStringList(path); }
    const QList<sDialogScript::sCall>& dialogCalls() const { return script->calls; }

private:
    QTemporaryDir directory;
    QTemporaryDir preferencesDirectory;
    QString previousDirectory;
    std::shared_ptr<sDialogScript> script = std::make_shared<sDialogScript>();
    std::unique_ptr<zelkon> windowObject;
};

// The pane's text as plain text: paragraphs joined by line feeds.
QString paneText(const QTextBrowser* pane);
// The colour of the text in paragraph `block` of the pane (counting from 0).
QColor paneColour(const QTextBrowser* pane, int block);

// Lines of a file as the settings reader splits them.
QStringList fileLines(const QString& path);

// Small, valid parameter files for the 20 standard amino acids.
QByteArray radiiFileContents();
QByteArray standardAsaFileContents(const QStringList& leaveOut = {});
QByteArray hydrophobicityFileContents(const QStringList& leaveOut = {});
QStringList standardAminoAcids();
