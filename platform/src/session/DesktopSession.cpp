/*
 * Decides whether another process belongs to the same desktop session as this one. ofThisProcess
 * records the display and the login session; includes compares a process's display if its
 * environment can be read and falls back to the login session if not.
 */
#include <platform/DesktopSession.h>

#include <platform/BoundedFile.h>

#include <QList>
#include <QString>

#include <unistd.h>

namespace platform {
namespace {

// An environment is seldom more than a few kilobytes; one larger is left unread.
constexpr std::size_t maximumEnvironmentSize = 256 * 1024;
// A session id is a number; 4294967295 is the kernel's "none".
constexpr std::size_t maximumSessionIdSize = 32;
const QByteArray noLoginSession = QByteArrayLiteral("4294967295");

QString procFile(pid_t pid, const char* leaf)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(leaf));
}

std::optional<QByteArray> loginSessionOf(pid_t pid)
{
    const std::optional<QByteArray> text = readBoundedFile(procFile(pid, "sessionid"), maximumSessionIdSize);
    if (!text)
        return std::nullopt;
    const QByteArray id = text->trimmed();
    return id.isEmpty() || id == noLoginSession ? std::nullopt : std::optional(id);
}

// The first DISPLAY entry decides; one without a value counts as no display.
std::optional<QByteArray> displayIn(const QByteArray& environment)
{
    for (const QByteArray& entry : environment.split('\0')) {
        if (entry.startsWith("DISPLAY="))
            return entry.size() > 8 ? std::optional(normalizedDisplay(entry.mid(8))) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// Drops the screen number and the names for the local host, so that different spellings of one
// display compare equal: unix:0.0 and :0 both give :0, and host:1.0 gives host:1. Text without a
// colon comes back unchanged.
QByteArray normalizedDisplay(const QByteArray& display)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return display;
    const QByteArray host = display.left(colon);
    QByteArray number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    const bool local = host.isEmpty() || host == "unix" || host == "localhost";
    return (local ? QByteArray() : host) + ':' + number;
}

DesktopSession DesktopSession::ofThisProcess()
{
    DesktopSession session;
    if (const QByteArray display = qgetenv("DISPLAY"); !display.isEmpty())
        session.display = normalizedDisplay(display);
    session.loginSession = loginSessionOf(getpid());
    return session;
}

bool DesktopSession::includes(pid_t pid) const
{
    // A readable environment settles it, even if it names no display.
    if (const std::optional<QByteArray> environment = readBoundedFile(procFile(pid, "environ"), maximumEnvironmentSize))
        return displayIn(*environment) == display;
    const std::optional<QByteArray> theirs = loginSessionOf(pid);
    // An unknown session on either side is no ground for exclusion.
    return !loginSession || !theirs || *theirs == *loginSession;
}

}  // namespace platform
