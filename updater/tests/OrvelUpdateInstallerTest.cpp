/*
 * Drives the installer from archive bytes to the launched helper. prepare checks the digest,
 * unpacks into a new folder below the cache folder and then checks identity, seal and ticket
 * against configuration and manifest; launchHelper checks the staged bundle and the target again
 * before it spawns. The tests typically build a release, spoil one thing and compare the Failure:
 * invalidArchive for the digest, invalidApplication for the contents, cannotReplace for the
 * target. A refused archive leaves its staging folder behind, and a later prepare prunes such
 * folders once they are more than a day old.
 */
#include <OrvelAppUpdater/OrvelUpdateInstaller.h>

#include "install/ArchiveUnpacker.h"
#include "install/HelperSteps.h"
#include "install/InstallerSteps.h"
#include "install/StagingArea.h"
#include "UpdateArchiveFixture.h"
#include "UpdaterLanguageScope.h"
#include "UnprivilegedUser.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <sys/stat.h>

using namespace OrvelAppUpdater;
using OrvelUpdateInstaller::Error;
using OrvelUpdateInstaller::Failure;
namespace fs = std::filesystem;

namespace {

// The failure prepare ends with; none when it staged the bundle.
std::optional<Failure> prepareFailure(const QByteArray& zip, const OrvelUpdateManifest& manifest,
                                      const OrvelUpdateConfiguration& configuration)
{
    try {
        OrvelUpdateInstaller::prepare(zip, manifest, configuration);
        return std::nullopt;
    } catch (const Error& error) {
        // An Error without a Failure would come back as an empty optional and look like success,
        // so it is reported as a test failure here, with its description.
        EXPECT_TRUE(error.failure().has_value()) << error.description().toStdString();
        return error.failure();
    }
}

// Nothing below the cache folder lies outside a staging folder.
void expectOnlyStagingFolders(const ScopedCacheHome& cache)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(cache.path())) {
        EXPECT_EQ(entry.path().filename(), "pellix-updates");
    }
    for (const fs::path& folder : cache.stagingFolders()) {
        EXPECT_TRUE(folder.filename().string().starts_with("pellix-update-")) << folder;
        // symlink_status looks at the entry itself, so a link that leads to a folder does not pass
        // as a staging folder.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder))) << folder;
    }
}

// Whether the unpacker itself refuses the archive (not only the bundle check after it).
bool unpackRefuses(const QByteArray& zip, const UnpackLimits& limits = {})
{
    // Unpacks into its own temporary folder, away from the cache. Only UnpackRefused counts as a
    // refusal; another exception, such as a file system error, leaves the function and fails the
    // test.
    const QTemporaryDir folder;
    const fs::path archive = folder.path().toStdString() + "/update.zip";
    std::ofstream(archive, std::ios::binary).write(zip.constData(), zip.size());
    const fs::path target = folder.path().toStdString() + "/unpacked";
    fs::create_directory(target);
    try {
        unpackArchive(archive, target, limits);
        return false;
    } catch (const UnpackRefused&) {
        return true;
    }
}

// Gives each test its own cache folder and a configuration that pins the keys its releases are
// sealed with. The keys are declared before the configuration because it is built from them.
class OrvelUpdateInstallerTest : public testing::Test {
protected:
    ScopedCacheHome cache;
    TestKeys keys;
    OrvelUpdateConfiguration configuration = keys.configuration();
};

