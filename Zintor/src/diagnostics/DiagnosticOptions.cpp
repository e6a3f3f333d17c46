/*
 * Turns the command line into diagnostic options, with switches as flags and screenshot paths made
 * absolute. The appearance and the panel screenshot are read only along with --preview; the
 * settings options and the shortcut check do not depend on it.
 */
#include <Zintor/DiagnosticOptions.h>

#include <platform/ProcessArguments.h>

#include <QFileInfo>

namespace Zintor {
namespace {

std::optional<QString> pathAfter(const QStringList& arguments, const QString& name)
{
    const QString path = platform::switchValue(arguments, name);
    // An empty value counts as no path, and the screenshot is then not scheduled.
    if (path.isEmpty()) {
        return std::nullopt;
    }
    // Resolved now, so the capture writes where the command was given whatever happens later.
    return QFileInfo(path).absoluteFilePath();
}

}  // namespace

DiagnosticOptions DiagnosticOptions::from(const QStringList& arguments)
{
    const auto has = [&arguments](const char* name) { return platform::hasSwitch(arguments, QLatin1String(name)); };
    DiagnosticOptions options;
    options.preview = has("--preview");
    options.verifyAppShortcuts = has("--verify-app-shortcuts");
    options.settingsScreenshot = pathAfter(arguments, QStringLiteral("--settings-screenshot"));
    options.settingsScrollToBottom = has("--settings-scroll-bottom");
    if (options.preview) {
        // With both switches given --light wins; with neither, previewAppearance keeps its
        // default.
        if (has("--light")) {
            options.previewAppearance = platform::WindowAppearance::light;
        } else if (has("--dark")) {
            options.previewAppearance = platform::WindowAppearance::dark;
        }
        options.panelScreenshot = pathAfter(arguments, QStringLiteral("--panel-screenshot"));
    }
    return options;
}

}  // namespace Zintor
