#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

namespace platform {

// What the switcher takes from one application's desktop entry.
struct DesktopEntry {
    QString fileId;  // e.g. "org.example.Editor.desktop", "kde-konsole.desktop"
    QString path;  // absolute path of the file
    QString name;  // Name, localised for the user's locale; may be empty
    QString icon;  // Icon: a theme icon name or an absolute path; may be empty
    QString startupWMClass;  // StartupWMClass; may be empty
    QString executable;  // first word of Exec, unquoted; only ever compared, never run
    bool dbusActivatable = false;
    bool noDisplay = false;
    bool terminal = false;  // runs inside a terminal emulator, so owns no window of its own
    bool hidden = false;  // a Hidden entry deletes the file id for lower-priority folders

    bool operator==(const DesktopEntry&) const = default;
};

// The locale keys a localised value is looked up under, most specific first:
// lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang.
class DesktopEntryLocale {
public:
    DesktopEntryLocale() = default;
    // A POSIX locale name such as "sr_RS.UTF-8@latin"; "C", "POSIX" and "" give no keys.
    static DesktopEntryLocale fromName(const QString& localeName);
    // LC_ALL, else LC_MESSAGES, else LANG: the category that picks message languages.
    static DesktopEntryLocale fromEnvironment();

    const QStringList& keys() const { return m_keys; }

private:
    QStringList m_keys;
};

// Entries larger than this are refused unread; real ones, even with many translations,
// are a small fraction of it.
inline constexpr std::size_t kMaxDesktopEntryBytes = 512 * 1024;

// Parses the [Desktop Entry] group of an entry's text. Lines that are not a group header,
// a comment or a well-formed key=value pair are skipped. Gives nothing for an entry that
// is not of Type=Application; a Hidden entry is returned (flagged) so that it can mask
// the same file id in lower-priority folders.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& text, const QString& fileId, const QString& path,
                                              const DesktopEntryLocale& locale);

// Reads (size-capped) and parses one file.
std::optional<DesktopEntry> readDesktopEntry(const QString& path, const QString& fileId,
                                             const DesktopEntryLocale& locale);

// The program an Exec value starts: its first word, with the Exec quoting rules undone.
// Empty when the value is empty, malformed (unterminated quote) or starts with a field code.
QString desktopEntryExecutable(const QString& exec);

}  // namespace platform