TEST_F(OrvelUpdateInstallerTest, StagesASealedReleaseInAPrivateFolder)
{
    ReleaseArchive release;
    makeRelease(release, keys);
    OrvelUpdateManifest manifest = manifestFor(release.zip);
    // Digests are hex text, so an upper-case one must be accepted as the same value.
    manifest.sha256 = manifest.sha256.toUpper();

    const fs::path staged = OrvelUpdateInstaller::prepare(release.zip, manifest, configuration);
    const fs::path folder = staged.parent_path();
    EXPECT_EQ(staged.filename(), "Pellix.app");
    EXPECT_EQ(folder.parent_path(), cache.path() / "pellix-updates");
    const QString name = QString::fromStdString(folder.filename().string());
    EXPECT_TRUE(name.startsWith("pellix-update-"));
    // The prefix pellix-update- is 14 characters long, so mid(14) is the unique part: a UUID in
    // upper case.
    EXPECT_EQ(name.mid(14), name.mid(14).toUpper());
    EXPECT_FALSE(QUuid::fromString(name.mid(14)).isNull());
    for (const fs::path& path : {folder, folder.parent_path()}) {
        // Access for the owner alone, on the staging folder and on the folder that holds them all.
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all) << path;
    }
    EXPECT_TRUE(fs::is_symlink(staged / "share/current"));
    EXPECT_EQ(fs::status(staged / "bin/Pellix").permissions(), fs::perms::owner_all);
    // No execute bit for a plain file, in contrast to the program above it.
    EXPECT_EQ(fs::status(staged / "share/notes.txt").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Every call stages anew.
    EXPECT_NE(OrvelUpdateInstaller::prepare(release.zip, manifest, configuration), staged);
}

TEST_F(OrvelUpdateInstallerTest, ADigestOtherThanTheArchivesWritesNothing)
{
    ReleaseArchive release;
    makeRelease(release, keys);
    QByteArray flipped = release.zip;
    // Flips one bit in the middle, so the length stays the same and only the digest can tell the
    // two archives apart.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    EXPECT_EQ(prepareFailure(flipped, manifestFor(release.zip), configuration), Failure::invalidArchive);

    // Full-width digits are no hex digits, whatever their case folds to.
    OrvelUpdateManifest fullWidth = manifestFor(release.zip);
    fullWidth.sha256.replace(u'a', QChar(0xFF41));
    fullWidth.sha256.replace(u'0', QChar(0xFF10));
    // Guards the case itself: a digest with neither an a nor a 0 would pass through both
    // replacements unchanged.
    ASSERT_NE(fullWidth.sha256, manifestFor(release.zip).sha256);
    EXPECT_EQ(prepareFailure(release.zip, fullWidth, configuration), Failure::invalidArchive);
    // Even the parent of the staging folders is absent, which shows that both digests were refused
    // before anything was created.
    EXPECT_FALSE(fs::exists(cache.path() / "pellix-updates"));
}

TEST_F(OrvelUpdateInstallerTest, IdentityMustMatchTheConfigurationAndTheManifest)
{
    struct Case {
        const char* name;
        std::function<void(BundleSpec&)> change;
        QString manifestVersion = "1.4";
        bool passes = false;
    };
    // The build may carry a plus sign but must be a string holding a whole number, so 42a, an
    // empty string and the JSON number 42 fail. Versions are compared as text: 1.2 does not match
    // 1.2.0. The executable has to be a regular file inside the bundle, named by a relative path.
    const Case cases[] = {
        {"CFBundleVersion 42", [](BundleSpec&) {}, "1.4", true},
        {"CFBundleVersion +42", [](BundleSpec& s) { s.info["CFBundleVersion"] = "+42"; }, "1.4", true},
        {"CFBundleVersion 42a", [](BundleSpec& s) { s.info["CFBundleVersion"] = "42a"; }},
        {"CFBundleVersion empty", [](BundleSpec& s) { s.info["CFBundleVersion"] = ""; }},
        {"CFBundleVersion a number", [](BundleSpec& s) { s.info["CFBundleVersion"] = 42; }},
        {"version 1.2 for 1.2.0",
         [](BundleSpec& s) {
             s.info["CFBundleShortVersionString"] = "1.2";
             // The seal gets the same version as the bundle information, so the manifest's 1.2.0
             // is the only thing that disagrees.
             s.sealVersion = "1.2";
         },
         "1.2.0"},
        {"other identifier", [](BundleSpec& s) { s.info["CFBundleIdentifier"] = "com.example.other"; }},
        {"absolute executable", [](BundleSpec& s) { s.info["CFBundleExecutable"] = "/bin/sh"; }},
        {"executable outside", [](BundleSpec& s) { s.info["CFBundleExecutable"] = "../x"; }},
        {"executable is a link", [](BundleSpec& s) { s.info["CFBundleExecutable"] = "share/current"; }},
    };
    for (const Case& c : cases) {
        // Build 42 on both sides, as the manifest announces; a case changes what it is about.
        BundleSpec spec;
        spec.info["CFBundleVersion"] = "42";
        spec.sealBuild = 42;
        c.change(spec);
        ReleaseArchive release;
        makeRelease(release, keys, spec);
        const std::optional<Failure> failure =
            prepareFailure(release.zip, manifestFor(release.zip, c.manifestVersion, 42), configuration);
        EXPECT_EQ(failure, c.passes ? std::nullopt : std::optional(Failure::invalidApplication)) << c.name;
    }
}

