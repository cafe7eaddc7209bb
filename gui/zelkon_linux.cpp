// SPDX-License-Identifier: GPL-3.0-or-later
// The window itself: construction and shut-down, menus, the two message queues and their log
// panes, the Delete key on the input lists, the progress shown in the status bar.
#include "zelkon_linux.h"

#include "crunqor_linux.h"
#include "log_pane.h"
#include "run_settings.h"
#include "run_vex_linux.h"
#include "zelkon_version.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMutexLocker>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextBrowser>

namespace {

// Runs the main window around two workers, QOR and VEX, which are handled alike. A worker's
// message is put into a locked queue in the thread that emits it, and a signal then has the
// window's thread drain the queue into the log pane. Progress arrives by signals and goes to a bar
// and a label in the status bar. The constructor loads the settings before it makes the workers;
// the destructor stops both runs, saves the settings and then deletes the workers.
void showMessages(QTextBrowser* pane, const std::vector<cStatusMessage>& messages)
{
    for (const cStatusMessage& message : messages) {
        pane->setTextColor(message.colour);
        appendParagraph(pane, message.text);
    }
}

void preparePane(QTextBrowser* pane)
{
    pane->setBackgroundRole(QPalette::Base);
    QPalette palette = pane->palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(Qt::lightGray, Qt::SolidPattern));
    pane->setPalette(palette);
}

// Index walk: a removed row's successor moves into its place, so the index stays.
void removeSelectedRows(QListWidget* list, QStringList& files)
{
    // With rows A, B, C and the last two selected, row 1 is removed twice: C moves to index 1 when
    // B goes. Advancing after a removal would skip C.
    int row = 0;
    while (row < list->count()) {
        if (list->item(row)->isSelected()) {
            // takeItem gives up the list's ownership, so the item has to be deleted here. The same
            // index is then removed from files, which runs parallel to the list; the size test
            // covers a list with more rows than there are paths.
            delete list->takeItem(row);
            if (row < files.size())
                files.removeAt(row);
        } else {
            ++row;
        }
    }
}

void showProgress(QProgressBar* bar, QLabel* label, int filesDone, int filesTotal, const QString& currentPath)
{
    // A range of 0 to 0 would turn the bar into a busy indicator, so the maximum is at least 1.
    // The range is set before the value because QProgressBar ignores a value outside its range.
    // The value is clamped as well: 7 of 5 files shows 5.
    bar->setRange(0, qMax(filesTotal, 1));
    bar->setValue(qBound(0, filesDone, qMax(filesTotal, 1)));
    label->setText(QFileInfo(currentPath).fileName());
    label->setToolTip(currentPath);
}

// While a large file is read, its name says how much of it has been: "big.pdb: read 40 %".
void showReading(QLabel* label, const QString& path, double share)
{
    const QString name = QFileInfo(path).fileName();
    // The share runs from 0 to 1: 0.404 shows as 40 %. At 1 the reading is over and the name
    // stands alone again.
    label->setText(share < 1 ? QObject::tr("%1: read %2 %").arg(name).arg(qRound(share * 100)) : name);
}

} // namespace

