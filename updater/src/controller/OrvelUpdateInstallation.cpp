/*
 * Puts the OrvelUpdateInstaller functions behind the OrvelUpdateInstallation interface, so the
 * controller can be given another implementation. Each override passes its arguments straight on
 * and adds no checks.
 */
#include <OrvelAppUpdater/OrvelUpdateInstallation.h>
#include <OrvelAppUpdater/OrvelUpdateInstaller.h>

namespace OrvelAppUpdater {
namespace {

class StandardInstallation final : public OrvelUpdateInstallation {
public:
    std::filesystem::path prepare(const QByteArray& data, const OrvelUpdateManifest& manifest,
                                  const OrvelUpdateConfiguration& configuration) override
    {
        // Nothing is caught in these overrides: an exception from the installer reaches the
        // caller, and OrvelUpdater relies on that to learn of a failure.
        return OrvelUpdateInstaller::prepare(data, manifest, configuration);
    }
    void checkReplaceable(const std::filesystem::path& installed,
                          const OrvelUpdateConfiguration& configuration) override
    {
        OrvelUpdateInstaller::checkReplaceable(installed, configuration);
    }
    void launchHelper(const std::filesystem::path& stagedApplication, const std::filesystem::path& installed,
                      const OrvelUpdateConfiguration& configuration) override
    {
        OrvelUpdateInstaller::launchHelper(stagedApplication, installed, configuration);
    }
};

}  // namespace

std::shared_ptr<OrvelUpdateInstallation> standardInstallation()
{
    // The class has no state, so one instance can be shared by everyone who asks.
    static const auto installation = std::make_shared<StandardInstallation>();
    return installation;
}

}  // namespace OrvelAppUpdater
