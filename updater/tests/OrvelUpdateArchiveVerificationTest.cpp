/*
 * Runs the command-line mode that checks a release archive, and pins down when it takes effect,
 * what it prints and which status it returns. One function feeds an argument list to
 * runIfRequested with two string streams and packs the answer into an Outcome. The fixture
 * supplies a cache folder, an English locale, signing keys and a configuration that pins those
 * keys, so the messages can be compared word for word. Archives go to a temporary folder first,
 * because the mode takes a path.
 */
#include <OrvelAppUpdater/OrvelUpdateArchiveVerification.h>

#include "UpdateArchiveFixture.h"
#include "UpdaterLanguageScope.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace OrvelAppUpdater;
namespace fs = std::filesystem;

namespace {

struct Outcome {
    // Empty when the arguments did not ask for this mode, which keeps that answer apart from a
    // status of 0 or 1.
    std::optional<int> status;
    std::string out;
    std::string error;
};

Outcome check(const OrvelUpdateConfiguration& configuration, const QStringList& arguments)
{
    std::ostringstream out;
    std::ostringstream error;
    const std::optional<int> status =
        OrvelUpdateArchiveVerification::runIfRequested(configuration, arguments, out, error);
    return {status, out.str(), error.str()};
}

class ArchiveVerificationTest : public testing::Test {
protected:
    ScopedCacheHome cache;
    UpdaterLanguageScope language{UpdaterLanguageScope::allLocalizations(), "en_US.UTF-8"};
    TestKeys keys;
    OrvelUpdateConfiguration configuration = keys.configuration();
    QTemporaryDir folder;

    QString writeArchive(const QByteArray& zip)
    {
        const QString path = folder.path() + "/Pellix-1.4.zip";
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the path is returned.
        std::ofstream(path.toStdString(), std::ios::binary).write(zip.constData(), zip.size());
        return path;
    }
};

TEST_F(ArchiveVerificationTest, OnlySixEntriesWithTheFlagAreTheMode)
{
    // Both the count and the position of the flag matter: five entries, seven entries, or the flag
    // in third place leave the status empty.
    const QStringList six{"/app/Pellix", "--verify-update-archive", "a.zip", "1.4", "27", QString(64, u'0')};
    EXPECT_FALSE(check(configuration, six.mid(0, 5)).status);
    EXPECT_FALSE(check(configuration, six + QStringList{"extra"}).status);
    QStringList moved = six;
    moved.swapItemsAt(1, 2);
    EXPECT_FALSE(check(configuration, moved).status);
}

TEST_F(ArchiveVerificationTest, PrintsOneLineAndAnswersTheStatus)
{
    ReleaseArchive good;
    makeRelease(good, keys);
    const QString goodPath = writeArchive(good.zip);
    const QString digest = sha256Hex(good.zip);
    ReleaseArchive otherTeam;
    BundleSpec spec;
    // Only the team named in the seal differs from the good release, so this archive passes the
    // checksum and is unpacked before it is refused.
    spec.sealTeam = "OTHERTEAM1";
    makeRelease(otherTeam, keys, spec);
    const QString otherPath = folder.path() + "/other.zip";
    std::ofstream(otherPath.toStdString(), std::ios::binary).write(otherTeam.zip.constData(), otherTeam.zip.size());

    const std::string damaged = "UPDATE VERIFY FAILED: The update archive is damaged. Download it again.\n";
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        std::string out;
        std::string error;
    };
    // The good case passes its digest in upper case, so letter case must not matter. The empty
    // build names a file that does not exist and still reports damage, which means the build is
    // refused before the archive is opened.
    const Case cases[] = {
        {"good",
         {"p", "--verify-update-archive", goodPath, "1.4", "27", digest.toUpper()},
         0,
         "UPDATE VERIFY PASS: checksum, app identity, Developer ID signature and notarization\n",
         ""},
        {"empty build",
         {"p", "--verify-update-archive", folder.path() + "/missing.zip", "1.4", "", digest},
         1,
         "",
         damaged},
        {"bad digest", {"p", "--verify-update-archive", goodPath, "1.4", "27", QString(64, u'a')}, 1, "", damaged},
        {"other team",
         {"p", "--verify-update-archive", otherPath, "1.4", "27", sha256Hex(otherTeam.zip)},
         1,
         "",
         "UPDATE VERIFY FAILED: The update failed developer signature or notarization verification.\n"},
        {"wrong build",
         {"p", "--verify-update-archive", goodPath, "1.4", "28", digest},
         1,
         "",
         "UPDATE VERIFY FAILED: The update failed developer signature or notarization verification.\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = check(configuration, c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.out, c.out) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
    }
    // The passing check cleans up after itself.
    ASSERT_EQ(cache.stagingFolders().size(), 2u) << "the two refused after unpacking stay";
}

TEST_F(ArchiveVerificationTest, AMissingArchiveIsDescribedByTheSystem)
{
    // With a usable build number the check gets as far as opening the file, so the system's own
    // error text follows the prefix.
    const Outcome outcome = check(configuration, {"p", "--verify-update-archive", folder.path() + "/missing.zip", "1.4",
                                                  "27", QString(64, u'a')});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.error.starts_with("UPDATE VERIFY FAILED: No such file or directory")) << outcome.error;
}

TEST_F(ArchiveVerificationTest, ABuildWithoutPinnedKeysAcceptsNoArchive)
{
    ReleaseArchive good;
    makeRelease(good, keys);
    // The archive, digest, version and build are those of the passing case; only the pinned keys
    // are absent, and that alone turns the status from 0 to 1.
    const OrvelUpdateConfiguration unpinned = testConfiguration();
    const Outcome outcome =
        check(unpinned, {"p", "--verify-update-archive", writeArchive(good.zip), "1.4", "27", sha256Hex(good.zip)});
    EXPECT_EQ(outcome.status, 1);
}

}  // namespace
