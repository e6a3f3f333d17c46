#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace platform {

// The per-user folder for the application's sockets and locks, found from the user alone so
// that every launch agrees on it, whatever environment it inherited (a desktop session, a
// terminal, a login item, a service without $XDG_RUNTIME_DIR): /run/user/<uid> when it is
// ours, else /tmp/pellix-<uid> (made owner-only when missing). PELLIX_RUNTIME_DIR, when it
// holds an absolute path, stands in for both: no session sets it, it keeps a test's copies
// apart from the user's. The folder is used only when it is a real folder (no symbolic link)
// of this user that neither group nor others can reach; otherwise none, with the reason in
// *why.
std::optional<std::filesystem::path> userRuntimeDirectory(QString* why = nullptr);

// The rule itself: sessionFolder when it is private, else fallbackFolder, made owner-only
// when missing and then accepted only when it is private.
std::optional<std::filesystem::path> runtimeDirectoryOf(const std::filesystem::path& sessionFolder,
                                                        const std::filesystem::path& fallbackFolder,
                                                        QString* why = nullptr);

// Makes folder owner-only when it is missing, then answers it only when it is private.
std::optional<std::filesystem::path> privateFolder(const std::filesystem::path& folder, QString* why = nullptr);

}  // namespace platform
