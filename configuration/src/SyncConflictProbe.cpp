#include <MacConfiguration/SyncConflictProbe.h>

#include <string>

namespace MacConfiguration {

namespace {

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The text between prefix and suffix, when candidate is prefix + something + suffix.
bool middleBetween(std::string_view candidate, std::string_view prefix, std::string_view suffix,
                   std::string_view& middle)
{
    if (candidate.size() <= prefix.size() + suffix.size() || !startsWith(candidate, prefix) ||
        !endsWith(candidate, suffix)) {
        return false;
    }
    middle = candidate.substr(prefix.size(), candidate.size() - prefix.size() - suffix.size());
    return true;
}

}  // namespace

bool SyncConflictProbe::isConflictCopyName(std::string_view fileName, std::string_view candidate)
{
    const std::filesystem::path name{std::string(fileName)};
    const std::string stem = name.stem().string();
    const std::string extension = name.extension().string();

    std::string_view middle;
    if (middleBetween(candidate, stem + ".sync-conflict-", extension, middle)) {
        return true;
    }
    // Nextcloud and ownCloud write "(conflicted copy ...)", Dropbox "(<who>'s conflicted copy ...)".
    return middleBetween(candidate, stem + " (", ")" + extension, middle) &&
           middle.find("conflicted copy") != std::string_view::npos;
}

std::vector<std::filesystem::path> SyncConflictProbe::unresolvedConflictVersions(const std::filesystem::path& file)
{
    std::vector<std::filesystem::path> versions;
    const std::string fileName = file.filename().string();
    std::error_code error;
    // A folder that cannot be listed holds no conflict copy we could know of; reading the
    // file itself reports what is wrong.
    for (std::filesystem::directory_iterator it(file.parent_path(), error), end; !error && it != end;
         it.increment(error)) {
        if (isConflictCopyName(fileName, it->path().filename().string())) {
            versions.push_back(it->path());
        }
    }
    return versions;
}

}  // namespace MacConfiguration
