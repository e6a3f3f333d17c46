#include <platform/XdgAutostartLoginItem.h>

#include <platform/BoundedFile.h>
#include <platform/DesktopEntry.h>
#include <platform/XdgPaths.h>

#include "KeyFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace platform {
namespace {

// An autostart entry is a few lines; a larger file is not ours.
constexpr std::size_t maximumEntrySize = 64 * 1024;

// The string-value escapes of a desktop entry, applied over the Exec quoting.
QString escapedStringValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\':
            escaped += QStringLiteral("\\\\");
            break;
        case u'\n':
            escaped += QStringLiteral("\\n");
            break;
        case u'\t':
            escaped += QStringLiteral("\\t");
            break;
        case u'\r':
            escaped += QStringLiteral("\\r");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Whether the entry keeps the session from starting it: "Hidden=true" or
// "X-GNOME-Autostart-enabled=false" in its [Desktop Entry] group.
bool entryIsSwitchedOff(const QByteArray& content)
{
    bool switchedOff = false;
    readKeyFile(content, [&](const KeyFileLine& line) {
        if (line.group != "Desktop Entry" || !line.locale.isEmpty())
            return;
        switchedOff = switchedOff || (line.key == "Hidden" && line.value == "true") ||
                      (line.key == "X-GNOME-Autostart-enabled" && line.value == "false");
    });
    return switchedOff;
}

// The program an entry starts, as the session resolves it: a bare name through PATH, and every
// path by what it finally names, so a symbolic link to this executable counts as this one.
QString startedProgram(const QByteArray& content, const QString& entryPath)
{
    const std::optional<DesktopEntry> entry = parseDesktopEntry(content, QString(), entryPath, DesktopEntryLocale());
    if (!entry || entry->executable.isEmpty()) {
        return {};
    }
    // The program's own "%%" is a literal percent sign, like anywhere else in the line.
    const QString program = QString(entry->executable).replace(QStringLiteral("%%"), QStringLiteral("%"));
    const QString found = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

// The executable itself starts, with the marker as its only argument: no program in
// between could take a path holding "=" or any other character for something else.
QByteArray entryContent(const QString& executablePath)
{
    const QString exec = desktopEntryExecArgument(executablePath) + u' ' + QLatin1String(launchedAsLoginItemArgument);
    return QByteArrayLiteral("[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=Pellix\n") +
           "Exec=" + exec.toUtf8() + '\n' +
           QByteArrayLiteral("Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n");
}

}  // namespace

QString desktopEntryExecArgument(const QString& argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
            quoted += c;
        } else if (c == u'%') {
            quoted += QStringLiteral("%%");
        } else {
            quoted += c;
        }
    }
    quoted += u'"';
    return escapedStringValue(quoted);
}

XdgAutostartLoginItem::XdgAutostartLoginItem(const QString& executablePath) : executablePath_(executablePath) {}

XdgAutostartLoginItem XdgAutostartLoginItem::forThisProcess()
{
    // A replaced or deleted executable reads as "<path> (deleted)", which no longer exists.
    const QFileInfo executable(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    const bool resolved = executable.isFile() && executable.isExecutable();
    return XdgAutostartLoginItem(resolved ? executable.absoluteFilePath() : QString());
}

QString XdgAutostartLoginItem::entryFilePath()
{
    return configHome() + QStringLiteral("/autostart/com.corvane.zintor.desktop");
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    if (executablePath_.isEmpty()) {
        return LoginItemStatus::notFound;
    }
    // Rewriting the entry, replacing it or removing it changes its stamp. What the entry's
    // program path resolves to is taken as it was when the entry was last read.
    const QString path = entryFilePath();
    const std::optional<FileStamp> stamp = fileStampOf(path);
    if (!lastAnswer_ || lastAnswer_->path != path || lastAnswer_->stamp != stamp) {
        lastAnswer_ = Answer{path, stamp, readStatus(path)};
    }
    return lastAnswer_->status;
}

LoginItemStatus XdgAutostartLoginItem::readStatus(const QString& path) const
{
    // Missing, unreadable, oversized or not a regular file: nothing of ours starts at login.
    const std::optional<QByteArray> content = readBoundedFile(path, maximumEntrySize);
    if (!content || entryIsSwitchedOff(*content)) {
        return LoginItemStatus::notRegistered;
    }
    // An entry left by a moved or older copy starts something else: this one is not registered.
    const QString started = startedProgram(*content, path);
    const bool startsThisExecutable = !started.isEmpty() && started == QFileInfo(executablePath_).canonicalFilePath();
    return startsThisExecutable ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

std::optional<LoginItemError> XdgAutostartLoginItem::registerItem()
{
    if (executablePath_.isEmpty()) {
        const QString reason = QStringLiteral("The application's executable cannot be found.");
        return LoginItemError{reason, reason};
    }
    const QString path = entryFilePath();
    // A folder that cannot be made shows up as the save file's own error below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile entry(path);
    if (!entry.open(QIODevice::WriteOnly)) {
        return LoginItemError{{}, entry.errorString()};
    }
    entry.write(entryContent(executablePath_));
    if (!entry.commit()) {
        return LoginItemError{{}, entry.errorString()};
    }
    return std::nullopt;
}

std::optional<LoginItemError> XdgAutostartLoginItem::unregisterItem()
{
    QFile entry(entryFilePath());
    if (!entry.exists() || entry.remove()) {
        return std::nullopt;
    }
    return LoginItemError{{}, entry.errorString()};
}

}  // namespace platform

namespace platform {

void XdgAutostartLoginItem::openSettings()
{
    const QFileInfo folder(QFileInfo(entryFilePath()).absolutePath());
    if (folder.isDir()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder.absoluteFilePath()));
    }
}

}  // namespace platform
