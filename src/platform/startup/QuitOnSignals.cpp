/*
 * Turns termination signals into a normal quit: the handler writes a byte into a socket pair, and
 * a notifier on the other end reads it in the event loop, where Qt may be called.
 */
#include "platform/startup/QuitOnSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace calvenor {

namespace {

int g_pipe[2] = {-1, -1};

// Runs in signal context, so it keeps to write(), which is async-signal-safe; Qt calls, locks and
// allocation are not.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &byte, 1);
}

} // namespace

void quitOnSignals()
{
    // A second call finds the pair open and returns; if socketpair fails, the signals keep the
    // handling they had.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(g_pipe[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &action, nullptr);
}

} // namespace calvenor
