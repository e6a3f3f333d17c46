#pragma once

#include <platform/FileStamp.h>
#include <platform/LoginItem.h>

#include <optional>

namespace platform {

// The login item of a freedesktop session: an autostart entry
// "$XDG_CONFIG_HOME/autostart/com.corvane.zintor.desktop" that runs the executable.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // executablePath is what the entry launches; empty when it cannot be resolved.
    explicit XdgAutostartLoginItem(const QString& executablePath);
    // The entry for the running executable, resolved through /proc/self/exe.
    static XdgAutostartLoginItem forThisProcess();

    LoginItemStatus status() const override;
    std::optional<LoginItemError> registerItem() override;
    std::optional<LoginItemError> unregisterItem() override;
    // Opens the autostart folder in the file manager when the folder exists; nothing else.
    void openSettings() override;

    static QString entryFilePath();

private:
    LoginItemStatus readStatus(const QString& path) const;

    QString executablePath_;
    // The status is asked every few seconds: it is read again only when the entry changed.
    struct Answer {
        QString path;
        std::optional<FileStamp> stamp;
        LoginItemStatus status;
    };
    mutable std::optional<Answer> lastAnswer_;
};

// One argument of a desktop entry's Exec line: quoted, with the characters the Desktop Entry
// rules reserve inside quotes escaped, "%" doubled, then escaped as a string value.
QString desktopEntryExecArgument(const QString& argument);

}  // namespace platform
