#pragma once

#include <MacConfiguration/SecureConfigurationRepository.h>

#include <memory>
#include <system_error>
#include <vector>

namespace MacConfiguration::testing {

// Runs the accessor, fails the coordination, or returns without running it.
class FakeCoordinator final : public FileCoordinator {
public:
    enum class Mode { run, fail, neverRun };

    Mode mode = Mode::run;
    int readings = 0;
    int writings = 0;

    static std::error_code failure() { return std::make_error_code(std::errc::resource_deadlock_would_occur); }

    void coordinateReading(const std::filesystem::path& file, const Accessor& accessor) override
    {
        // Counted before the mode is looked at, so failed and skipped coordinations count too.
        ++readings;
        coordinate(file, accessor);
    }
    void coordinateWriting(const std::filesystem::path& file, const Accessor& accessor) override
    {
        ++writings;
        coordinate(file, accessor);
    }

private:
    void coordinate(const std::filesystem::path& file, const Accessor& accessor)
    {
        if (mode == Mode::fail) {
            throw std::system_error(failure(), "coordination");
        }
        // With neverRun the call returns normally, as FlockFileCoordinator does when it gets no
        // lock.
        if (mode == Mode::run) {
            accessor(file);
        }
    }
};

class FakeConflictProbe final : public ConflictProbe {
public:
    std::vector<std::filesystem::path> versions;

    std::vector<std::filesystem::path> unresolvedConflictVersions(const std::filesystem::path&) override
    {
        return versions;
    }
};

struct FakeFilePlatform {
    std::shared_ptr<FakeCoordinator> coordinator = std::make_shared<FakeCoordinator>();
    std::shared_ptr<FakeConflictProbe> conflictProbe = std::make_shared<FakeConflictProbe>();

    // Hands out the same two objects the fields point to, so later changes to mode or versions
    // still take effect.
    FilePlatform platform() const { return {coordinator, conflictProbe}; }
};

}  // namespace MacConfiguration::testing
