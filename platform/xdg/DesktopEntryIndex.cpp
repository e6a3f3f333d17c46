#include "platform/DesktopEntryIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <tuple>
#include <utility>

namespace platform {

namespace {

// A bound on what one refresh reads, against folders filled by mistake or malice.
constexpr int kMaxEntryFiles = 20000;

const QString kDesktopSuffix = QStringLiteral(".desktop");

// File ids of the entries below one applications folder, sorted so that the result does
// not depend on directory order: "kde/konsole.desktop" has the id "kde-konsole.desktop".
QList<std::pair<QString, QString>> entryFiles(const QString& applicationsFolder, int budget)
{
    QList<std::pair<QString, QString>> files;  // (file id, path)
    const QDir root(applicationsFolder);
    // Symbolic links to folders are not followed: a link cycle would never end. The suffix is
    // compared here, not through a name filter, which would load a regular expression engine
    // for the life of the process.
    QDirIterator it(applicationsFolder, QDir::Files | QDir::Readable, QDirIterator::Subdirectories);
    while (it.hasNext() && files.size() < budget) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
            continue;
        QString id = root.relativeFilePath(path);
        id.replace(QLatin1Char('/'), QLatin1Char('-'));
        files.append({id, path});
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The executable's path as /proc/<pid>/exe would show it: absolute words resolved
// through links, bare words looked up on PATH.
QString resolvedExecutable(const QString& executable)
{
    if (executable.isEmpty())
        return {};
    const QString found = QDir::isAbsolutePath(executable) ? executable : QStandardPaths::findExecutable(executable);
    if (found.isEmpty())
        return {};
    const QString canonical = QFileInfo(found).canonicalFilePath();
    return canonical.isEmpty() ? found : canonical;
}

void insertFirst(QHash<QString, int>& map, const QString& key, int index)
{
    if (!key.isEmpty() && !map.contains(key))
        map.insert(key, index);
}

QString withoutDesktopSuffix(const QString& fileId)
{
    return fileId.endsWith(kDesktopSuffix) ? fileId.chopped(kDesktopSuffix.size()) : fileId;
}

// The entry names the window's WM_CLASS instance or class, ignoring case: as its
// StartupWMClass, as its file id, or as the last part of a reverse-domain file id
// ("org.example.editor.desktop" for the class "Editor").
bool describesWindow(const DesktopEntry& entry, const WindowIdentification& window)
{
    const QString id = withoutDesktopSuffix(entry.fileId);
    const QString lastPart = id.section(QLatin1Char('.'), -1);
    for (const QString& name : {window.wmClassInstance, window.wmClassClass}) {
        if (name.isEmpty())
            continue;
        for (const QString& candidate : {entry.startupWMClass, id, lastPart})
            if (candidate.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

}  // namespace

DesktopEntryIndex::DesktopEntryIndex(QStringList dataDirectories, DesktopEntryLocale locale)
    : m_dataDirectories(std::move(dataDirectories)), m_locale(std::move(locale))
{
    refresh();
}

void DesktopEntryIndex::refresh()
{
    m_entries.clear();
    for (QHash<QString, int>* map : {&m_byFileId, &m_byFileIdFolded, &m_byPath, &m_byWMClass, &m_byWMClassFolded})
        map->clear();
    m_byExecutablePath.clear();
    m_byExecutableName.clear();

    QSet<QString> takenIds;  // also the ids of Hidden entries, which mask later folders
    int budget = kMaxEntryFiles;
    for (const QString& dataDirectory : std::as_const(m_dataDirectories)) {
        const auto files = entryFiles(dataDirectory + QStringLiteral("/applications"), budget);
        budget -= static_cast<int>(files.size());
        for (const auto& [fileId, path] : files) {
            if (takenIds.contains(fileId))
                continue;
            std::optional<DesktopEntry> entry = readDesktopEntry(path, fileId, m_locale);
            if (!entry)
                continue;
            takenIds.insert(fileId);
            if (!entry->hidden)
                m_entries.push_back(std::move(*entry));
        }
    }

    // Shown entries first, so that on every lookup they win over NoDisplay ones.
    for (bool noDisplay : {false, true})
        for (int i = 0; i < static_cast<int>(m_entries.size()); ++i)
            if (m_entries[i].noDisplay == noDisplay)
                addToMaps(i);
}

void DesktopEntryIndex::addToMaps(int index)
{
    const DesktopEntry& entry = m_entries[index];
    insertFirst(m_byFileId, entry.fileId, index);
    insertFirst(m_byFileIdFolded, entry.fileId.toCaseFolded(), index);
    insertFirst(m_byPath, entry.path, index);
    insertFirst(m_byWMClass, entry.startupWMClass, index);
    insertFirst(m_byWMClassFolded, entry.startupWMClass.toCaseFolded(), index);
    // A terminal program's windows belong to the terminal emulator; its executable is
    // often an interpreter that windowed programs run on too.
    if (entry.terminal)
        return;
    for (auto [map, key] : {std::pair{&m_byExecutablePath, resolvedExecutable(entry.executable)},
                            std::pair{&m_byExecutableName, QFileInfo(entry.executable).fileName()}})
        if (!key.isEmpty())
            (*map)[key].append(index);
}

std::optional<DesktopEntry> DesktopEntryIndex::at(const QHash<QString, int>& map, const QString& key) const
{
    if (key.isEmpty())
        return std::nullopt;
    const auto found = map.constFind(key);
    if (found == map.constEnd())
        return std::nullopt;
    return m_entries[*found];
}

// Several entries often run one program: an application and its settings, a browser and
// its private window. The window's own facts decide first, then being shown in menus, then
// the plainest file id (companions add to the application's); the folder order only last.
std::optional<DesktopEntry> DesktopEntryIndex::chooseAmong(const QHash<QString, QList<int>>& map, const QString& key,
                                                           const WindowIdentification& window) const
{
    if (key.isEmpty())
        return std::nullopt;
    const auto found = map.constFind(key);
    if (found == map.constEnd())
        return std::nullopt;
    auto rank = [&](int index) {
        const DesktopEntry& entry = m_entries[index];
        return std::tuple(!describesWindow(entry, window), entry.noDisplay, entry.fileId.size());
    };
    const QList<int>& candidates = *found;
    return m_entries[*std::min_element(candidates.begin(), candidates.end(),
                                       [&](int a, int b) { return rank(a) < rank(b); })];
}

std::optional<DesktopEntry> DesktopEntryIndex::entry(const QString& fileId) const
{
    return at(m_byFileId, fileId);
}

std::optional<DesktopEntry> DesktopEntryIndex::match(const WindowIdentification& window) const
{
    if (!window.gtkApplicationId.isEmpty())
        if (auto found = at(m_byFileId, window.gtkApplicationId + kDesktopSuffix))
            return found;

    if (!window.kdeDesktopFile.isEmpty()) {
        auto found = QDir::isAbsolutePath(window.kdeDesktopFile)
                         ? at(m_byPath, QDir::cleanPath(window.kdeDesktopFile))
                         : at(m_byFileId, withoutDesktopSuffix(window.kdeDesktopFile) + kDesktopSuffix);
        if (found)
            return found;
    }

    // The instance first: it is the more specific (web applications share their browser's class).
    QStringList classes;
    for (const QString& name : {window.wmClassInstance, window.wmClassClass})
        if (!name.isEmpty() && !classes.contains(name))
            classes << name;
    for (bool folded : {false, true}) {
        for (const QString& name : std::as_const(classes))
            if (auto found = at(folded ? m_byWMClassFolded : m_byWMClass, folded ? name.toCaseFolded() : name))
                return found;
        for (const QString& name : std::as_const(classes)) {
            const QString id = name + kDesktopSuffix;
            if (auto found = at(folded ? m_byFileIdFolded : m_byFileId, folded ? id.toCaseFolded() : id))
                return found;
        }
    }

    if (!window.executablePath.isEmpty()) {
        if (auto found = chooseAmong(m_byExecutablePath, window.executablePath, window))
            return found;
        return chooseAmong(m_byExecutableName, QFileInfo(window.executablePath).fileName(), window);
    }
    return std::nullopt;
}

QString applicationName(const std::optional<DesktopEntry>& entry, const WindowIdentification& window)
{
    return withoutControlCharacters(entry && !entry->name.isEmpty() ? entry->name : window.wmClassClass);
}

QString withoutControlCharacters(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // C0, DEL and C1, and the marks that reorder or embed text: a name could otherwise
        // break the tile's line or make the text after it run the other way.
        const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f);
        const bool bidi = code == 0x061c || code == 0x200e || code == 0x200f || (code >= 0x202a && code <= 0x202e) ||
                          (code >= 0x2066 && code <= 0x2069);
        if (!control && !bidi)
            shown += c;
    }
    return shown;
}

}  // namespace platform
