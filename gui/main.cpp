// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop window's entry point.
#include "exit_signals.h"
#include "zelkon_linux.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // QSettings keeps the window's preferences in ${XDG_CONFIG_HOME:-~/.config}/zelkon/zelkon.conf.
    application.setOrganizationName(QStringLiteral("zelkon"));
    application.setApplicationName(QStringLiteral("zelkon"));
    application.setDesktopFileName(QStringLiteral("zelkon"));
    zelkon window;
    window.show();
    // A signal closes the window like File > Exit; the settings are saved as the window goes.
    cExitSignals exitSignals;
    QObject::connect(&exitSignals, &cExitSignals::exitRequested, &window, &QWidget::close);
    QObject::connect(&application, &QApplication::lastWindowClosed, &application, &QApplication::quit);
    return application.exec();
}
