// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the structure (QOR) and interaction (VEX) tabs, their log panes fed by two
// lock-guarded message queues, the settings files, configuration files and input lists.
#pragma once

#include "file_dialogs.h"
#include "status_message.h"
#include "ui_zelkon_main_window.h"

#include <QDateTime>
#include <QMainWindow>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <fstream>
#include <string>
#include <vector>

class QAction;
class QKeyEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QTextBrowser;
class cResultsTab;
class cRunQOR;
class cRunVEX;
struct sInteractionSettings;
struct sRunProblem;
struct sStructureSettings;

class zelkon : public QMainWindow {
    Q_OBJECT

public:
    explicit zelkon(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~zelkon() override;

    // Replaces the file dialogs (tests answer them in place of a person).
    void setFileDialogs(sFileDialogs dialogs);

    // Read access for tests and screenshots.
    const Ui_zelkonMainWindow& form() const { return ui; }
    const QStringList& qorInputFiles() const { return qorFiles; }
    const QStringList& vexInputFiles() const { return vexFiles; }
    double rememberedMaxDistanceThreshold() const { return maxDistanceThreshold; }
    double rememberedPrismThreshold() const { return prismThreshold; }
    bool asaUserChoice() const { return calcASAUserChoice; }
    cRunQOR* structureRun() const { return runQOR; }
    cRunVEX* interactionRun() const { return runVEX; }
    cResultsTab* resultsView() const { return resultsTab; }
    QMenu* recentResultsMenu() const { return recentMenu; }

    // Shows a result document in the "Results" tab and adds it to Recent Results; on failure a
    // message box names the file and the fault, and the tab stays as it was.
    bool openResults(const QString& path);
    // openResults, then the "Results" tab comes to the front: File > Open Results, Recent
    // Results, and a result document named on the command line ("zelkon RESULT.xml").
    bool showResults(const QString& path);

    // Opens the stream on the path; when that fails, appends "Could not open file " and the path
    // to the pane in its current colour and returns false with the stream closed.
    bool openInFStream(std::ifstream& stream, QString path, QTextBrowser* pane);

public slots:
    void qorStarted();
    void qorFinished();
    void vexStarted();
    void vexFinished();
    // Run in the worker's thread (direct connection): queue the line, then notify.
    void receiveQORStatusMessage(cStatusMessage& message);
    void receiveVEXStatusMessage(cStatusMessage& message);

signals:
    void qorMessageReceived();
    void vexMessageReceived();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void on_tabWidgetModuleChoice_currentChanged(int index);
    void on_pushButtonVEXLoadFileList_clicked();
    void on_pushButtonQORLoadFileList_clicked();
    void on_pushButtonVEXCreateConfigFile_clicked();
    void on_pushButtonVEXSaveInputList_clicked();
    void on_pushButtonVEXRemoveInFiles_clicked();
    void on_pushButtonQORRemoveInFiles_clicked();
    void on_pushButtonQORSaveInputList_clicked();
    void on_pushButtonVEXRadiiFileBrowse_clicked();
    void on_pushButtonVEXRun_clicked();
    void on_pushButtonVEXStop_clicked();
    void on_pushButtonHydrophobicityFile_clicked();
    void on_doubleSpinBoxMaxDistPRISMThreshold_valueChanged(double value);
    void on_pushButtonVEXLoadFiles_clicked();
    void on_pushButtonVEXOutputDir_clicked();
    void on_pushButtonVEXClearDisplay_clicked();
    void on_radioButtonPRISM_toggled(bool checked);
    void on_radioButtonMaxDistance_toggled(bool checked);
    void on_pushButtonQORStop_clicked();
    void on_pushButtonQOROutputClear_clicked();
    void on_pushButtonQORRUN_clicked();
    void on_checkBoxCalcASA_clicked(bool checked);
    void on_checkBoxCalcDPX_stateChanged(int state);
    void on_checkBoxCalcRASA_stateChanged(int state);
    void on_pushButtonQORCreateConfigFile_clicked();
    void on_pushButtonStandardASABrowse_clicked();
    void on_pushButtonRadiiFile_clicked();
    void on_pushButtonQOROutputDir_clicked();
    void on_pushButtonQORFileOpen_clicked();

    void about();
    void openResultsChosen();
    void openOutputFolder();
    void fillRecentResultsMenu();
    void updateQORDisplay();
    void updateVEXDisplay();

    void qorProgressChanged(int filesDone, int filesTotal, QString currentPath);
    void vexProgressChanged(int filesDone, int filesTotal, QString currentPath);
    void qorReadingProgressed(QString path, double share);
    void vexReadingProgressed(QString path, double share);

private:
    void saveQORSettings();
    void saveVEXSettings();
    void loadQORSettings();
    void loadVEXSettings();
    // The output options that the settings files have no line for, kept by QSettings.
    void loadOutputPreferences();
    void saveOutputPreferences() const;
    void removeQORFiles();
    void removeVEXFiles();

    // Posting from the GUI thread: queue the line under the lock, then show it at once.
    void postQORMessage(Qt::GlobalColor colour, const QString& text);
    void postVEXMessage(Qt::GlobalColor colour, const QString& text);
    // To the module whose pane it is.
    void postMessage(QTextBrowser* pane, Qt::GlobalColor colour, const QString& text);

    // Shared by both tabs.
    void updateASACheckBoxes();
    void addInputFiles(QStringList& files, QString& inputDirectory, QListWidget* list);
    void browseForFile(QLineEdit* lineEdit, const QString& caption, const QString& filter);
    void browseForDirectory(QLineEdit* lineEdit, const QString& caption);
    void saveInputList(const QStringList& files, QString& listSaveFilename, QTextBrowser* pane);
    void loadInputList(QStringList& files, QString& listLoadFilename, QListWidget* list);
    void createConfigFile(
        QString& configFilename, const QString& caption, const QStringList& lines, QTextBrowser* pane);
    QStringList qorConfigLines() const;
    QStringList vexConfigLines() const;
    // The tabs' widgets as settings.
    sStructureSettings structureSettings() const;
    sInteractionSettings interactionSettings() const;
    // The window's answer to a run that cannot start: the lines in the pane, the line edit
    // the problem is about cleared.
    void reportRunProblem(const sRunProblem& problem, QTextBrowser* pane);
    // The ranges of the spin boxes, from the table of configuration keys, and their values, from
    // the defaults of the settings.
    void applySettingRanges();
    // Cooperative stop: ask the worker to end and wait until it has.
    void stopQORRun();
    void stopVEXRun();
    // The "Results" tab, its menu entries and what a finished run shows there.
    void setUpResultsView();
    void rememberRecentResult(const QString& path);
    void showLatestRunResult(const QStringList& inputs, const QString& folder, const QDateTime& since,
        const QStringList& suffixes, QTextBrowser* pane);

    Ui_zelkonMainWindow ui;
    QMenu* fileMenu = nullptr;
    QMenu* helpMenu = nullptr;
    QAction* exitAction = nullptr;
    QAction* aboutAction = nullptr;
    cRunQOR* runQOR = nullptr;
    cRunVEX* runVEX = nullptr;
    std::string version = "1.0";
    double maxDistanceThreshold = 0;
    double prismThreshold = 0;
    bool calcASAUserChoice = false;
    bool thresholdUpdating = false;
    bool qorStoppedByUser = false;
    bool vexStoppedByUser = false;
    QStringList qorFiles;
    QStringList vexFiles;
    std::vector<cStatusMessage> qorMessages;
    std::vector<cStatusMessage> vexMessages;
    QString qorConfigFilename;
    QString qorListSaveFilename;
    QString qorInputDirectory;
    QString vexInputDirectory;
    QString vexListSaveFilename;
    QString vexConfigFilename;
    QString qorListLoadFilename;
    QString vexListLoadFilename;
    QMutex qorMessagesLock;
    QMutex vexMessagesLock;

    sFileDialogs dialogs = sFileDialogs::standard();
    QProgressBar* qorProgress = nullptr;
    QLabel* qorProgressFile = nullptr;
    QProgressBar* vexProgress = nullptr;
    QLabel* vexProgressFile = nullptr;

    cResultsTab* resultsTab = nullptr;
    QAction* openResultsAction = nullptr;
    QAction* openOutputFolderAction = nullptr;
    QMenu* recentMenu = nullptr;
    // What a run started with, to find its last result when it ends.
    struct sRunStart {
        QDateTime time;
        QString folder;
        QStringList inputs;
    };
    sRunStart qorRunStart;
    sRunStart vexRunStart;
};
