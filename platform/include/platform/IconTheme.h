#pragma once

#include <QHash>
#include <QPair>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <tuple>
#include <vector>

namespace platform {

// Icon files are refused above this size, and raster images above this many pixels a side.
inline constexpr std::size_t kMaxIconFileBytes = 4 * 1024 * 1024;
inline constexpr int kMaxIconFilePixels = 4096;

// Reads an icon file into an image no larger than size x size: SVG is rendered at that
// size, a larger raster image is scaled down, a smaller one is returned as it is.
// Null for a missing, oversized or undecodable file. Needs no GUI application object.
QImage loadIconFile(const QString& path, int size);

// The icon theme the user chose, as desktops publish it: the XSETTINGS "Net/IconThemeName"
// when given (published), else "gtk-icon-theme-name" of the GTK settings files; empty when
// neither names one.
QString desktopIconThemeName(const std::optional<QString>& published);

// Finds application icons by name the way desktops do: in the chosen theme, the themes it
// inherits, "hicolor" and the themes toolkits fall back to (Adwaita) when installed, then
// in the plain pixmap folders. A theme that has the icon only smaller than asked yields to
// a later one that has it large enough or scalable. Theme indexes, folder listings and the
// answer for each icon (found or not) are read on first use and kept until refresh(); how
// many folders a theme names, how many are listed and how many names a listing keeps are
// bounded. It reads the disk: one thread at a time, off the main thread.
class IconTheme {
public:
    // themeFolders hold one folder per theme (e.g. ~/.icons, /usr/share/icons), most
    // important first; pixmapFolders hold icons directly (e.g. /usr/share/pixmaps).
    IconTheme(QString themeName, QStringList themeFolders, QStringList pixmapFolders);
    // The desktop's theme (desktopIconThemeName), else the current Qt icon theme when a GUI
    // application exists, else "hicolor", over ~/.icons, the XDG data folders' "icons" and
    // their "pixmaps" and /usr/share/pixmaps.
    static IconTheme fromEnvironment(const std::optional<QString>& publishedThemeName = std::nullopt);

    // The file for an Icon value: an absolute path is taken as it is (when it exists);
    // a name is looked up, preferring the size closest to and not below the request.
    // Empty when nothing is found or the value is neither (e.g. a relative path).
    QString findIconFile(const QString& icon, int size) const;
    QImage loadIcon(const QString& icon, int size) const;

    void refresh();

private:
    struct Directory {
        QString path;  // relative to the theme folder
        int minSize = 0, maxSize = 0;  // pixels
        bool scalable = false;
    };
    struct Theme {
        std::vector<Directory> directories;
        QStringList inherits;
        QStringList roots;  // the theme's folder in each icon folder that has one
    };

    const Theme& theme(const QString& name) const;
    QStringList themeChain() const;
    // Fits the size; else the nearest larger; else the nearest smaller. Fixed sizes before
    // scalable ones on a tie.
    using Rank = std::tuple<int, int, bool>;
    struct Found {
        QString path;  // empty: not in the theme
        Rank rank;
    };
    Found findInTheme(const QString& themeName, const QString& name, int size) const;
    QString findInFolder(const QString& folder, const QString& name) const;
    const QSet<QString>& listing(const QString& folder) const;
    QString lookUp(const QString& icon, int size) const;

    QString m_themeName;
    QStringList m_themeFolders;
    QStringList m_pixmapFolders;
    mutable QHash<QString, Theme> m_themes;
    mutable QHash<QString, QSet<QString>> m_listings;
    mutable QHash<QPair<QString, int>, QString> m_found;
};

}  // namespace platform
