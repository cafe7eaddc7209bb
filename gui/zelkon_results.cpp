// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of the "Results" tab: File > Open Results, Recent Results and Open Output
// Folder, and the last result of a finished run shown in the tab.
#include "zelkon_linux.h"

#include "crunqor_linux.h"
#include "message_box.h"
#include "profile_chart_view.h"
#include "result_plan.h"
#include "result_set.h"
#include "results_tab.h"
#include "run_vex_linux.h"
#include "user_preferences.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QMenu>
#include <QTextBrowser>
#include <QUrl>

namespace {

// Connects the window to the results tab and keeps the list of recently shown documents.
// setUpResultsView creates the tab and its menu entries and listens to both workers: started
// records time, folder and inputs, and finished searches that folder for the run's newest
// document. A document is shown through openResults or showLatestRunResult, and both pass what was
// opened to rememberRecentResult. The list is held in the user preferences and not in a member, so
// each change stores it and rebuilds the menu from there.
const QString recentResultsKey = QStringLiteral("results/recent");
constexpr int recentResultsKept = 10;

// Read afresh on each call; a key that was never stored or has been removed gives an empty list.
QStringList recentResults() { return userPreferences()->value(recentResultsKey).toStringList(); }

// The run's time stamp is taken when its thread starts; the files it writes are newer than the
// moment the window asked it to start, less the file system's time resolution.
constexpr int modificationTimeSlackSeconds = 2;

} // namespace

// Needs the form, both workers, the file menu and its exit action to exist already, as it connects
// to them and inserts before them.
void zelkon::setUpResultsView()
{
    resultsTab = new cResultsTab(ui.tabWidgetModuleChoice);
    // The tab is handed the address of the window's own dialogs member, not a separate set.
    resultsTab->setFileDialogs(&dialogs);
    ui.tabWidgetModuleChoice->addTab(resultsTab, tr("Results"));
    // The red marks follow the interface summary's threshold.
    resultsTab->setInterfaceMinDelta(ui.doubleSpinBoxVEXInterfaceMinDelta->value());
    // valueChanged reports later changes only, which is why the box's present value is handed over
    // separately just before.
    connect(ui.doubleSpinBoxVEXInterfaceMinDelta, &QDoubleSpinBox::valueChanged, resultsTab,
        &cResultsTab::setInterfaceMinDelta);

    openResultsAction = new QAction(tr("&Open Results..."), this);
    openResultsAction->setObjectName(QStringLiteral("actionOpenResults"));
    openResultsAction->setShortcut(QKeySequence::Open);
    openResultsAction->setStatusTip(tr("Show a result document of either analysis in the Results tab"));
    connect(openResultsAction, &QAction::triggered, this, &zelkon::openResultsChosen);
    recentMenu = new QMenu(tr("Recent &Results"), this);
    recentMenu->setObjectName(QStringLiteral("menuRecentResults"));
    // Rebuilt each time it is about to open, so the menu shows what the preferences hold at that
    // moment.
    connect(recentMenu, &QMenu::aboutToShow, this, &zelkon::fillRecentResultsMenu);
    openOutputFolderAction = new QAction(tr("Open Output &Folder"), this);
    openOutputFolderAction->setObjectName(QStringLiteral("actionOpenOutputFolder"));
    openOutputFolderAction->setStatusTip(tr("Open the current tab's output folder in the file manager"));
    connect(openOutputFolderAction, &QAction::triggered, this, &zelkon::openOutputFolder);

    // Each entry goes directly before Exit, so the order of these calls is the order in the menu:
    // Open Results, Recent Results, Open Output Folder, a separator, Exit.
    fileMenu->insertAction(exitAction, openResultsAction);
    fileMenu->insertMenu(exitAction, recentMenu);
    fileMenu->insertAction(exitAction, openOutputFolderAction);
    fileMenu->insertSeparator(exitAction);
    fillRecentResultsMenu();

    // The inputs and folder as the run starts; the last result once it has ended.
    connect(runQOR, &QThread::started, this, [this] {
        // With the window as context object the lambda runs in the window's thread, where widgets
        // may be read. The copy taken here keeps the later search on the folder and files noted at
        // the start, even if the user edits them during the run.
        qorRunStart = { QDateTime::currentDateTime(), ui.lineEditQOROutputDir->text(), qorFiles };
    });
    connect(runVEX, &QThread::started, this, [this] {
        vexRunStart = { QDateTime::currentDateTime(), ui.lineEditVEXOutputDir->text(), vexFiles };
    });
    // finished is emitted after a stopped run too, so documents written before the stop are looked
    // for as well.
    connect(runQOR, &QThread::finished, this, [this] {
        showLatestRunResult(qorRunStart.inputs, qorRunStart.folder, qorRunStart.time,
            resultDocumentSuffixes(eAnalysisKind::structure), ui.textBrowserQORDisplay);
    });
    // An interaction run can also leave an interface document; its suffix is put ahead of those of
    // the analysis itself.
    connect(runVEX, &QThread::finished, this, [this] {
        showLatestRunResult(vexRunStart.inputs, vexRunStart.folder, vexRunStart.time,
            QStringList { interfaceDocumentSuffix() } + resultDocumentSuffixes(eAnalysisKind::interaction),
            ui.textBrowserVEXDisplay);
    });
}