TEST_F(OrvelUpdateInstallerTest, TheBundleMustCarryTheApplicationsName)
{
    ReleaseArchive release;
    // The release is otherwise complete and sealed with the pinned keys; only the name of the
    // bundle folder in the archive is different.
    makeRelease(release, keys, {}, {}, "Other.app");
    EXPECT_EQ(prepareFailure(release.zip, manifestFor(release.zip), configuration), Failure::invalidApplication);
}

TEST_F(OrvelUpdateInstallerTest, UnsafeEntriesAreRefusedAndNothingLandsOutsideStaging)
{
    const QTemporaryDir outside;
    const std::string absolute = outside.path().toStdString() + "/abs";
    using Type = ZipEntry::Type;
    struct Case {
        const char* name;
        std::vector<ZipEntry> entries;
        // When not zero, the type bits of the last entry are overwritten in the finished archive,
        // which is how the device and socket entries are made.
        int patchedType = 0;  // S_IF* of the last entry
    };
    // Links are judged by where they lead once other links are followed. In the chained case a/b/l
    // points to ../.., which is Pellix.app itself. The target a/b/l/.. of m reads like a/b, but
    // following l first makes it the folder above Pellix.app. The single link ../../x from
    // Pellix.app/share also ends up beside the bundle, and that is refused as well.
    const Case cases[] = {
        {"climbing name", {{"../x", Type::file, 0644, "x"}}},
        {"climbing inside", {{"Pellix.app/../../x", Type::file, 0644, "x"}}},
        {"absolute name", {{absolute, Type::file, 0644, "x"}}},
        {"link to /etc", {{"Pellix.app/etc", Type::symlink, 0777, "/etc"}}},
        {"link climbing out", {{"Pellix.app/share/up", Type::symlink, 0777, "../../x"}}},
        {"write through a link",
         {{"Pellix.app/share/up", Type::symlink, 0777, "../../../x"},
          {"Pellix.app/share/up/y", Type::file, 0644, "y"}}},
        {"links chained out",
         {{"Pellix.app/a/b/l", Type::symlink, 0777, "../.."}, {"Pellix.app/m", Type::symlink, 0777, "a/b/l/.."}}},
        {"device", {{"Pellix.app/tty", Type::file, 0644, ""}}, S_IFCHR},
        {"block device", {{"Pellix.app/disk", Type::file, 0644, ""}}, S_IFBLK},
        {"socket", {{"Pellix.app/socket", Type::file, 0644, ""}}, S_IFSOCK},
    };
    for (const Case& c : cases) {
        QByteArray zip = zipEntries(c.entries);
        if (c.patchedType) {
            zip = withEntryType(zip, static_cast<int>(c.entries.size()) - 1, c.patchedType);
        }
        // Asked of the unpacker alone as well, because prepare reports the same failure when its
        // later bundle check refuses.
        EXPECT_TRUE(unpackRefuses(zip)) << c.name;
        EXPECT_EQ(prepareFailure(zip, manifestFor(zip), configuration), Failure::invalidApplication) << c.name;
        expectOnlyStagingFolders(cache);
        EXPECT_FALSE(fs::exists(absolute)) << c.name;
        for (const fs::path& folder : cache.stagingFolders()) {
            // A name such as ../x would land in the folder that holds the staging folders, and one
            // more step up would reach the cache folder, so both places are searched.
            EXPECT_FALSE(fs::exists(folder.parent_path() / "x")) << c.name;
            EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "x")) << c.name;
        }
    }

    // The zip reader itself makes a FIFO entry a plain file: nothing can block on it.
    const ScopedCacheHome fresh;
    const QByteArray fifo = withEntryType(zipEntries({{"Pellix.app/pipe", Type::file, 0644, ""}}), 0, S_IFIFO);
    // Unpacking succeeds here and the bundle check is what refuses, so the unpacked entry is still
    // on disk to be examined.
    EXPECT_EQ(prepareFailure(fifo, manifestFor(fifo), configuration), Failure::invalidApplication);
    ASSERT_EQ(fresh.stagingFolders().size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fresh.stagingFolders()[0] / "Pellix.app/pipe")));
}

