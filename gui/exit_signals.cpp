// SPDX-License-Identifier: GPL-3.0-or-later
#include "exit_signals.h"

#include "atomic_file.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Carries SIGINT and SIGTERM from the signal handler to the event loop, since a handler can't
// safely emit a Qt signal. The first byte in the pipe activates the notifier, and readSignal then
// emits exitRequested. The pipe and the counter are globals because a handler receives no object.
int signalPipe[2] = { -1, -1 };
std::atomic<int> signalsSeen { 0 };

extern "C" void onExitSignal(int signalNumber)
{
    if (signalsSeen.fetch_add(1) == 0) {
        // write may change errno under the code that was interrupted.
        const int savedErrno = errno;
        const char byte = static_cast<char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
        errno = savedErrno;
        return;
    }
    removePendingTemporaryFiles();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void setHandler(void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace

cExitSignals::cExitSignals(QObject* parent)
    : QObject(parent)
{
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    signalsSeen.store(0);
    notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &cExitSignals::readSignal);
    // Installed last, when the notifier is already there to read the byte.
    setHandler(onExitSignal);
}

cExitSignals::~cExitSignals()
{
    if (notifier)
        setHandler(SIG_DFL);
}

void cExitSignals::readSignal()
{
    char bytes[16];
    // Reads until the non-blocking pipe is empty; leftover bytes would activate the notifier
    // again.
    while (::read(signalPipe[0], bytes, sizeof bytes) > 0) { }
    emit exitRequested();
}
