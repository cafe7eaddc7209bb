// SPDX-License-Identifier: GPL-3.0-or-later
// One coloured line for a log pane. The colour is one of Qt's named colours, which the window
// turns into a QColor: the runs and the batch tool need no more of Qt than its core.
#pragma once

#include <QMetaType>
#include <QString>

class cStatusMessage {
public:
    cStatusMessage() = default;
    cStatusMessage(Qt::GlobalColor colour, QString text)
        : colour(colour)
        , text(std::move(text))
    {
    }

    Qt::GlobalColor colour = Qt::black;
    QString text;
};

Q_DECLARE_METATYPE(cStatusMessage)
