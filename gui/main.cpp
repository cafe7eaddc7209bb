// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop window's entry point.
#include "zelkon_linux.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("zelkon"));
    application.setDesktopFileName(QStringLiteral("zelkon"));
    zelkon window;
    window.show();
    QObject::connect(&application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
    return application.exec();
}
