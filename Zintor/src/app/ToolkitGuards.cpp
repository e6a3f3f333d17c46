#include "ToolkitGuards.h"

#include <platform/XdgPaths.h>

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QStringList>

#include <sys/stat.h>

namespace Zintor {
namespace {

// Qt draws its windows' cursors through libXcursor, which opens the cursor themes' files with
// a blocking open on the main thread, from the user's own icon folders first: a FIFO there
// would hang each window as it is shown, the switcher's panel too.
void takeCursorsFromSystemFolders()
{
    const QString home = QDir::homePath() + u'/';
    QStringList folders;
    for (const QString& data : platform::xdgDataDirectories().mid(1)) {  // past the user's own
        if (!(data + u'/').startsWith(home)) {
            folders << data + QStringLiteral("/icons");
        }
    }
    folders << QStringLiteral("/usr/share/pixmaps");
    qputenv("XCURSOR_PATH", QFile::encodeName(folders.join(u':')));
}

// In a Plasma session Qt's own platform theme reads kdeglobals through QSettings, with a
// blocking open, before Pellix runs any code of its own: anything there but a regular file
// would hang the start. Qt's plain theme stands in then; Pellix draws with its own palettes.
void passOverUnreadableKdeSettings()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME")) {
        return;
    }
    struct stat status {};
    const QByteArray settings = QFile::encodeName(platform::configHome() + QStringLiteral("/kdeglobals"));
    if (::stat(settings.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        qputenv("QT_QPA_PLATFORMTHEME", "generic");
    }
}

}  // namespace

std::optional<QByteArray> toolkitSwitch(int argc, char** argv, const char* name)
{
    std::optional<QByteArray> value;
    for (int index = 1; index + 1 < argc; ++index) {
        QByteArray argument(argv[index]);
        if (argument.startsWith("--")) {
            argument.remove(0, 1);
        }
        if (argument == name) {
            value = argv[++index];
        }
    }
    return value;
}

void keepToolkitFromOutsideFiles()
{
    takeCursorsFromSystemFolders();
    passOverUnreadableKdeSettings();
}

void keepIconLoaderFromOutsideFiles()
{
    // Qt's icon loader reads theme indexes with a blocking open; Pellix's icons come from its
    // own reader, and the toolkit's standard icons (those of the update prompts) fall back to
    // the ones built into it. An empty list would mean Qt's default folders: the resources
    // stand in.
    QIcon::setThemeSearchPaths({QStringLiteral(":/icons")});
    QIcon::setFallbackSearchPaths({QStringLiteral(":/icons")});
}

}  // namespace Zintor
