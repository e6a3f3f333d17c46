#pragma once

#include "platform/DesktopEntry.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace platform {

// What a running application's windows say about which program they belong to.
// Any field may be empty.
struct WindowIdentification {
    QString gtkApplicationId;  // _GTK_APPLICATION_ID, e.g. "org.example.Editor"
    QString kdeDesktopFile;  // _KDE_NET_WM_DESKTOP_FILE, a file id (with or without ".desktop") or a path
    QString wmClassInstance;  // WM_CLASS, first string (Latin-1, as ICCCM defines it)
    QString wmClassClass;  // WM_CLASS, second string
    QString executablePath;  // the process's /proc/<pid>/exe
};

// Every application entry of the XDG data folders, read once and kept until refresh().
// Matching looks only at the index, never at the disk, so it may run on the switch path.
// Building reads the disk: do it at start-up (or on a worker thread, moving the result in).
class DesktopEntryIndex {
public:
    DesktopEntryIndex() = default;  // empty: matches nothing
    // Reads "applications" below each data folder, the first folder winning for a file id.
    explicit DesktopEntryIndex(QStringList dataDirectories,
                               DesktopEntryLocale locale = DesktopEntryLocale::fromEnvironment());

    // Reads the folders again (after applications were installed or removed).
    void refresh();

    // The entries in force: neither Hidden nor masked by a Hidden one, by folder priority.
    const std::vector<DesktopEntry>& entries() const { return m_entries; }
    std::optional<DesktopEntry> entry(const QString& fileId) const;

    // The entry of an application, tried in this order: GTK application id, KDE desktop
    // file, WM_CLASS (instance, then class) against StartupWMClass, then against the file
    // id, each exactly and then ignoring case; last the executable, by resolved path and
    // then by name (never a Terminal entry's). Entries shown in menus win over NoDisplay
    // ones on every step. Of several entries running the same executable, the one that
    // names the window's WM_CLASS wins, then one shown in menus, then the shortest file id.
    std::optional<DesktopEntry> match(const WindowIdentification& window) const;

private:
    std::optional<DesktopEntry> at(const QHash<QString, int>& map, const QString& key) const;
    std::optional<DesktopEntry> chooseAmong(const QHash<QString, QList<int>>& map, const QString& key,
                                            const WindowIdentification& window) const;
    void addToMaps(int index);

    QStringList m_dataDirectories;
    DesktopEntryLocale m_locale;
    std::vector<DesktopEntry> m_entries;
    QHash<QString, int> m_byFileId;
    QHash<QString, int> m_byFileIdFolded;
    QHash<QString, int> m_byPath;
    QHash<QString, int> m_byWMClass;
    QHash<QString, int> m_byWMClassFolded;
    QHash<QString, QList<int>> m_byExecutablePath;  // every entry of the program, shown ones first
    QHash<QString, QList<int>> m_byExecutableName;
};

// The name an application goes by: its entry's (localised) Name, else its WM_CLASS class,
// without control characters; empty when neither is known.
QString applicationName(const std::optional<DesktopEntry>& entry, const WindowIdentification& window);

// The text without C0 and C1 control characters and bidirectional formatting marks.
QString withoutControlCharacters(const QString& text);

}  // namespace platform
