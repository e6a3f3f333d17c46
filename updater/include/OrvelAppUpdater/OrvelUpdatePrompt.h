#pragma once

#include <QString>

#include <optional>

namespace OrvelAppUpdater {

struct OrvelUpdateManifest;

// What an update alert asks: the first button means yes, the second (when there is one) no.
struct OrvelUpdatePrompt {
    QString title;
    QString detail;
    std::optional<QString> releaseNotes;  // Markdown
    QString primary;
    std::optional<QString> secondary;

    // The offer to download a new release.
    static OrvelUpdatePrompt available(const OrvelUpdateManifest& manifest, const QString& appName);

    // The question whether to restart into a downloaded release.
    static OrvelUpdatePrompt ready(const OrvelUpdateManifest& manifest, const QString& appName);

    friend bool operator==(const OrvelUpdatePrompt&, const OrvelUpdatePrompt&) = default;
};

}  // namespace OrvelAppUpdater
