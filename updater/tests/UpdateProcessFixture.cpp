// The program of the bundles the helper tests install: run as the update helper it does the
// helper's work; started any other way (the relaunch) it reports its arguments and what it
// inherited into the file PELLIX_TEST_RELAUNCH_REPORT names and exits.

#include <OrvelAppUpdater/OrvelUpdateHelper.h>

#include <platform/ProcessArguments.h>

#include <dirent.h>
#include <fstream>
#include <string>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main()
{
    const QStringList arguments = platform::processArguments();
    if (OrvelAppUpdater::OrvelUpdateHelper::runIfRequested(arguments)) {
        return 0;
    }
    const char* report = std::getenv("PELLIX_TEST_RELAUNCH_REPORT");
    if (!report) {
        return 1;
    }
    // Listed before the report itself is opened.
    std::string inherited;
    DIR* fds = opendir("/proc/self/fd");
    while (dirent* entry = fds ? readdir(fds) : nullptr) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && std::stoi(name) != dirfd(fds)) {
            inherited += ' ' + name;
        }
    }
    closedir(fds);
    const std::string partial = std::string(report) + ".partial";
    {
        std::ofstream out(partial);
        out << "fds" << inherited << "\narguments " << arguments.size() - 1 << '\n'
            << "exe " << std::filesystem::read_symlink("/proc/self/exe").string() << '\n'
            << "cwd " << std::filesystem::current_path().string() << '\n';
    }
    std::rename(partial.c_str(), report);
    return 0;
}
