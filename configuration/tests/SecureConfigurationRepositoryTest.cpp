/*
 * Tests that a repository writes only over the bytes it last read or wrote, and that a refused
 * operation alters neither the file nor what the repository knows. The files are real, while a
 * fake coordinator and a fake conflict probe let a test switch failures on at will. Checks mostly
 * look at the error, the bytes on disk and revision(), which goes up by one with each successful
 * read, write or replace. Refusals by the repository's own rules carry a Kind; errors of the
 * system or the coordinator come through as std::system_error.
 */
#include <MacConfiguration/SecureConfigurationError.h>
#include <MacConfiguration/SecureConfigurationRepository.h>
#include <MacConfiguration/StandardPath.h>
#include <MacConfiguration/SyncConflictProbe.h>

#include "FakeFilePlatform.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace MacConfiguration;
using namespace MacConfiguration::testing;
using Kind = SecureConfigurationError::Kind;

namespace {

// Runs the operation and turns the expected exception into a value to compare. An exception of
// another type is not caught and fails the test by itself.
template <typename Operation> Kind failureOf(Operation operation)
{
    try {
        operation();
    } catch (const SecureConfigurationError& error) {
        return error.kind();
    }
    // FAIL() returns without a value and so cannot be used in a function with a result;
    // ADD_FAILURE() records the failure and carries on. The kind returned below is only a filler.
    ADD_FAILURE() << "no SecureConfigurationError thrown";
    return Kind::unavailable;
}

// The counterpart of failureOf for errors passed through from the system. The code it returns can
// be compared with a std::errc value or with another code.
template <typename Operation> std::error_code systemFailureOf(Operation operation)
{
    try {
        operation();
    } catch (const std::system_error& error) {
        return error.code();
    }
    ADD_FAILURE() << "no std::system_error thrown";
    // An empty code means success, so it matches none of the errors the tests expect.
    return {};
}

class RepositoryTest : public ::testing::Test {
protected:
    TemporaryFolder folder;
    FakeFilePlatform fakes;
    std::filesystem::path file = folder / "Pellix" / "config.json";

    // Reads file at the time of the call, so a test may point it elsewhere first. Each call gives
    // a new repository that has seen nothing yet.
    SecureConfigurationRepository repository() { return SecureConfigurationRepository(file, fakes.platform()); }
    void createFile(const std::string& text)
    {
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, text);
    }
};

}  // namespace

TEST(SecureConfigurationError, KeepsItsFixedTexts)
{
    // Compared byte for byte, so a changed punctuation mark fails as much as a changed word.
    EXPECT_STREQ(SecureConfigurationError(Kind::externalChange).what(),
                 "配置已被其它设备或程序修改，请重新加载后再编辑。");
    EXPECT_STREQ(SecureConfigurationError(Kind::conflict).what(),
                 "iCloud 配置存在冲突版本，请在访达中处理后重新加载。");
    EXPECT_STREQ(SecureConfigurationError(Kind::unavailable).what(), "配置文件暂不可用。");
    EXPECT_STREQ(SecureConfigurationError(Kind::tooLarge).what(), "配置文件超过 5 MB。");
    EXPECT_EQ(SecureConfigurationError(Kind::conflict), SecureConfigurationError(Kind::conflict));
    EXPECT_FALSE(SecureConfigurationError(Kind::conflict) == SecureConfigurationError(Kind::tooLarge));
}

TEST_F(RepositoryTest, FirstWriteCreatesTheFolderChain)
{
    file = folder / "a" / "b" / "c" / "config.json";
    auto repo = repository();
    // Before any read or write there are no known bytes, so nothing can be current.
    EXPECT_FALSE(repo.isCurrent(bytes("{}")));

    repo.write(bytes("{}"));

    EXPECT_EQ(readFile(file), "{}");
    EXPECT_EQ(repo.revision(), 1);
    EXPECT_TRUE(repo.isCurrent(bytes("{}")));
    // Creating three folders and the file still takes a single coordinated write.
    EXPECT_EQ(fakes.coordinator->writings, 1);
}

TEST_F(RepositoryTest, FirstWriteOverAnExistingFileIsAnExternalChange)
{
    createFile("theirs");
    auto repo = repository();

    // A repository that has read nothing expects no file at all, so finding one means somebody
    // else made it.
    EXPECT_EQ(failureOf([&] { repo.write(bytes("mine")); }), Kind::externalChange);
    EXPECT_EQ(readFile(file), "theirs");
    EXPECT_EQ(repo.revision(), 0);
}