TEST(ArchiveUnpacker, LimitsCountWhatIsWritten)
{
    using Type = ZipEntry::Type;
    const std::string megabyte(1 << 20, '\0');
    // At most 3 entries, 1 MiB written in total and names of 64 bytes. The checks below come in
    // pairs, one at a limit and one just past it.
    const UnpackLimits small{3, 1 << 20, 64};
    // A stream that declares no size is cut off at the limit.
    EXPECT_TRUE(unpackRefuses(zipEntries({{"bomb", Type::file, 0644, megabyte + "x", true}}), small));
    EXPECT_FALSE(unpackRefuses(zipEntries({{"full", Type::file, 0644, megabyte, true}}), small));
    // The size limit covers the archive as a whole: the first file uses it up, and the single byte
    // of the second goes over.
    EXPECT_TRUE(unpackRefuses(zipEntries({{"a", Type::file, 0644, megabyte}, {"b", Type::file, 0644, "x"}}), small));
    const std::vector<ZipEntry> four{{"a/", Type::directory, 0755, ""},
                                     {"a/b", Type::file, 0644, ""},
                                     {"a/c", Type::file, 0644, ""},
                                     {"a/d", Type::file, 0644, ""}};
    // The folder entry counts like the files, so these four are one too many and the first three
    // pass.
    EXPECT_TRUE(unpackRefuses(zipEntries(four), small));
    EXPECT_FALSE(unpackRefuses(zipEntries({four.begin(), four.begin() + 3}), small));
    EXPECT_TRUE(unpackRefuses(zipEntries({{std::string(65, 'n'), Type::file, 0644, ""}}), small));
    EXPECT_FALSE(unpackRefuses(zipEntries({{std::string(64, 'n'), Type::file, 0644, ""}}), small));
    // Depth counts names, the bundle's own included.
    std::string deep = "Pellix.app";
    // Adds 30 folders to the bundle's name, which makes 31 names. With /f the path has 32 and is
    // accepted; /d/f and /d/d/ bring it to 33 and are refused, whether the last name is a file or
    // a folder.
    for (int depth = 2; depth < 32; ++depth) {
        deep += "/d";
    }
    EXPECT_FALSE(unpackRefuses(zipEntries({{deep + "/f", Type::file, 0644, ""}})));
    EXPECT_TRUE(unpackRefuses(zipEntries({{deep + "/d/f", Type::file, 0644, ""}})));
    EXPECT_TRUE(unpackRefuses(zipEntries({{deep + "/d/d/", Type::directory, 0755, ""}})));
    // Links that stay inside their folder are fine.
    EXPECT_FALSE(unpackRefuses(zipEntries({{"Pellix.app/a/b/l", Type::symlink, 0777, "../c"}})));
}

// Modes of the items in a tree: folders, files and links apart.
std::set<std::pair<std::string, unsigned>> modesBelow(const fs::path& folder)
{
    // A set keeps one entry per kind and mode, so a tree of any size reduces to a short list that
    // can be compared in full. The top folder itself is not part of it.
    std::set<std::pair<std::string, unsigned>> modes;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        struct stat status {};
        // lstat describes a link rather than its target, without which links would be counted as
        // files or folders.
        lstat(entry.path().c_str(), &status);
        const char* kind = S_ISDIR(status.st_mode) ? "folder" : S_ISLNK(status.st_mode) ? "link" : "file";
        // Links are recorded with 0 in place of their own mode bits. The mask 07777 keeps the
        // set-user-ID, set-group-ID and sticky bits besides the permissions.
        modes.emplace(kind, S_ISLNK(status.st_mode) ? 0 : status.st_mode & 07777);
    }
    return modes;
}

