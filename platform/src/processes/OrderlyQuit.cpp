#include <platform/OrderlyQuit.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

int quitPipeWriteEnd = -1;

void requestQuit(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request, so a write that fails loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(quitPipeWriteEnd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

void quitOnTerminationSignals()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || quitPipeWriteEnd >= 0) {
        return;
    }
    int fds[2];
    // Without the pipe the signals keep their default action and end the process at once.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    quitPipeWriteEnd = fds[1];
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [readEnd = fds[0]] {
        char bytes[64];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {}
        QCoreApplication::quit();
    });

    struct sigaction action = {};
    action.sa_handler = requestQuit;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

}  // namespace platform
