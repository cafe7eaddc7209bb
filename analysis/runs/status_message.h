// SPDX-License-Identifier: GPL-3.0-or-later
// One coloured line for a log pane. The colour is one of Qt's named colours, which the window
// turns into a QColor: the batch tool shows it as a terminal colour and so needs no part of Qt's
// graphical library, whose loading would cost every run several milliseconds.
#pragma once

#include <QMetaType>
#include <QString>
#include <Qt>

class cStatusMessage {
public:
    cStatusMessage()
        : colour(Qt::black)
    {
    }
    cStatusMessage(Qt::GlobalColor colour, QString text)
        : colour(colour)
        , text(std::move(text))
    {
    }

    Qt::GlobalColor colour;
    QString text;
};

Q_DECLARE_METATYPE(cStatusMessage)
