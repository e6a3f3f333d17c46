#include "platform/IconTheme.h"

#include "platform/BoundedFile.h"
#include "platform/XdgPaths.h"

#include "KeyFile.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>

#include <algorithm>
#include <limits>
#include <tuple>

namespace platform {

namespace {

constexpr std::size_t kMaxThemeIndexBytes = 1024 * 1024;
const QString kFallbackTheme = QStringLiteral("hicolor");
// What GTK falls back to after hicolor; programs name icons that only it has.
const QStringList kToolkitFallbackThemes = {QStringLiteral("Adwaita")};
constexpr std::size_t kMaxGtkSettingsBytes = 64 * 1024;
const QStringList kIconExtensions = {QStringLiteral(".png"), QStringLiteral(".svg"), QStringLiteral(".xpm")};
// Real themes have a few hundred folders and a few thousand icons in one; a theme from outside
// may claim far more, and every folder a look-up visits is listed and kept.
constexpr int kMaxThemeDirectories = 1024;
constexpr int kMaxListedFolders = 4096;
constexpr int kMaxListingNames = 16384;

// A theme or icon name must not reach outside the folder it is looked up in.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

int toInt(const QByteArray& text, int fallback)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 && value <= 65536 ? value : fallback;
}

QStringList splitList(const QByteArray& text)
{
    QStringList items;
    for (const QByteArray& item : text.split(','))
        if (const QString name = QString::fromUtf8(item.trimmed()); isPlainName(name))
            items << name;
    return items;
}

}  // namespace

