/*
 * Starts a program in its own session, with / as working directory and this process's environment,
 * and returns its pid without waiting for it. The spawn settings live in small structs whose
 * destructors release them also when check throws.
 */
#include <platform/DetachedProcess.h>

#include <platform/FileDescriptor.h>

#include <spawn.h>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

// The pointers borrow the strings' storage, so texts must outlive the result and stay unchanged.
// The closing null ends the list for posix_spawn.
std::vector<char*> pointerArray(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

// The posix_spawn functions return the error number instead of setting errno, so it is passed on
// explicitly.
void check(int error, const char* operation, const std::filesystem::path& executable)
{
    if (error != 0) {
        throwErrno(operation, executable, error);
    }
}

}  // namespace

pid_t spawnDetached(const std::filesystem::path& executable, const std::vector<std::string>& arguments)
{
    FileActions files;
    // Descriptors without close-on-exec (the single-instance lock among them) would
    // otherwise live on in the new process.
    check(posix_spawn_file_actions_addclosefrom_np(&files.actions, STDERR_FILENO + 1), "posix_spawn", executable);
    check(posix_spawn_file_actions_addchdir_np(&files.actions, "/"), "posix_spawn", executable);
    SpawnAttributes attributes;
    check(posix_spawnattr_setflags(&attributes.attributes, POSIX_SPAWN_SETSID), "posix_spawn", executable);

    // arguments is the whole argv: its first element is the name the program sees for itself, and
    // executable is not added.
    std::vector<char*> argv = pointerArray(arguments);
    pid_t pid = -1;
    check(posix_spawn(&pid, executable.c_str(), &files.actions, &attributes.attributes, argv.data(), environ),
          "posix_spawn", executable);
    return pid;
}

}  // namespace platform
