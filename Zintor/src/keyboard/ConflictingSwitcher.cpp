/*
 * Finds a running process of the given desktop session that belongs to a bundle with a given
 * folder name, and yields a name to display for it. The checks go from cheap to costly: the path's
 * text, the bundle's folder name, then the bundle's info. The scan hands these checks to its
 * process list and reports the first hit of each refresh.
 */
#include <Zintor/ConflictingSwitcher.h>

#include <platform/BundleInfo.h>

#include <QFileInfo>

namespace Zintor {
namespace {

const QLatin1String bundleSuffix(".app");

}  // namespace

bool mayBelongToBundle(const QString& executable)
{
    for (const QStringView component : QStringView(executable).split(QLatin1Char('/'))) {
        // The size test turns away a folder called just ".app"; "/opt/Foo.app/bin/foo" passes by
        // its "Foo.app" component.
        if (component.size() > bundleSuffix.size() && component.endsWith(bundleSuffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

std::optional<QString> conflictingSwitcherName(const QString& executable, QLatin1String bundleName)
{
    if (!mayBelongToBundle(executable))
        return std::nullopt;
    const QString bundle = platform::BundleInfo::bundlePathOfExecutable(executable);
    if (bundle.isEmpty())
        return std::nullopt;
    const QString folder = QFileInfo(bundle).fileName();
    if (folder.compare(bundleName, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const std::optional<platform::BundleInfo> info = platform::BundleInfo::load(bundle);
    const std::optional<QString> name = info ? info->text(QStringLiteral("CFBundleName")) : std::nullopt;
    if (name && !name->trimmed().isEmpty())
        return *name;
    // Info that cannot be loaded, or a missing or blank CFBundleName, does not hide the conflict:
    // "Foo.app" is then reported as "Foo".
    return folder.chopped(bundleSuffix.size());
}

ConflictingSwitcherScan::ConflictingSwitcherScan(QLatin1String bundleName, platform::DesktopSession desktop)
    : processes_({mayBelongToBundle, [bundleName, desktop = std::move(desktop)](const platform::UserProcess& process) {
                      std::optional<QString> name = conflictingSwitcherName(process.executable, bundleName);
                      // The session is asked only about processes whose bundle already matched.
                      return name && desktop.includes(process.pid) ? name : std::nullopt;
                  }})
{}

std::optional<QString> ConflictingSwitcherScan::find()
{
    const std::vector<platform::UserProcess>& running = processes_.refresh();
    return running.empty() ? std::nullopt : std::optional(running.front().name);
}

}  // namespace Zintor