zelkon::zelkon(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    // Creates the widgets and connects the on_<object>_<signal> slots by name, so renaming a
    // widget in the form or such a slot here breaks the connection without a compile error.
    ui.setupUi(this);

    preparePane(ui.textBrowserQORDisplay);
    preparePane(ui.textBrowserVEXDisplay);

    version = ZELKON_VERSION;

    exitAction = new QAction(tr("E&xit"), this);
    exitAction->setShortcut(QKeySequence(tr("Ctrl+Q")));
    exitAction->setStatusTip(tr("Exit the application"));
    connect(exitAction, &QAction::triggered, this, &QWidget::close);
    aboutAction = new QAction(tr("&About"), this);
    aboutAction->setStatusTip(tr("Show the application's About box"));
    connect(aboutAction, &QAction::triggered, this, &zelkon::about);

    fileMenu = menuBar()->addMenu(tr("&File"));
    fileMenu->addAction(exitAction);
    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->addAction(aboutAction);

    // These start values and the ranges come before the settings are loaded, because loading sets
    // widgets and so runs slots that may read them.
    thresholdUpdating = false;
    calcASAUserChoice = false;
    vexStoppedByUser = false;
    qorStoppedByUser = false;
    maxDistanceThreshold = sInteractionSettings::defaultThreshold(criterionMaximumDistance);
    prismThreshold = sInteractionSettings::defaultThreshold(criterionVanDerWaals);
    applySettingRanges();

    // The window lives in the main thread, so when a worker's thread emits these signals the
    // display slots are queued to the main thread, where widgets may be touched.
    connect(this, &zelkon::qorMessageReceived, this, &zelkon::updateQORDisplay);
    connect(this, &zelkon::vexMessageReceived, this, &zelkon::updateVEXDisplay);

    // Applied through the widgets, so the same slots run as when the user sets them.
    loadQORSettings();
    loadVEXSettings();
    loadOutputPreferences();

    runQOR = new cRunQOR(this);
    connect(runQOR, &QThread::started, this, &zelkon::qorStarted);
    connect(runQOR, &QThread::finished, this, &zelkon::qorFinished);
    // Direct, so the slot runs in the emitting thread and has copied the message before the
    // emission returns; the reference is not used later. The slot must therefore touch nothing but
    // the locked queue and the signal. The connections for progress stay automatic, since their
    // slots change widgets.
    connect(runQOR, &cRunQOR::sendStatusMessage, this, &zelkon::receiveQORStatusMessage, Qt::DirectConnection);
    connect(runQOR, &cRunQOR::progressChanged, this, &zelkon::qorProgressChanged);
    connect(runQOR, &cRunQOR::readingProgressed, this, &zelkon::qorReadingProgressed);

    runVEX = new cRunVEX(this);
    connect(runVEX, &QThread::started, this, &zelkon::vexStarted);
    connect(runVEX, &QThread::finished, this, &zelkon::vexFinished);
    connect(runVEX, &cRunVEX::sendStatusMessage, this, &zelkon::receiveVEXStatusMessage, Qt::DirectConnection);
    connect(runVEX, &cRunVEX::progressChanged, this, &zelkon::vexProgressChanged);
    connect(runVEX, &cRunVEX::readingProgressed, this, &zelkon::vexReadingProgressed);

    qorProgress = new QProgressBar(this);
    qorProgress->setObjectName(QStringLiteral("progressBarQOR"));
    qorProgress->setFormat(tr("Structure analysis: %v of %m files"));
    qorProgressFile = new QLabel(this);
    qorProgressFile->setObjectName(QStringLiteral("labelQORProgressFile"));
    // File names are shown literally, so one that looks like markup is not interpreted.
    qorProgressFile->setTextFormat(Qt::PlainText);
    vexProgress = new QProgressBar(this);
    vexProgress->setObjectName(QStringLiteral("progressBarVEX"));
    vexProgress->setFormat(tr("Interaction analysis: %v of %m files"));
    vexProgressFile = new QLabel(this);
    vexProgressFile->setObjectName(QStringLiteral("labelVEXProgressFile"));
    vexProgressFile->setTextFormat(Qt::PlainText);
    for (QWidget* widget : { static_cast<QWidget*>(qorProgressFile), static_cast<QWidget*>(qorProgress),
             static_cast<QWidget*>(vexProgressFile), static_cast<QWidget*>(vexProgress) }) {
        statusBar()->addPermanentWidget(widget);
        widget->hide();
    }

    setUpResultsView();
}

zelkon::~zelkon()
{
    // A run still going when the window closes is stopped like the Stop button does it; the
    // worker objects must not be deleted while their threads run.
    stopQORRun();
    stopVEXRun();
    saveQORSettings();
    saveVEXSettings();
    saveOutputPreferences();
    // Deleted here rather than left to the parent, so they are gone while the window's own members
    // still exist. A deleted child leaves its parent's list, so it is not deleted twice, and the
    // null pointer makes a later stopQORRun do nothing.
    delete runQOR;
    runQOR = nullptr;
    delete runVEX;
    runVEX = nullptr;
}

void zelkon::setFileDialogs(sFileDialogs replacement) { dialogs = std::move(replacement); }

void zelkon::about()
{
    QMessageBox::about(this, tr("About Menu"),
        tr("<b>ZELKON</b> - Zelkon <b>Version: ") + QString::fromStdString(version) + QStringLiteral("</b>"));
}

// May run in the worker's thread, so it only queues a copy. The lock is released before the
// signal: emitted from the window's thread, it would call updateQORDisplay directly, which takes
// the same mutex and would wait for itself.
void zelkon::receiveQORStatusMessage(cStatusMessage& message)
{
    {
        QMutexLocker locker(&qorMessagesLock);
        qorMessages.push_back(message);
    }
    emit qorMessageReceived();
}

void zelkon::receiveVEXStatusMessage(cStatusMessage& message)
{
    {
        QMutexLocker locker(&vexMessagesLock);
        vexMessages.push_back(message);
    }
    emit vexMessageReceived();
}

