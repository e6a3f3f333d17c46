/*
 * Decides from a desktop entry whether its application can be started over D-Bus, and sends the
 * call that does so. The path overload checks the file name and size, then passes the file id and
 * contents to the parsing overload, which returns the id as bus name or nothing. That name goes to
 * activateThroughDBus, which derives the object path from it and reports the outcome through the
 * handler.
 */
#include "DBusActivation.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <algorithm>
#include <fstream>

namespace platform::x11 {
namespace {

// Desktop entries are small; a larger file is not read at all.
constexpr std::size_t maxEntryBytes = 64 * 1024;
constexpr std::size_t maxBusNameLength = 255;
constexpr int activationTimeoutMilliseconds = 5000;

// Accepts at least two elements separated by dots, each non-empty and not starting with a digit:
// "org.example" passes, "example" and "org.7zip" do not.
bool isValidBusName(std::string_view name) {
    if (name.empty() || name.size() > maxBusNameLength)
        return false;
    int elements = 0;
    std::size_t start = 0;
    // The bound includes the size itself so that a trailing dot is caught: for "org." the second
    // round starts at 4 and finds an empty element.
    while (start <= name.size()) {
        const auto end = std::min(name.find('.', start), name.size());
        const auto element = name.substr(start, end - start);
        if (element.empty() || (element[0] >= '0' && element[0] <= '9'))
            return false;
        for (char c : element) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                 c == '_' || c == '-';
            if (!allowed)
                return false;
        }
        ++elements;
        start = end + 1;
    }
    return elements >= 2;
}

std::string_view trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos)
        return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<std::string> dbusActivationName(std::string_view fileId, std::string_view contents) {
    if (!isValidBusName(fileId))
        return std::nullopt;
    bool inMainGroup = false;
    while (!contents.empty()) {
        const auto end = std::min(contents.find('\n'), contents.size());
        const auto line = trimmed(contents.substr(0, end));
        // The last line may lack a newline; end + 1 would then pass the end of the view, so it is
        // capped.
        contents.remove_prefix(std::min(end + 1, contents.size()));
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos)
            continue;
        // The first such key in the main group decides, and any value but exactly "true" means no
        // activation.
        if (trimmed(line.substr(0, equals)) == "DBusActivatable")
            return trimmed(line.substr(equals + 1)) == "true" ? std::optional(std::string(fileId)) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> dbusActivationName(const std::string& desktopEntryPath) {
    constexpr std::string_view suffix = ".desktop";
    const auto slash = desktopEntryPath.rfind('/');
    std::string_view fileName = desktopEntryPath;
    if (slash != std::string::npos)
        fileName.remove_prefix(slash + 1);
    // The length test also turns away a file called just ".desktop", whose id would be empty.
    if (fileName.size() <= suffix.size() || fileName.substr(fileName.size() - suffix.size()) != suffix)
        return std::nullopt;
    std::ifstream file(desktopEntryPath, std::ios::binary);
    if (!file)
        return std::nullopt;
    // One byte more than the limit is requested, so a file of 65537 bytes or more shows itself by
    // filling the buffer, while one of exactly 65536 is accepted.
    std::string contents(maxEntryBytes + 1, '\0');
    file.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    const auto length = static_cast<std::size_t>(file.gcount());
    if (length > maxEntryBytes)
        return std::nullopt;
    contents.resize(length);
    return dbusActivationName(fileName.substr(0, fileName.size() - suffix.size()), contents);
}

std::string applicationObjectPath(std::string_view busName) {
    std::string path = "/";
    // Hyphens are valid in bus names but not in object paths: "org.example.My-App" becomes
    // "/org/example/My_App".
    for (char c : busName)
        path += c == '.' ? '/' : c == '-' ? '_' : c;
    return path;
}

void activateThroughDBus(const std::string& busName, Workspace::OpenHandler handler) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Here the handler runs before the function returns, whereas after a sent call it runs
        // later from the event loop. Callers have to cope with both.
        handler("no session bus");
        return;
    }
    auto message = QDBusMessage::createMethodCall(QString::fromStdString(busName),
                                                  QString::fromStdString(applicationObjectPath(busName)),
                                                  QStringLiteral("org.freedesktop.Application"),
                                                  QStringLiteral("Activate"));
    message << QVariant::fromValue(QVariantMap{});
    // The watcher has no parent and has to outlive this function, so it is released with
    // deleteLater once the reply, an error or the timeout of 5000 milliseconds has finished it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, activationTimeoutMilliseconds));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [handler = std::move(handler)](QDBusPendingCallWatcher* finished) {
                         QDBusPendingReply<> reply = *finished;
                         finished->deleteLater();
                         if (reply.isError())
                             handler(reply.error().message().toStdString());
                         else
                             handler(std::nullopt);
                     });
}

}  // namespace platform::x11
