// SPDX-License-Identifier: GPL-3.0-or-later
// The Results tab's view of an interface summary: a chain × chain matrix of the buried area
// (a heat map that stays readable for many chains, with the values under the pointer and its
// colour scale beside it), the sortable pair table, and for the pair chosen in either the drop in
// area of its residues with the interface residues marked, zoomed and panned along its residues.
#pragma once

#include "interface_results.h"

#include <QWidget>

#include <utility>

class cResidueAxisChartView;
class QLabel;
class QPushButton;
class QScatterSeries;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QLineSeries;

// The heat map: one row and one column per body, the cell of a pair shaded by its bsa_total.
class cInterfaceMatrixView : public QWidget {
    Q_OBJECT

public:
    explicit cInterfaceMatrixView(QWidget* parent = nullptr);

    void setResults(const cInterfaceResults* shown);
    // The pair (index into the results' pairs) whose cell holds the point, or −1.
    int pairAt(const QPoint& position) const;
    // The rectangle of the cell of two bodies (indices into bodies()).
    QRect cellRect(int row, int column) const;
    // The text the pointer over a cell shows.
    QString cellText(int row, int column) const;
    void setChosenPair(int pair);
    int cellSize() const { return cell; }
    QSize sizeHint() const override;

    // The colour of a pair's cell for its bsa_total; pairs that bury nothing have none.
    static QColor areaColour(double bsaTotal, double largestBsaTotal);
    static QColor emptyColour();

signals:
    void pairChosen(int pair);
    void hoverTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int bodyAt(int coordinate, int origin) const;
    void layOut();

    const cInterfaceResults* results = nullptr;
    double largest = 0;
    int cell = 24;
    int labelWidth = 40;
    int chosen = -1;
};

// The heat map's colour scale: a bar from the smallest to the largest bsa_total of the pairs, in
// A^2, and the colour of pairs that bury nothing.
class cInterfaceScaleLegend : public QWidget {
    Q_OBJECT

public:
    explicit cInterfaceScaleLegend(QWidget* parent = nullptr);

    void setResults(const cInterfaceResults* shown);
    // The smallest and largest bsa_total of the pairs; {0, 0} without pairs.
    std::pair<double, double> range() const { return { smallest, largest }; }
    // The bar's rectangle, its left edge the smallest value and its right edge the largest.
    QRect barRect() const;
    // The labels drawn under the bar, left to right.
    QStringList labels() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double smallest = 0;
    double largest = 0;
    bool hasPairs = false;
};

class cInterfaceView : public QWidget {
    Q_OBJECT

public:
    explicit cInterfaceView(QWidget* parent = nullptr);

    void setResults(const cInterfaceResults& shown);
    const cInterfaceResults& results() const { return interfaces; }

    // Shows the pair (index into the results' pairs) in the profile and selects it in the table.
    void choosePair(int pair);
    int chosenPair() const { return chosen; }

    cInterfaceMatrixView* matrixView() const { return matrix; }
    cInterfaceScaleLegend* scaleLegend() const { return legend; }
    QTableView* pairTable() const { return table; }
    QSortFilterProxyModel* sortedPairs() const { return sorted; }
    cResidueAxisChartView* profileView() const { return profile; }
    QPushButton* resetViewButton() const { return resetButton; }
    // The drop of the chosen pair's residues, side 1 then side 2, and the interface marks.
    QLineSeries* dropSeries(int side) const { return side == 0 ? drops1 : drops2; }
    QScatterSeries* interfaceSeries() const { return marks; }
    QLabel* hoverLabel() const { return hover; }

public slots:
    // The selected pairs (every pair when none is selected) as tab-separated text.
    void copyPairs();

private:
    void showProfile();

    cInterfaceResults interfaces;
    cInterfaceMatrixView* matrix = nullptr;
    cInterfaceScaleLegend* legend = nullptr;
    QStandardItemModel* pairModel = nullptr;
    QSortFilterProxyModel* sorted = nullptr;
    QTableView* table = nullptr;
    cResidueAxisChartView* profile = nullptr;
    QPushButton* resetButton = nullptr;
    QLineSeries* drops1 = nullptr;
    QLineSeries* drops2 = nullptr;
    QScatterSeries* marks = nullptr;
    QLabel* hover = nullptr;
    int chosen = -1;
};