// Swapping empties the queue in one short step, so a worker is not held up while the pane is
// written. If three messages arrive before the first update runs, that update shows all three and
// the other two find nothing.
void zelkon::updateQORDisplay()
{
    std::vector<cStatusMessage> pending;
    {
        QMutexLocker locker(&qorMessagesLock);
        pending.swap(qorMessages);
    }
    showMessages(ui.textBrowserQORDisplay, pending);
}

void zelkon::updateVEXDisplay()
{
    std::vector<cStatusMessage> pending;
    {
        QMutexLocker locker(&vexMessagesLock);
        pending.swap(vexMessages);
    }
    showMessages(ui.textBrowserVEXDisplay, pending);
}

// For messages from the window's own thread, since it writes to the pane at once. Going through
// the queue keeps the order: worker messages already waiting are shown first.
void zelkon::postQORMessage(Qt::GlobalColor colour, const QString& text)
{
    {
        QMutexLocker locker(&qorMessagesLock);
        qorMessages.emplace_back(colour, text);
    }
    updateQORDisplay();
}

void zelkon::postVEXMessage(Qt::GlobalColor colour, const QString& text)
{
    {
        QMutexLocker locker(&vexMessagesLock);
        vexMessages.emplace_back(colour, text);
    }
    updateVEXDisplay();
}

// Any pane other than the QOR one counts as the VEX pane.
void zelkon::postMessage(QTextBrowser* pane, Qt::GlobalColor colour, const QString& text)
{
    if (pane == ui.textBrowserQORDisplay)
        postQORMessage(colour, text);
    else
        postVEXMessage(colour, text);
}

void zelkon::on_pushButtonQOROutputClear_clicked() { ui.textBrowserQORDisplay->clear(); }

void zelkon::on_pushButtonVEXClearDisplay_clicked() { ui.textBrowserVEXDisplay->clear(); }

void zelkon::on_tabWidgetModuleChoice_currentChanged(int) { }

// Delete acts on the input list that has the focus; everywhere else, and for other keys, the event
// goes on to the base class.
void zelkon::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Delete) {
        if (ui.listWidgetQORFileListDisplay->hasFocus()) {
            removeQORFiles();
            return;
        }
        if (ui.listWidgetVEXFileListDisplay->hasFocus()) {
            removeVEXFiles();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void zelkon::removeQORFiles() { removeSelectedRows(ui.listWidgetQORFileListDisplay, qorFiles); }

void zelkon::removeVEXFiles() { removeSelectedRows(ui.listWidgetVEXFileListDisplay, vexFiles); }

// The stream must come in closed. A folder is never opened, so it fails the is_open test below and
// is reported like a file that cannot be read. On true the caller owns an open stream; on false
// the message is already in the pane.
bool zelkon::openInFStream(std::ifstream& stream, QString path, QTextBrowser* pane)
{
    // The file system's own encoding of the name (the Latin-1 bytes of a name with an umlaut
    // name a different file on a UTF-8 system). A folder opens as a stream on Linux but reads
    // as nothing; it is no parameter file.
    if (!QFileInfo(path).isDir())
        stream.open(QFile::encodeName(path).toStdString());
    if (!stream.is_open() || stream.fail() || stream.bad()) {
        appendParagraph(pane, QStringLiteral("Could not open file ") + path);
        stream.close();
        return false;
    }
    return true;
}

// Interruption is only a request, so the wait lasts until the worker notices it and returns, and
// the window does not respond meanwhile. The flag is set before the request, so it already holds
// when the run ends. Without a running worker nothing changes, the flag included.
void zelkon::stopQORRun()
{
    if (runQOR && runQOR->isRunning()) {
        qorStoppedByUser = true;
        runQOR->requestInterruption();
        runQOR->wait();
    }
}

void zelkon::stopVEXRun()
{
    if (runVEX && runVEX->isRunning()) {
        vexStoppedByUser = true;
        runVEX->requestInterruption();
        runVEX->wait();
    }
}

void zelkon::qorProgressChanged(int filesDone, int filesTotal, QString currentPath)
{
    showProgress(qorProgress, qorProgressFile, filesDone, filesTotal, currentPath);
}

void zelkon::vexProgressChanged(int filesDone, int filesTotal, QString currentPath)
{
    showProgress(vexProgress, vexProgressFile, filesDone, filesTotal, currentPath);
}

// Changes only the label; the bar keeps counting whole files, so a long read still shows movement.
void zelkon::qorReadingProgressed(QString path, double share) { showReading(qorProgressFile, path, share); }

void zelkon::vexReadingProgressed(QString path, double share) { showReading(vexProgressFile, path, share); }