TEST_F(OrvelUpdateInstallerTest, ArchiveModesDoNotDecideWhatTheUpdaterCanUse)
{
    // Root passes over permission bits, so the test would show nothing when run as root.
    PELLIX_RUN_AS_UNPRIVILEGED_USER();
    ReleaseArchive release;
    makeRelease(release, keys);
    // Read-only folders and files, as a release zipped from a read-only copy has them; the
    // execute bits stay as sealed.
    const QByteArray readOnly = zipTree(release.source.path().toStdString(), [](ZipEntry& entry) {
        // The mask 0555 clears the write bits: 0755 becomes 0555 and 0644 becomes 0444. Links keep
        // their mode.
        entry.mode = entry.type == ZipEntry::Type::symlink ? entry.mode : entry.mode & 0555;
    });
    const fs::path staged = OrvelUpdateInstaller::prepare(readOnly, manifestFor(readOnly), configuration);
    using Modes = std::set<std::pair<std::string, unsigned>>;
    // Folders get 0700. Files get 0700 or 0600, depending on whether the archive marks them
    // executable, so that one bit is all that survives of the archive's modes.
    EXPECT_EQ(modesBelow(staged), (Modes{{"folder", 0700}, {"file", 0600}, {"file", 0700}, {"link", 0}}));

    // The helper can move it in place of the installed bundle.
    const QTemporaryDir applications;
    const fs::path installed = fs::path(applications.path().toStdString()) / "Pellix.app";
    writeBundle(installed);
    SwapFileSystem files;
    std::vector<fs::path> relaunched;
    // Skips the helper's wait and runs the swap directly. Moving a folder to another parent needs
    // write permission on the folder itself, which the read-only modes of the archive would have
    // denied.
    OrvelUpdateHelper::replaceApplication(
        staged, installed, [&](const fs::path& path) { relaunched.push_back(path); }, files);
    EXPECT_EQ(relaunched, std::vector<fs::path>{installed});
    EXPECT_TRUE(fs::exists(installed / "_Seal/ticket"));
    // Counts the entries beside and including the installed bundle; a backup or copy left behind
    // would make it more than 1.
    EXPECT_EQ(std::distance(fs::directory_iterator(applications.path().toStdString()), fs::directory_iterator()), 1)
        << "the backup is removed";
}

TEST_F(OrvelUpdateInstallerTest, PruningRemovesFoldersOfAnyMode)
{
    PELLIX_RUN_AS_UNPRIVILEGED_USER();
    using Type = ZipEntry::Type;
    // All three entries have mode 0. They can be unpacked, but they form no valid bundle, so
    // prepare refuses them and leaves the staging folder that is pruned later.
    const QByteArray locked = zipEntries({{"Pellix.app/", Type::directory, 0, ""},
                                          {"Pellix.app/locked/", Type::directory, 0, ""},
                                          {"Pellix.app/locked/data", Type::file, 0, std::string(4096, 'x')}});
    EXPECT_EQ(prepareFailure(locked, manifestFor(locked), configuration), Failure::invalidApplication);
    ASSERT_EQ(cache.stagingFolders().size(), 1u);
    const fs::path unpacked = cache.stagingFolders()[0];
    // A leftover of an updater that kept the archive's modes.
    const fs::path leftover = unpacked.parent_path() / "pellix-update-LEFTOVER";
    fs::create_directories(leftover / "Pellix.app/locked");
    std::ofstream(leftover / "Pellix.app/locked/data") << "x";
    // The inner folder comes first: once Pellix.app has no permissions, the path to locked can no
    // longer be followed.
    for (const char* folder : {"Pellix.app/locked", "Pellix.app"}) {
        fs::permissions(leftover / folder, fs::perms::none);
    }
    // One hour past the limit of a day. The times are set after the folders were filled, since
    // creating an entry updates its folder's modification time.
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(25);
    for (const fs::path& folder : {unpacked, leftover}) {
        fs::last_write_time(folder, dayAgo);
    }
    ReleaseArchive release;
    makeRelease(release, keys);
    OrvelUpdateInstaller::prepare(release.zip, manifestFor(release.zip), configuration);
    EXPECT_FALSE(fs::exists(unpacked));
    EXPECT_FALSE(fs::exists(leftover));
    // What remains is the folder of the release just prepared.
    EXPECT_EQ(cache.stagingFolders().size(), 1u);
}