TEST_F(RepositoryTest, WritesOnlyOverTheBytesItLastSaw)
{
    createFile("one");
    auto repo = repository();
    EXPECT_EQ(repo.read(), bytes("one"));
    EXPECT_TRUE(repo.isCurrent(bytes("one")));

    // A peer appends: the bytes we know are still a prefix, which must not fool the comparison.
    writeFile(file, "one, and more");
    EXPECT_EQ(failureOf([&] { repo.write(bytes("two")); }), Kind::externalChange);
    EXPECT_EQ(readFile(file), "one, and more");

    // Reading takes the peer's bytes as the new basis, after which the same write is accepted.
    EXPECT_EQ(repo.read(), bytes("one, and more"));
    repo.write(bytes("two"));
    EXPECT_EQ(readFile(file), "two");
    repo.write(bytes("three"));  // our own write is what we last saw
    EXPECT_EQ(readFile(file), "three");
    // Two reads and two writes succeeded; the refused write in between did not count.
    EXPECT_EQ(repo.revision(), 4);

    std::filesystem::remove(file);
    // A vanished file is a change as well: "three" was expected and nothing is there. The write
    // must not bring the file back.
    EXPECT_EQ(failureOf([&] { repo.write(bytes("four")); }), Kind::externalChange);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(repo.revision(), 4);
}

TEST_F(RepositoryTest, KeepsTheFileModeAndLeavesNoTemporaryFile)
{
    createFile("one");
    ::chmod(file.c_str(), 0640);
    auto repo = repository();
    repo.read();
    repo.write(bytes("two"));

    // This is the 0640 set above, and a newly created replacement file would not have it unless
    // the mode were carried over.
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_write |
                                                               std::filesystem::perms::group_read);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        ++entries;
    }
    // Only config.json may remain; a leftover temporary file would make it 2.
    EXPECT_EQ(entries, 1);
}

TEST_F(RepositoryTest, SizeLimitIsFiveMillionBytes)
{
    // The limit is inclusive: exactly sizeLimit bytes pass, one more is refused.
    const Data atLimit(SecureConfigurationRepository::sizeLimit, 'x');
    const Data overLimit(SecureConfigurationRepository::sizeLimit + 1, 'x');

    auto tooBig = SecureConfigurationRepository(folder / "never" / "made" / "config.json", fakes.platform());
    // The size is checked before anything else happens, so no folder is made and the coordinator
    // is not called.
    EXPECT_EQ(failureOf([&] { tooBig.write(overLimit); }), Kind::tooLarge);
    EXPECT_FALSE(std::filesystem::exists(folder / "never"));
    EXPECT_EQ(fakes.coordinator->writings, 0);

    auto repo = repository();
    repo.write(atLimit);
    EXPECT_EQ(repo.read(), atLimit);

    EXPECT_EQ(failureOf([&] { repo.adopt(overLimit); }), Kind::tooLarge);
    // The write and the read at the limit make 2; the refused adopt() adds nothing and leaves the
    // known bytes alone.
    EXPECT_EQ(repo.revision(), 2);
    EXPECT_TRUE(repo.isCurrent(atLimit));

    // Another program can make the file grow too large, so reading has to enforce the limit too.
    writeFile(file, std::string(SecureConfigurationRepository::sizeLimit + 1, 'y'));
    EXPECT_EQ(failureOf([&] { repo.read(); }), Kind::tooLarge);
    EXPECT_EQ(repo.revision(), 2);
}

TEST_F(RepositoryTest, ConflictVersionsAreRefusedBeforeTheSize)
{
    createFile(std::string(SecureConfigurationRepository::sizeLimit + 1, 'x'));
    // The file is now wrong in two ways, too large and in conflict, and the conflict must be the
    // one reported. The copy exists only in the fake probe's answer, not on disk.
    fakes.conflictProbe->versions = {folder / "Pellix" / "config.sync-conflict-20240101-120000-ABCDEFG.json"};
    auto repo = repository();

    EXPECT_EQ(failureOf([&] { repo.read(); }), Kind::conflict);
    EXPECT_EQ(repo.revision(), 0);
}

TEST_F(RepositoryTest, ConflictCopiesOnDiskAreFound)
{
    createFile("{}");
    writeFile(folder / "Pellix" / "config (Jane's conflicted copy 2024-01-01).json", "{}");
    // Uses the real probe in place of the fake, so the copy has to be found by listing the folder.
    auto repo =
        SecureConfigurationRepository(file, FilePlatform{fakes.coordinator, std::make_shared<SyncConflictProbe>()});

    EXPECT_EQ(failureOf([&] { repo.read(); }), Kind::conflict);
}

