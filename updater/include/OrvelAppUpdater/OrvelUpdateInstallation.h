#pragma once

#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>
#include <OrvelAppUpdater/OrvelUpdateManifest.h>

#include <QByteArray>

#include <filesystem>
#include <memory>

namespace OrvelAppUpdater {

// What the update controller asks of the installer, so that its tests can stand in for it.
// Each operation throws as its OrvelUpdateInstaller counterpart does.
class OrvelUpdateInstallation {
public:
    virtual ~OrvelUpdateInstallation() = default;

    virtual std::filesystem::path prepare(const QByteArray& data, const OrvelUpdateManifest& manifest,
                                          const OrvelUpdateConfiguration& configuration) = 0;
    virtual void checkReplaceable(const std::filesystem::path& installed,
                                  const OrvelUpdateConfiguration& configuration) = 0;
    virtual void launchHelper(const std::filesystem::path& stagedApplication, const std::filesystem::path& installed,
                              const OrvelUpdateConfiguration& configuration) = 0;
};

// The installer itself.
std::shared_ptr<OrvelUpdateInstallation> standardInstallation();

}  // namespace OrvelAppUpdater
