// SPDX-License-Identifier: GPL-3.0-or-later
// The window's message boxes. Their texts hold file names and reasons taken from files, so they
// are shown as plain text: a name such as "<html>…" is shown as it is, never rendered.
#pragma once

#include <QMessageBox>

class QString;
class QWidget;

void showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);
