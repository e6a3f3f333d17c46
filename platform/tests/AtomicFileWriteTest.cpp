/*
 * Judges an atomic write by what it leaves in a temporary folder: the contents, the names and the
 * file's mode. Leftovers shaped like the writer's own temporaries must go, while names that merely
 * resemble them must stay.
 */
#include <platform/AtomicFileWrite.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <sys/stat.h>

namespace {

// Returned as a set because a directory is listed in no particular order.
std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string contents(const std::filesystem::path& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

TEST(AtomicFileWrite, RemovesOnlyOurStaleTemporaries)
{
    QTemporaryDir temporaryDir;
    const std::filesystem::path folder = temporaryDir.path().toStdString();
    const auto file = folder / "config.json";
    const std::set<std::string> notOurs = {
        "config.json.tmp",  // another program's naming
        ".config.json.abc.tmp",  // too short
        ".config.json.ABCDEFGHIJ.tmp",  // letters we never use
        ".other.json.abcdefghij.tmp",  // another file's temporary
        ".config.json.abcdefghij.tmp.bak",
    };
    for (const std::string& name : notOurs) {
        std::ofstream(folder / name) << "keep";
    }
    // These two fit the pattern: a dot, the file's name, a dot, ten digits or lower-case letters,
    // then .tmp.
    std::ofstream(folder / ".config.json.0123456789.tmp") << "stale";
    std::ofstream(folder / ".config.json.zzzzzzzzzz.tmp") << "stale";
    // "folder0000" is ten permitted characters as well, so only its being a directory spares this
    // one.
    std::filesystem::create_directory(folder / ".config.json.folder0000.tmp");

    ::umask(022);
    platform::writeFileAtomically(file, "new");
    EXPECT_EQ(contents(file), "new");
    std::set<std::string> expected = notOurs;
    expected.insert({"config.json", ".config.json.folder0000.tmp"});
    // Comparing the whole listing also shows that the write left no temporary of its own.
    EXPECT_EQ(namesIn(folder), expected);

    // The file's mode survives a replacement.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    platform::writeFileAtomically(file, "newer");
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // st_mode also carries the file type; 07777 keeps just the permission and special bits.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(contents(file), "newer");
    EXPECT_EQ(namesIn(folder), expected);
}
