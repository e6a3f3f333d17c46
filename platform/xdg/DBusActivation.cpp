/*
 * Launches a desktop entry's application through a method call on the session bus.
 * dbusActivationName decides whether an entry qualifies and yields the bus name, which
 * activateThroughDBus then uses both as the destination and as the source of the object path. The
 * outcome comes back only through the handler: an empty optional for success, an error text
 * otherwise.
 */
#include "DBusActivation.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>

namespace platform::x11 {
namespace {

constexpr std::size_t maxBusNameLength = 255;
constexpr int activationTimeoutMilliseconds = 5000;

bool isValidBusName(std::string_view name)
{
    if (name.empty() || name.size() > maxBusNameLength)
        return false;
    int elements = 0;
    std::size_t start = 0;
    // The bound includes the size itself so that a trailing dot is caught: for "org.example."
    // start reaches 12, the size, and the empty last element is refused.
    while (start <= name.size()) {
        const auto end = std::min(name.find('.', start), name.size());
        const auto element = name.substr(start, end - start);
        if (element.empty() || (element[0] >= '0' && element[0] <= '9'))
            return false;
        for (char c : element) {
            const bool allowed =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
            if (!allowed)
                return false;
        }
        ++elements;
        start = end + 1;
    }
    return elements >= 2;
}

}  // namespace

std::optional<std::string> dbusActivationName(const DesktopEntry& entry)
{
    const QLatin1String suffix(".desktop");
    if (!entry.dbusActivatable || !entry.fileId.endsWith(suffix))
        return std::nullopt;
    const std::string name = entry.fileId.chopped(suffix.size()).toStdString();
    if (!isValidBusName(name))
        return std::nullopt;
    return name;
}

std::string applicationObjectPath(std::string_view busName)
{
    std::string path = "/";
    // Bus names may contain dashes but object paths may not, so "org.example.my-app" becomes
    // "/org/example/my_app".
    for (char c : busName)
        path += c == '.' ? '/' : c == '-' ? '_' : c;
    return path;
}

void activateThroughDBus(const std::string& busName, Workspace::OpenHandler handler)
{
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // This failure is reported before the function returns; the others arrive later, with the
        // reply or the timeout.
        handler("no session bus");
        return;
    }
    auto message = QDBusMessage::createMethodCall(
        QString::fromStdString(busName), QString::fromStdString(applicationObjectPath(busName)),
        QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    message << QVariant::fromValue(QVariantMap{});
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, activationTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [handler = std::move(handler)](QDBusPendingCallWatcher* finished) {
                         QDBusPendingReply<> reply = *finished;
                         // The watcher has no parent and must free itself, deferred because this
                         // lambda runs inside its own signal.
                         finished->deleteLater();
                         if (reply.isError())
                             handler(reply.error().message().toStdString());
                         else
                             handler(std::nullopt);
                     });
}

}  // namespace platform::x11
