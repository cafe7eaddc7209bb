// SPDX-License-Identifier: GPL-3.0-or-later
// A chart whose bottom axis runs along residues, one after another at 1, 2, ..., labelled with
// their numbers (the chain named at its first label in view). The wheel zooms along the axis
// around the pointer, a drag pans, and resetView shows every residue again. The residue profile
// of the structure results and the interface view's profile of a pair's drops are both drawn on
// one.
#pragma once

#include <QCategoryAxis>
#include <QChartView>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class cResidueAxisChartView : public QChartView {
    Q_OBJECT

public:
    // What the axis names a residue by.
    struct sAxisResidue {
        QString chainId;
        QString residueId;
    };

    explicit cResidueAxisChartView(QWidget* parent = nullptr);

    // Makes axis, already added to the chart at the bottom with the series attached, the residue
    // axis for these residues in axis order, and shows all of them. Null clears it (the chart
    // then has no axis to zoom).
    void setResidueAxis(QCategoryAxis* axis, std::vector<sAxisResidue> residues);

    // The residue positions along the axis now in view (1 is the first residue), and the whole.
    std::pair<double, double> visibleRange() const;
    // Zooms along the axis by factor (below 1: closer) around a position, within the whole.
    void zoomAround(double position, double factor);
    // Moves the view along the axis by this many residues, within the whole.
    void pan(double residues);
    // The labels of the axis now: residue numbers, with the chain where it starts or is in view.
    QStringList axisLabels() const;

public slots:
    // Shows every residue again.
    void resetView();

protected:
    QCategoryAxis* residueAxis() const { return axis; }
    // The residue position under a point of the viewport.
    double positionAt(const QPointF& viewportPosition) const;

    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void setVisibleRange(double low, double high);
    void labelResidues();

    // Cleared when the chart deletes the axis.
    QPointer<QCategoryAxis> axis;
    std::vector<sAxisResidue> axisResidues;
    // Where a drag started, and the view then.
    bool dragging = false;
    double dragStartPosition = 0;
    std::pair<double, double> dragStartRange;
};