bool zelkon::openResults(const QString& path)
{
    QString error;
    if (!resultsTab->openResults(path, &error)) {
        showPlainMessage(this, QMessageBox::Warning, tr("Open Results"), error);
        return false;
    }
    // Remembers the path the tab reports as opened rather than the argument.
    rememberRecentResult(resultsTab->results().openedFile());
    return true;
}

void zelkon::openResultsChosen()
{
    // Starts in the folder of the results on show, or in the structure tab's output folder when
    // there is none.
    QString start = resultsTab->resultsFolder();
    if (start.isEmpty())
        start = ui.lineEditQOROutputDir->text();
    const QString path
        = dialogs.openFileName(this, tr("Open Results"), start, tr("Result documents (*.xml);;All files (*)"));
    if (!path.isEmpty())
        showResults(path);
}

// A failure has already been reported by openResults, so the current tab simply stays in front.
bool zelkon::showResults(const QString& path)
{
    if (!openResults(path))
        return false;
    ui.tabWidgetModuleChoice->setCurrentWidget(resultsTab);
    return true;
}

void zelkon::rememberRecentResult(const QString& path)
{
    QStringList recent = recentResults();
    // Removing the path first moves a known document to the front instead of listing it twice: A,
    // B, C becomes C, A, B when C is opened again. Paths are compared as text.
    recent.removeAll(path);
    recent.prepend(path);
    // An eleventh path pushes out the oldest; the loop also cuts down a stored list that is longer
    // still.
    while (recent.size() > recentResultsKept)
        recent.removeLast();
    userPreferences()->setValue(recentResultsKey, recent);
    fillRecentResultsMenu();
}

void zelkon::fillRecentResultsMenu()
{
    // clear() also deletes the actions the menu owns, and their connections go with them.
    recentMenu->clear();
    const QStringList recent = recentResults();
    for (const QString& path : recent) {
        // The entry shows the bare file name, so documents of the same name in different folders
        // are told apart by the path in the tips.
        QAction* action = recentMenu->addAction(QFileInfo(path).fileName());
        action->setToolTip(path);
        action->setStatusTip(path);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] {
            if (showResults(path))
                return;
            // A document that is gone or no longer readable leaves the list.
            QStringList kept = recentResults();
            // Works on the list as stored now, not on the one the menu was built from.
            kept.removeAll(path);
            userPreferences()->setValue(recentResultsKey, kept);
            fillRecentResultsMenu();
        });
    }
    // A disabled entry stands in for the empty list, and returning here leaves out Clear List,
    // which would have nothing to clear.
    if (recent.isEmpty()) {
        recentMenu->addAction(tr("No recent results"))->setEnabled(false);
        return;
    }
    recentMenu->addSeparator();
    connect(recentMenu->addAction(tr("Clear List")), &QAction::triggered, this, [this] {
        userPreferences()->remove(recentResultsKey);
        fillRecentResultsMenu();
    });
}

void zelkon::openOutputFolder()
{
    QString folder;
    QWidget* current = ui.tabWidgetModuleChoice->currentWidget();
    if (current == ui.tabQOR)
        folder = ui.lineEditQOROutputDir->text();
    else if (current == ui.tabVEX)
        folder = ui.lineEditVEXOutputDir->text();
    else
        folder = resultsTab->resultsFolder();
    if (folder.isEmpty()) {
        showPlainMessage(
            this, QMessageBox::Information, tr("Open Output Folder"), tr("No output folder is chosen on this tab."));
        return;
    }
    // Also true for a path that exists but is a file, which cannot be opened as a folder either.
    if (!QFileInfo(folder).isDir()) {
        showPlainMessage(this, QMessageBox::Warning, tr("Open Output Folder"),
            tr("The output folder %1 does not exist.").arg(folder));
        return;
    }
    // A relative folder is resolved against the working directory first, because a file URL needs
    // an absolute path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(folder).absolutePath())))
        showPlainMessage(
            this, QMessageBox::Warning, tr("Open Output Folder"), tr("No file manager could open %1.").arg(folder));
}

void zelkon::showLatestRunResult(const QStringList& inputs, const QString& folder, const QDateTime& since,
    const QStringList& suffixes, QTextBrowser* pane)
{
    // The time is invalid until a start has been recorded, and without a folder there is nowhere
    // to search.
    if (!since.isValid() || folder.isEmpty())
        return;
    // The slack moves the limit back: for a run recorded at 12:00:10 the search is given 12:00:08,
    // so a file whose time was rounded down is still found.
    const QString latest
        = cResultSet::latestDocument(folder, inputs, suffixes, since.addSecs(-modificationTimeSlackSeconds));
    // Finding nothing is no error, since a run may end without having written a result document,
    // so no message appears.
    if (latest.isEmpty())
        return;
    QString error;
    // Goes to the tab directly and not through showResults: the tab in front stays in front, and a
    // fault becomes a red line in the run's pane instead of a message box.
    if (resultsTab->openResults(latest, &error))
        rememberRecentResult(resultsTab->results().openedFile());
    else
        postMessage(pane, Qt::red, error);
}
