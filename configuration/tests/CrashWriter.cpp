// Writes versions of a configuration file in a loop until it is killed, saying "w" on
// standard output after each write.
//   configuration_crash_writer <file> <lock folder> <first version>
#include <MacConfiguration/FlockFileCoordinator.h>
#include <MacConfiguration/SecureConfigurationRepository.h>
#include <MacConfiguration/SyncConflictProbe.h>

#include "CrashVersions.h"
#include "TemporaryFolder.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

#include <unistd.h>

using namespace MacConfiguration;

int main(int argc, char** argv)
{
    if (argc != 4) {
        return 2;
    }
    const std::filesystem::path file = argv[1];
    SecureConfigurationRepository repository(
        file, FilePlatform{std::make_shared<FlockFileCoordinator>(argv[2]), std::make_shared<SyncConflictProbe>()});
    if (std::filesystem::exists(file)) {
        repository.read();
    }
    for (long n = std::strtol(argv[3], nullptr, 10);; ++n) {
        repository.write(testing::bytes(testing::crashVersion(n)));
        if (::write(STDOUT_FILENO, "w", 1) != 1) {
            return 1;
        }
    }
}
