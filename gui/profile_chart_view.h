// SPDX-License-Identifier: GPL-3.0-or-later
// The profile of one attribute along the chains of a structure: one line per chain and mode
// (bound solid, unbound dashed in the same colour), the chains one after another along the
// axis with their residue numbers, interface residues marked; the residue under the pointer and
// its values as a tool tip. The wheel zooms along the axis and a drag pans; the chains shown can
// be chosen.
#pragma once

#include "residue_axis_view.h"
#include "result_set.h"

#include <QList>
#include <QString>

#include <vector>

class QLineSeries;
class QScatterSeries;

class cProfileChartView : public cResidueAxisChartView {
    Q_OBJECT

public:
    explicit cProfileChartView(QWidget* parent = nullptr);

    // Draws the attribute's profile; an empty set clears the chart.
    void showProfile(const cResultSet& results, eResultAttribute attribute);

    // One series per chain and mode, in chain order, bound before unbound.
    const QList<QLineSeries*>& profileSeries() const { return lines; }
    // The interface residues, or null when there are none to mark.
    QScatterSeries* interfaceSeries() const { return interfaceMarks; }

    // The residue (index into the set's residues) drawn within a few pixels of a point of the
    // viewport, or −1.
    int residueAt(const QPoint& viewportPosition) const;
    // The residue's identity and every value the set holds for it, one line each.
    QString residueText(int residueIndex) const;
    // What the pointer last showed (empty when it is over no point).
    QString hoverText() const { return hovered; }

    // The chains in profile order and their colours, for a chain list beside the chart.
    const QStringList& chainIds() const { return chains; }
    static QColor chainColour(int chainIndex);
    // Shows only the lines and marks of these chains (all by default, and after showProfile).
    void setShownChains(const QStringList& shown);
    const QStringList& shownChains() const { return visibleChains; }

    // The chart as a picture; false with a message naming the file and the reason.
    bool exportPng(const QString& path, QString* error);
    bool exportSvg(const QString& path, QString* error);

signals:
    void hoverTextChanged(const QString& text);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovered(const QString& text);
    void markInterfaces();

    cResultSet results;
    QList<QLineSeries*> lines;
    // For every line, the residue index of each of its points.
    std::vector<std::vector<int>> lineResidues;
    QScatterSeries* interfaceMarks = nullptr;
    std::vector<int> interfaceResidues;
    QString hovered;
    eResultAttribute shownAttribute = eResultAttribute::asaTotal;
    QStringList chains;
    QStringList visibleChains;
    // The chain of each line, by index into chains.
    std::vector<int> lineChains;
};
