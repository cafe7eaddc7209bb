// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop window's entry point.
#include "exit_signals.h"
#include "zelkon_linux.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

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
    // "zelkon RESULT.xml", as a desktop's "Open with" starts it: the document in the Results tab,
    // once the window takes events (a message box about a file it cannot read included).
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1)
        QTimer::singleShot(0, &window, [&window, path = arguments.at(1)] { window.showResults(path); });
    return application.exec();
}
