// SPDX-License-Identifier: GPL-3.0-or-later
// One coloured line for a log pane.
#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>

class cStatusMessage {
public:
    cStatusMessage()
        : colour(Qt::black)
    {
    }
    cStatusMessage(QColor colour, QString text)
        : colour(colour)
        , text(std::move(text))
    {
    }

    QColor colour;
    QString text;
};

Q_DECLARE_METATYPE(cStatusMessage)
