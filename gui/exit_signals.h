// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM and SIGINT close the window as File > Exit does: the runs are stopped and waited for,
// and both settings files are saved. The handler only writes a byte into a pipe, which the event
// loop reads; a second signal ends the process at once, after removing the temporary files that
// are being written.
#pragma once

#include <QObject>

class QSocketNotifier;

class cExitSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; one instance per process.
    explicit cExitSignals(QObject* parent = nullptr);
    // Restores the default handlers.
    ~cExitSignals() override;

signals:
    void exitRequested();

private:
    void readSignal();

    QSocketNotifier* notifier = nullptr;
};
