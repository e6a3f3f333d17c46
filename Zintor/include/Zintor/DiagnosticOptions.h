#pragma once

#include <platform/AppearanceApplier.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace Zintor {

// What the command line asks of the application's diagnostic modes. Every switch is a whole
// argument: "--preview=1" is not "--preview", and "--settings-screenshot=f.png" asks for
// nothing. A screenshot switch without a following path asks for nothing either.
struct DiagnosticOptions {
    // "--preview": a second copy may run, a switch session opens at launch.
    bool preview = false;
    // "--verify-app-shortcuts": the key equivalent self-test; a second copy may run.
    bool verifyAppShortcuts = false;
    // In preview only: "--dark", or "--light", which wins over it.
    std::optional<platform::WindowAppearance> previewAppearance;
    // "--settings-screenshot" and its path, made absolute; "--settings-scroll-bottom" with it.
    std::optional<QString> settingsScreenshot;
    bool settingsScrollToBottom = false;
    // In preview only: "--panel-screenshot" and its path, made absolute.
    std::optional<QString> panelScreenshot;

    static DiagnosticOptions from(const QStringList& arguments);

    // Whether this process may run beside a copy that already runs.
    bool runsBesideAnotherCopy() const { return preview || verifyAppShortcuts; }
};

}  // namespace Zintor
