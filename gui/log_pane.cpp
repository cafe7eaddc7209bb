// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_pane.h"

#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>

// Appends through a cursor of its own, not the pane's.
void appendParagraph(QTextBrowser* pane, const QString& text)
{
    QScrollBar* scrollBar = pane->verticalScrollBar();
    // Tested before the insertion, which may raise the maximum.
    const bool atBottom = scrollBar->value() == scrollBar->maximum();
    const QTextCharFormat format = pane->currentCharFormat();
    QTextCursor cursor(pane->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; another would leave a blank first line.
    if (!pane->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text, format);
    if (atBottom)
        scrollBar->setValue(scrollBar->maximum());
}