QImage loadIconFile(const QString& path, int size)
{
    if (size <= 0)
        return {};
    std::optional<QByteArray> data = readBoundedFile(path, kMaxIconFileBytes);
    // Compressed SVG would be inflated without a bound by the SVG reader, so a small file
    // could claim gigabytes; such icons are rare enough to go without.
    if (!data || data->startsWith("\x1f\x8b"))
        return {};
    QBuffer buffer(&*data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setDecideFormatFromContent(true);
    const QSize natural = reader.size();
    const bool vector = reader.format() == "svg" || reader.format() == "svgz";
    if (vector) {
        const QSize target = natural.isValid() && !natural.isEmpty() ? natural.scaled(size, size, Qt::KeepAspectRatio)
                                                                     : QSize(size, size);
        reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    } else if (!natural.isValid() || natural.isEmpty() || natural.width() > kMaxIconFilePixels ||
               natural.height() > kMaxIconFilePixels) {
        // Checked from the header, before a decoder allocates what a hostile file declares.
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

IconTheme::IconTheme(QString themeName, QStringList themeFolders, QStringList pixmapFolders)
    : m_themeName(isPlainName(themeName) ? std::move(themeName) : kFallbackTheme),
      m_themeFolders(std::move(themeFolders)), m_pixmapFolders(std::move(pixmapFolders))
{}

QString desktopIconThemeName(const std::optional<QString>& published)
{
    if (published && isPlainName(*published))
        return *published;
    const QStringList files{configHome() + QStringLiteral("/gtk-3.0/settings.ini"),
                            configHome() + QStringLiteral("/gtk-4.0/settings.ini"),
                            QStringLiteral("/etc/gtk-3.0/settings.ini")};
    for (const QString& file : files) {
        const std::optional<QByteArray> text = readBoundedFile(file, kMaxGtkSettingsBytes);
        if (!text)
            continue;
        QString name;
        readKeyFile(*text, [&name](const KeyFileLine& line) {
            if (line.group == "Settings" && line.key == "gtk-icon-theme-name" && line.locale.isEmpty())
                name = QString::fromUtf8(line.value);
        });
        if (isPlainName(name))
            return name;
    }
    return {};
}

IconTheme IconTheme::fromEnvironment(const std::optional<QString>& publishedThemeName)
{
    QString themeName = desktopIconThemeName(publishedThemeName);
    if (themeName.isEmpty() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        themeName = QIcon::themeName();
    QStringList themeFolders{QDir::homePath() + QStringLiteral("/.icons")};
    QStringList pixmapFolders;
    for (const QString& dataDirectory : xdgDataDirectories()) {
        themeFolders << dataDirectory + QStringLiteral("/icons");
        pixmapFolders << dataDirectory + QStringLiteral("/pixmaps");
    }
    const QString systemPixmaps = QStringLiteral("/usr/share/pixmaps");
    if (!pixmapFolders.contains(systemPixmaps))
        pixmapFolders << systemPixmaps;
    return IconTheme(themeName.isEmpty() ? kFallbackTheme : themeName, themeFolders, pixmapFolders);
}

void IconTheme::refresh()
{
    m_themes.clear();
    m_listings.clear();
    m_found.clear();
}

const IconTheme::Theme& IconTheme::theme(const QString& name) const
{
    if (const auto found = m_themes.constFind(name); found != m_themes.constEnd())
        return *found;
    Theme& theme = m_themes[name];
    // A theme's folders may be spread over several icon folders; those without it are never
    // listed, which spares a huge theme's thousands of folders in each of them.
    for (const QString& folder : m_themeFolders)
        if (QFileInfo(folder + QLatin1Char('/') + name).isDir())
            theme.roots << folder + QLatin1Char('/') + name;
    for (const QString& folder : m_themeFolders) {
        const std::optional<QByteArray> index =
            readBoundedFile(folder + QLatin1Char('/') + name + QStringLiteral("/index.theme"), kMaxThemeIndexBytes);
        if (!index)
            continue;
        // The header names the folders; only the groups of those kept are collected, so that
        // an index of thousands of groups costs no more than the folders it may list.
        QByteArrayList directoryNames;
        QHash<QByteArray, QByteArray> header;
        readKeyFile(*index, [&](const KeyFileLine& line) {
            if (line.locale.isEmpty() && line.group == "Icon Theme")
                header.insert(line.key, line.value);
        });
        theme.inherits = splitList(header.value("Inherits"));
        // Walked rather than split: the list may be far longer than what is kept of it.
        const QByteArray directories = header.value("Directories");
        for (qsizetype start = 0; start <= directories.size() && directoryNames.size() < kMaxThemeDirectories;) {
            qsizetype end = directories.indexOf(',', start);
            if (end < 0)
                end = directories.size();
            const QByteArray trimmed = directories.mid(start, end - start).trimmed();
            if (!trimmed.isEmpty() && !trimmed.contains("..") && !directoryNames.contains(trimmed))
                directoryNames << trimmed;
            start = end + 1;
        }
        QHash<QByteArray, QHash<QByteArray, QByteArray>> groups;
        const QSet<QByteArray> wanted(directoryNames.begin(), directoryNames.end());
        readKeyFile(*index, [&](const KeyFileLine& line) {
            if (line.locale.isEmpty() && wanted.contains(line.group))
                groups[line.group].insert(line.key, line.value);
        });
        for (const QByteArray& directoryName : directoryNames) {
            const auto group = groups.constFind(directoryName);
            if (group == groups.constEnd())
                continue;
            const int nominal = toInt(group->value("Size"), 0);
            if (nominal == 0)
                continue;
            const int scale = toInt(group->value("Scale"), 1);
            const QByteArray type = group->value("Type", "Threshold");
            Directory directory{QString::fromUtf8(directoryName), nominal, nominal, type == "Scalable"};
            if (type == "Scalable") {
                directory.minSize = toInt(group->value("MinSize"), nominal);
                directory.maxSize = toInt(group->value("MaxSize"), nominal);
            } else if (type != "Fixed") {
                const int threshold = toInt(group->value("Threshold"), 2);
                directory.minSize = std::max(1, nominal - threshold);
                directory.maxSize = nominal + threshold;
            }
            directory.minSize *= scale;
            directory.maxSize *= scale;
            theme.directories.push_back(std::move(directory));
        }
        break;  // the first folder with an index defines the theme
    }
    return theme;
}

// The chosen theme, what it inherits (depth first, each once), then hicolor, then the
// toolkits' own fallbacks.
QStringList IconTheme::themeChain() const
{
    QStringList chain;
    QStringList pending{m_themeName};
    while (!pending.isEmpty() && chain.size() < 64) {
        const QString name = pending.takeFirst();
        if (chain.contains(name))
            continue;
        chain << name;
        pending = theme(name).inherits + pending;
    }
    for (const QString& fallback : QStringList{kFallbackTheme} + kToolkitFallbackThemes)
        if (!chain.contains(fallback))
            chain << fallback;
    return chain;
}

const QSet<QString>& IconTheme::listing(const QString& folder) const
{
    if (const auto found = m_listings.constFind(folder); found != m_listings.constEnd())
        return *found;
    // Past the budget a folder counts as empty: the look-up stays bounded in time and memory.
    static const QSet<QString> unlisted;
    if (m_listings.size() >= kMaxListedFolders)
        return unlisted;
    QSet<QString> names;
    for (QDirIterator it(folder, QDir::Files | QDir::Readable); it.hasNext() && names.size() < kMaxListingNames;)
        names.insert(it.nextFileInfo().fileName());
    return m_listings[folder] = std::move(names);
}

QString IconTheme::findInFolder(const QString& folder, const QString& name) const
{
    const QSet<QString>& names = listing(folder);
    for (const QString& extension : kIconExtensions)
        if (names.contains(name + extension))
            return folder + QLatin1Char('/') + name + extension;
    return {};
}

IconTheme::Found IconTheme::findInTheme(const QString& themeName, const QString& name, int size) const
{
    // On a tie of ranks the theme's own order decides.
    Rank bestRank{std::numeric_limits<int>::max(), 0, false};
    QString best;
    const Theme& themed = theme(themeName);
    for (const Directory& directory : themed.directories) {
        Rank rank;
        if (size >= directory.minSize && size <= directory.maxSize)
            rank = {0, 0, directory.scalable};
        else if (directory.minSize > size)
            rank = {1, directory.minSize - size, directory.scalable};
        else
            rank = {2, size - directory.maxSize, directory.scalable};
        if (!(rank < bestRank))
            continue;
        for (const QString& root : themed.roots) {
            const QString path = findInFolder(root + QLatin1Char('/') + directory.path, name);
            if (!path.isEmpty()) {
                bestRank = rank;
                best = path;
                break;
            }
        }
    }
    return {best, bestRank};
}

QString IconTheme::findIconFile(const QString& icon, int size) const
{
    // A miss costs the most (every folder of every theme), and an application asks again
    // each time it is launched: both answers are kept.
    const auto key = qMakePair(icon, size);
    if (const auto found = m_found.constFind(key); found != m_found.constEnd())
        return *found;
    return m_found[key] = lookUp(icon, size);
}

QString IconTheme::lookUp(const QString& icon, int size) const
{
    if (QDir::isAbsolutePath(icon))
        return QFileInfo(icon).isFile() ? QDir::cleanPath(icon) : QString();
    if (!isPlainName(icon))
        return {};
    // Entries often name the file rather than the icon ("editor.png").
    QString name = icon;
    for (const QString& extension : kIconExtensions)
        if (name.endsWith(extension, Qt::CaseInsensitive) && name.size() > extension.size())
            name.chop(extension.size());
    // Only smaller than asked: a later theme may have it large enough.
    constexpr int smaller = 2;
    Found smallerOnly{{}, {std::numeric_limits<int>::max(), 0, false}};
    for (const QString& themeName : themeChain()) {
        Found found = findInTheme(themeName, name, size);
        if (found.path.isEmpty())
            continue;
        if (std::get<0>(found.rank) < smaller)
            return found.path;
        if (found.rank < smallerOnly.rank)
            smallerOnly = std::move(found);
    }
    if (!smallerOnly.path.isEmpty())
        return smallerOnly.path;
    for (const QString& folder : m_pixmapFolders) {
        if (QString path = findInFolder(folder, name); !path.isEmpty())
            return path;
        if (name != icon && listing(folder).contains(icon))
            return folder + QLatin1Char('/') + icon;
    }
    return {};
}

QImage IconTheme::loadIcon(const QString& icon, int size) const
{
    const QString path = findIconFile(icon, size);
    return path.isEmpty() ? QImage() : loadIconFile(path, size);
}

}  // namespace platform
