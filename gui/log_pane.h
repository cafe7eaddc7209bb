// SPDX-License-Identifier: GPL-3.0-or-later
// Writing lines into a log pane.
#pragma once

#include <QString>

class QTextBrowser;

// Appends the text as a new plain-text paragraph in the pane's current colour and keeps the
// view at the bottom if it was there. Unlike QTextEdit::append it never takes the line for rich
// text (a path may well start with "<").
void appendParagraph(QTextBrowser* pane, const QString& text);
