#include <platform/StandardDefaults.h>

#include <platform/JsonDefaultsStore.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/XdgPaths.h>

#include <QDir>
#include <QHash>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>

namespace platform {
namespace {

// QDir::tempPath() answers an empty path when TMPDIR names a missing folder, which would put
// the suite folder at the file system's root.
QString temporaryFolder()
{
    const QString configured = QDir::tempPath();
    return configured.isEmpty() ? QStringLiteral("/tmp") : configured;
}

// Made on first use and removed by its destructor when the process exits, so an isolated
// run leaves nothing behind. QTemporaryDir picks a random name and creates it owner-only.
std::atomic<bool> suiteFolderMade{false};

QTemporaryDir& privateSuiteFolder()
{
    static QTemporaryDir folder(temporaryFolder() + QStringLiteral("/pellix-defaults-XXXXXX"));
    suiteFolderMade = true;
    return folder;
}

// Without a folder the suite lives in memory; handing out the same object keeps it one suite.
std::shared_ptr<DefaultsStore> memorySuite(const QString& suiteName)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<DefaultsStore>> suites;
    const std::lock_guard lock(mutex);
    auto& suite = suites[suiteName];
    if (!suite) {
        suite = std::make_shared<MemoryDefaultsStore>(suiteName);
    }
    return suite;
}

}  // namespace

QString standardDefaultsFilePath()
{
    return configHome() + QStringLiteral("/Pellix/com.corvane.zintor.json");
}

std::shared_ptr<DefaultsStore> standardDefaults()
{
    static const std::shared_ptr<DefaultsStore> store = std::make_shared<JsonDefaultsStore>(standardDefaultsFilePath());
    return store;
}

std::shared_ptr<DefaultsStore> isolatedDefaults(const QString& suiteName)
{
    const QTemporaryDir& folder = privateSuiteFolder();
    if (!folder.isValid()) {
        return memorySuite(suiteName);
    }
    return std::make_shared<JsonDefaultsStore>(folder.filePath(suiteName + QStringLiteral(".json")), suiteName);
}

void removeIsolatedDefaults()
{
    if (suiteFolderMade) {
        privateSuiteFolder().remove();
    }
}

}  // namespace platform
