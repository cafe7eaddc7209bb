// SPDX-License-Identifier: GPL-3.0-or-later
// The "Results" tab: one structure's results at a time, as a profile of the chosen attribute
// along its chains and as a sortable residue table; export of the profile and Copy of the table.
#pragma once

#include "file_dialogs.h"
#include "interface_results.h"
#include "residue_table_model.h"
#include "result_set.h"

#include <QWidget>

class QComboBox;
class QStackedWidget;
class cInterfaceView;
class QLabel;
class QListWidget;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class cProfileChartView;

class cResultsTab : public QWidget {
    Q_OBJECT

public:
    explicit cResultsTab(QWidget* parent = nullptr);

    // The dialogs that ask where to export (the window's, which tests replace).
    void setFileDialogs(const sFileDialogs* dialogs) { fileDialogs = dialogs; }

    // Shows the result document at `path` with its companions, or the interface summary
    // document at `path`. On failure the tab stays as it was and the message names the file and
    // the fault.
    bool openResults(const QString& path, QString* error);
    // The threshold of the red marks of interface residues, in square angstrom.
    void setInterfaceMinDelta(double delta);

    const cResultSet& results() const { return tableModel->results(); }
    // The folder of the document shown, or empty.
    QString resultsFolder() const;

    cProfileChartView* chartView() const { return chart; }
    cInterfaceView* interfaceView() const { return interfaces; }
    // Whether an interface summary is shown (rather than residue results).
    bool showsInterfaces() const;
    QTableView* tableView() const { return table; }
    cResidueTableModel* model() const { return tableModel; }
    QSortFilterProxyModel* sortedModel() const { return sorted; }
    QComboBox* attributeChoice() const { return attributeBox; }
    QLabel* titleLabel() const { return title; }
    QLabel* hoverLabel() const { return hover; }
    // The chains of the profile, each with a box that shows or hides it.
    QListWidget* chainList() const { return chains; }
    QPushButton* resetViewButton() const { return resetButton; }

public slots:
    // The selected rows (every row when none is selected) as tab-separated text on the clipboard.
    void copyTable();
    void exportPng();
    void exportSvg();

signals:
    void resultsOpened(const QString& path);

private slots:
    void showChosenAttribute();

private:
    // Reads the set, off the window's thread when the document is large.
    static bool readResults(const QString& path, cResultSet& loaded, QString* error);
    void fillChainList();
    void exportPicture(const QString& suffix, const QString& filter);

    const sFileDialogs* fileDialogs = nullptr;
    QLabel* title = nullptr;
    QLabel* warningsLabel = nullptr;
    QComboBox* attributeBox = nullptr;
    QPushButton* exportPngButton = nullptr;
    QPushButton* exportSvgButton = nullptr;
    QPushButton* copyButton = nullptr;
    QPushButton* resetButton = nullptr;
    QListWidget* chains = nullptr;
    cProfileChartView* chart = nullptr;
    QLabel* hover = nullptr;
    QTableView* table = nullptr;
    cResidueTableModel* tableModel = nullptr;
    QSortFilterProxyModel* sorted = nullptr;
    QString lastExportFolder;
    QStackedWidget* pages = nullptr;
    cInterfaceView* interfaces = nullptr;
    QString shownFile;
    double interfaceMinDelta = 1.0;
};