TEST_F(OrvelUpdateInstallerTest, SetUidAndGroupBitsAreDropped)
{
    ReleaseArchive release;
    // 04775 adds the set-user-ID bit and group write access to the program. The release is still
    // accepted, and the staged copy comes out as plain 0700.
    makeRelease(release, keys, {},
                [](const fs::path& bundle) { fs::permissions(bundle / "bin/Pellix", fs::perms(04775)); });
    const fs::path staged = OrvelUpdateInstaller::prepare(release.zip, manifestFor(release.zip), configuration);
    struct stat status {};
    ASSERT_EQ(lstat((staged / "bin/Pellix").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(OrvelUpdateInstallerTest, TheTreeMustBeExactlyAsSealed)
{
    // The changes are made after sealing, so the seal still describes the earlier tree. Contents,
    // the set of files, the execute bit and link targets all have to agree with it, and an extra
    // file inside the seal folder is no exception.
    const std::pair<const char*, std::function<void(const fs::path&)>> cases[] = {
        {"changed file", [](const fs::path& b) { std::ofstream(b / "share/notes.txt") << "changed\n"; }},
        {"extra file", [](const fs::path& b) { std::ofstream(b / "share/extra") << "x"; }},
        {"extra file in the seal folder", [](const fs::path& b) { std::ofstream(b / "_Seal/extra") << "x"; }},
        {"missing file", [](const fs::path& b) { fs::remove(b / "share/notes.txt"); }},
        {"lost execute bit", [](const fs::path& b) { fs::permissions(b / "share/tool", fs::perms(0644)); }},
        {"retargeted link",
         [](const fs::path& b) {
             // A link cannot be created over an existing name, so the old one goes first. The new
             // target is a file of the same bundle, which leaves the changed target as the only
             // difference.
             fs::remove(b / "share/current");
             fs::create_symlink("tool", b / "share/current");
         }},
        {"a name with a newline", [](const fs::path& b) { std::ofstream(b / "share/new\nline") << "x"; }},
        {"missing ticket", [](const fs::path& b) { fs::remove(b / "_Seal/ticket"); }},
    };
    for (const auto& [name, change] : cases) {
        ReleaseArchive release;
        makeRelease(release, keys, {}, change);
        EXPECT_EQ(prepareFailure(release.zip, manifestFor(release.zip), configuration), Failure::invalidApplication)
            << name;
    }
}

TEST_F(OrvelUpdateInstallerTest, SealAndTicketNeedTheirOwnPinnedKeys)
{
    struct Case {
        const char* name;
        BundleSpec spec;
        std::function<void(const fs::path&)> change;
        // Changes a copy of the configuration, whereas change edits the sealed bundle. Either may
        // be empty.
        std::function<void(OrvelUpdateConfiguration&)> configure;
    };
    BundleSpec otherTeam;
    otherTeam.sealTeam = "OTHERTEAM1";
    BundleSpec otherIdentifier;
    otherIdentifier.sealIdentifier = "com.example.other";
    const Case cases[] = {
        {"seal names another team", otherTeam, {}, {}},
        {"seal names another identifier", otherIdentifier, {}, {}},
        {"ticket by the application key",
         {},
         [&](const fs::path& b) {
             // Signs the right ticket message, taken from the bundle's own seal manifest, but with
             // the application key. The signature is genuine and the key is pinned, yet only for
             // the other role.
             std::ifstream manifest(b / "_Seal/manifest", std::ios::binary);
             const std::string text{std::istreambuf_iterator<char>(manifest), std::istreambuf_iterator<char>()};
             std::ofstream(b / "_Seal/ticket", std::ios::binary | std::ios::trunc)
                 << PellixSealing::sign(keys.application.get(), BundleSeal::ticketMessage(text));
         },
         {}},
        {"unpinned application key", {}, {}, [](OrvelUpdateConfiguration& c) { c.pinnedKeys.removeFirst(); }},
        {"keys pinned for another team",
         {},
         {},
         [](OrvelUpdateConfiguration& c) {
             for (OrvelPinnedKey& key : c.pinnedKeys) {
                 key.teamIdentifier = "OTHERTEAM1";
             }
         }},
        {"roles swapped",
         {},
         {},
         [](OrvelUpdateConfiguration& c) { std::swap(c.pinnedKeys[0].role, c.pinnedKeys[1].role); }},
        {"no pinned keys", {}, {}, [](OrvelUpdateConfiguration& c) { c.pinnedKeys.clear(); }},
    };
    for (const Case& c : cases) {
        ReleaseArchive release;
        makeRelease(release, keys, c.spec, c.change);
        // A fresh copy for each case, so a removed or altered key does not carry over to the next
        // one.
        OrvelUpdateConfiguration tested = configuration;
        if (c.configure) {
            c.configure(tested);
        }
        EXPECT_EQ(prepareFailure(release.zip, manifestFor(release.zip), tested), Failure::invalidApplication) << c.name;
    }
}

TEST_F(OrvelUpdateInstallerTest, StagingFoldersOlderThanADayArePruned)
{
    ReleaseArchive release;
    makeRelease(release, keys);
    const fs::path kept =
        OrvelUpdateInstaller::prepare(release.zip, manifestFor(release.zip), configuration).parent_path();
    const fs::path updates = kept.parent_path();
    const fs::path old = updates / "pellix-update-OLD";
    const fs::path recent = updates / "pellix-update-RECENT";
    const fs::path foreign = updates / "notes";
    for (const fs::path& folder : {old, recent, foreign}) {
        fs::create_directory(folder);
    }
    // Three folders are made 25 hours old, and only one of them may go: notes lacks the prefix,
    // and kept is the folder the previous prepare handed out, whose bundle may still be waiting to
    // be installed. The recent folder has the prefix but not the age.
    const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(25);
    for (const fs::path& folder : {old, foreign, kept}) {
        fs::last_write_time(folder, dayAgo);
    }
    OrvelUpdateInstaller::prepare(release.zip, manifestFor(release.zip), configuration);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(recent));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_TRUE(fs::exists(kept)) << "the folder handed out last stays";
}

// The update helper removes the folder its bundle came from only when it is one of these.
TEST_F(OrvelUpdateInstallerTest, StagingFoldersAreToldFromOtherFolders)
{
    const fs::path made = StagingArea::createFolder(configuration.product);
    EXPECT_TRUE(StagingArea::isStagingFolder(made)) << made;
    const fs::path updates = made.parent_path();
    // Near misses: the parent folder itself, the prefix with nothing after it, another prefix, a
    // name without one, a matching name one level too high, and the root. A wrong yes would let
    // the helper delete such a folder.
    for (const fs::path& other : {updates, updates / "pellix-update-", updates / "other-update-1", updates / "notes",
                                  updates.parent_path() / "pellix-update-1", fs::path("/")}) {
        EXPECT_FALSE(StagingArea::isStagingFolder(other)) << other;
    }
}

TEST_F(OrvelUpdateInstallerTest, ALinkedUpdatesFolderIsRefused)
{
    const QTemporaryDir elsewhere;
    // The link takes the place of the updates folder before the first prepare, so following it
    // would write the bundle into elsewhere.
    fs::create_directory_symlink(elsewhere.path().toStdString(), cache.path() / "pellix-updates");
    ReleaseArchive release;
    makeRelease(release, keys);
    try {
        OrvelUpdateInstaller::prepare(release.zip, manifestFor(release.zip), configuration);
        FAIL() << "staged through a link";
    } catch (const Error& error) {
        // This refusal belongs to none of the Failure values, so the error carries only its
        // description.
        EXPECT_FALSE(error.failure());
        EXPECT_FALSE(error.description().isEmpty());
    }
    EXPECT_TRUE(fs::is_empty(elsewhere.path().toStdString()));
}

TEST_F(OrvelUpdateInstallerTest, FailuresAreDescribedInTheUpdaterLanguage)
{
    const UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "en_US.UTF-8");
    EXPECT_EQ(Error(Failure::invalidArchive).description(),
              QStringLiteral("The update archive is damaged. Download it again."));
    // The second scope starts while the first is still alive and takes over from it; they end in
    // reverse order.
    const UpdaterLanguageScope chinese(UpdaterLanguageScope::allLocalizations(), "zh_CN.UTF-8");
    EXPECT_EQ(Error(Failure::invalidApplication).description(), QStringLiteral("更新包未通过开发者签名或公证校验。"));
}

class LaunchHelperTest : public OrvelUpdateInstallerTest {
protected:
    QTemporaryDir applications;
    fs::path installed = fs::path(applications.path().toStdString()) / "Pellix.app";
    std::vector<std::vector<std::string>> spawned;
    // Keeps the arguments and answers with an arbitrary pid, as if the start had succeeded. It
    // captures the fixture, so it must not be used after the test ends.
    SpawnDetached spawn = [this](const fs::path&, const std::vector<std::string>& arguments) {
        spawned.push_back(arguments);
        return pid_t{4242};
    };

    void SetUp() override { writeBundle(installed); }

    fs::path stage()
    {
        ReleaseArchive release;
        makeRelease(release, keys);
        return OrvelUpdateInstaller::prepare(release.zip, manifestFor(release.zip), configuration);
    }

    // Success gives an empty optional, but so does an Error without a Failure; looking at spawned
    // as well tells the two apart.
    std::optional<Failure> launchFailure(const fs::path& staged, const fs::path& target)
    {
        try {
            OrvelUpdateInstaller::launchHelper(staged, target, configuration, spawn);
            return std::nullopt;
        } catch (const Error& error) {
            return error.failure();
        }
    }
};

TEST_F(LaunchHelperTest, StartsTheStagedProgramAsHelper)
{
    const fs::path staged = stage();
    EXPECT_EQ(launchFailure(staged, installed), std::nullopt);
    ASSERT_EQ(spawned.size(), 1u);
    // The program path comes first, followed by the flag, the bundle to replace and this process's
    // pid as the parent to wait for. These are the four entries that the helper's command line
    // check expects.
    EXPECT_EQ(spawned[0], (std::vector<std::string>{(staged / "bin/Pellix").string(), "--orvel-update-helper",
                                                    installed.string(), std::to_string(getpid())}));
}

TEST_F(LaunchHelperTest, RefusesBeforeAnythingStarts)
{
    const fs::path staged = stage();
    const fs::path notOurs = fs::path(applications.path().toStdString()) / "Other.app";
    BundleSpec other;
    other.info["CFBundleIdentifier"] = "com.example.other";
    writeBundle(notOurs, other);
    // The three bad targets are tried while the staged bundle is still intact, so the target is
    // what gets refused.
    EXPECT_EQ(launchFailure(staged, notOurs), Failure::cannotReplace);
    EXPECT_EQ(launchFailure(staged, "relative/Pellix.app"), Failure::cannotReplace);
    EXPECT_EQ(launchFailure(staged, "/usr/lib/Pellix.app"), Failure::cannotReplace);

    // Breaks the seal after prepare had accepted the bundle. The installed target is a good one,
    // so the refusal shows that launchHelper verifies the staged tree again instead of relying on
    // the earlier check.
    fs::remove(staged / "share/notes.txt");  // a cache cleaner at work
    EXPECT_EQ(launchFailure(staged, installed), Failure::invalidApplication);
    // Covers all four attempts: none of them got as far as the spawn call.
    EXPECT_TRUE(spawned.empty());
}

}  // namespace
