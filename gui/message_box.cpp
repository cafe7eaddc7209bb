// SPDX-License-Identifier: GPL-3.0-or-later
#include "message_box.h"

// Runs modally: the call returns only once the user has closed the box.
void showPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