TEST_F(RepositoryTest, WhatIsNotARegularFileIsUnavailableWithoutBlocking)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
    };
    // Each of these could trap a careless reader: opening a FIFO normally waits for a writer, and
    // /dev/zero, reached through a link, never ends.
    const Case cases[] = {
        {"FIFO", [](const auto& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"folder", [](const auto& path) { std::filesystem::create_directory(path); }},
        {"device", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        c.make(file);
        auto repo = repository();

        for (const bool writing : {false, true}) {
            // Runs on its own thread so that a blocked call shows as a timeout after 10 seconds
            // rather than a hung test.
            auto outcome = std::async(std::launch::async, [&] {
                // Both arms of the conditional need the same type, so the result of read() is cast
                // to void to match write().
                return failureOf([&] { writing ? repo.write(bytes("x")) : void(repo.read()); });
            });
            if (outcome.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                // Free the blocked reader so the test can end, then fail.
                ::close(::open(file.c_str(), O_WRONLY | O_NONBLOCK));
                // Leaving the function destroys the future, and one from std::async waits for its
                // task. Without the open above, which frees a reader stuck on the FIFO, the test
                // would hang right here.
                FAIL() << "blocked on " << c.name;
            }
            EXPECT_EQ(outcome.get(), Kind::unavailable) << (writing ? "write" : "read");
        }
        EXPECT_EQ(repo.revision(), 0);
    }
}

TEST_F(RepositoryTest, CoordinationFailuresLeaveEverythingAsItWas)
{
    createFile("one");
    auto repo = repository();
    repo.read();

    // The coordinator's own error must arrive unchanged instead of being turned into a Kind.
    fakes.coordinator->mode = FakeCoordinator::Mode::fail;
    EXPECT_EQ(systemFailureOf([&] { repo.read(); }), FakeCoordinator::failure());
    EXPECT_EQ(systemFailureOf([&] { repo.write(bytes("two")); }), FakeCoordinator::failure());
    EXPECT_EQ(systemFailureOf([&] { repo.replace(bytes("two"), std::nullopt); }), FakeCoordinator::failure());

    // Here no error is raised and the work is just not done, so the repository has to notice that
    // itself; otherwise a write that never happened would pass for a success.
    fakes.coordinator->mode = FakeCoordinator::Mode::neverRun;
    EXPECT_EQ(failureOf([&] { repo.read(); }), Kind::unavailable);
    EXPECT_EQ(failureOf([&] { repo.write(bytes("two")); }), Kind::unavailable);
    EXPECT_EQ(failureOf([&] { repo.replace(bytes("two"), std::nullopt); }), Kind::unavailable);

    EXPECT_EQ(readFile(file), "one");
    EXPECT_EQ(repo.revision(), 1);
    // Six refusals later, the one successful read still stands: revision 1 and "one" as the known
    // bytes.
    EXPECT_TRUE(repo.isCurrent(bytes("one")));

    fakes.coordinator->mode = FakeCoordinator::Mode::run;
    // Succeeds without another read, which shows that the failures did not disturb the basis for
    // comparison.
    repo.write(bytes("two"));
    EXPECT_EQ(readFile(file), "two");
}

TEST_F(RepositoryTest, MissingFileIsTheSystemsNotFoundError)
{
    auto repo = repository();
    // A missing file is told apart from one that cannot be used: it gives the system's error and
    // not Kind::unavailable.
    EXPECT_EQ(systemFailureOf([&] { repo.read(); }), std::errc::no_such_file_or_directory);
    EXPECT_EQ(repo.revision(), 0);
}

TEST_F(RepositoryTest, ReplaceNeverOverwritesAnOccupiedBackup)
{
    createFile("original");
    const auto backup = folder / "backups" / "config.json";
    std::filesystem::create_directories(backup.parent_path());
    writeFile(backup, "older backup");
    auto repo = repository();

    // The backup must be secured before the file is touched. As its place is taken, the call fails
    // with both files still holding their old bytes.
    EXPECT_EQ(systemFailureOf([&] { repo.replace(bytes("new"), backup); }), std::errc::file_exists);
    EXPECT_EQ(readFile(file), "original");
    EXPECT_EQ(readFile(backup), "older backup");
    EXPECT_EQ(repo.revision(), 0);

    // None of these backup folders exists yet; replace() has to create them. It also works on a
    // repository that has read nothing.
    const auto freshBackup = folder / "more" / "backups" / "config.json";
    repo.replace(bytes("new"), freshBackup);
    EXPECT_EQ(readFile(freshBackup), "original");
    EXPECT_EQ(readFile(file), "new");

    // No comparison and no size limit: whatever is there is overwritten.
    writeFile(file, "theirs");
    const Data large(SecureConfigurationRepository::sizeLimit + 1, 'z');
    repo.replace(large, std::nullopt);
    EXPECT_EQ(std::filesystem::file_size(file), large.size());
    // The two replacements that went through; the one stopped by the occupied backup is not
    // counted.
    EXPECT_EQ(repo.revision(), 2);
}

TEST(StandardPath, SpellsEveryPathOneWay)
{
    struct Case {
        const char* given;
        const char* expected;
    };
    // Dot steps and doubled or trailing slashes disappear, and ".." at the root stays at the root.
    const Case cases[] = {
        {"/a/b/../c/config.json", "/a/c/config.json"},
        {"/a/./c//config.json", "/a/c/config.json"},
        {"/a/c/", "/a/c"},
        {"/..", "/"},
        {"/", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(standardizedPath(c.given), std::filesystem::path(c.expected)) << c.given;
    }
    // A relative path is taken from the current folder, and "x/.." cancels out without the test
    // creating x.
    EXPECT_EQ(standardizedPath("x/../y"), std::filesystem::current_path() / "y");

    EXPECT_EQ(SecureConfigurationRepository("/a/b/../c/config.json").url(),
              SecureConfigurationRepository("/a/c/config.json").url());
}
