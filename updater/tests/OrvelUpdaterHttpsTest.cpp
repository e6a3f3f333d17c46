// The controller with the real installer, against the HTTPS test server.
#include "UpdateArchiveFixture.h"
#include "UpdaterTestSupport.h"

#include <QTemporaryDir>

#include <fstream>

using namespace OrvelAppUpdater;
using Case = OrvelUpdateState::Case;
namespace fs = std::filesystem;

namespace {

// Adds a signed release, its keys and an installed bundle in a temporary folder to the common
// fixture, so that download, verification and staging work on real files.
class UpdaterHttpsTest : public UpdaterTest {
protected:
    ScopedCacheHome cache;
    TestKeys keys;
    QTemporaryDir applications;
    ReleaseArchive release;

    void SetUp() override
    {
        UpdaterTest::SetUp();
        const fs::path installed = applications.path().toStdString() + "/Pellix.app";
        writeBundle(installed);
        // The installed build is 26 and the manifests here announce 27, so an update is on offer.
        // The path names the bundle an update would replace.
        platform::BundleInfo::setMain(
            platform::BundleInfo({{"CFBundleVersion", "26"}}, QString::fromStdString(installed)));
        makeRelease(release, keys);
    }

    OrvelUpdater& makeReal(const OrvelUpdateNetworkLimits& limits = {})
    {
        // The keys' configuration matches the release signed with them in SetUp. The manifest
        // address and the allowed hosts still come from the common configuration, which leads to
        // the local server.
        OrvelUpdateConfiguration sealed = keys.configuration();
        sealed.manifestURL = configuration().manifestURL;
        sealed.allowedDownloadHosts = configuration().allowedDownloadHosts;
        return make(sealed, standardInstallation(), limits);
    }

    // The fixture's release 1.4 (27) at /Pellix-1.5.zip, announced with the given digest's source.
    void serveFixtureRelease(const TestResponse& archive, const QByteArray& digestOf)
    {
        // The digest is taken from digestOf and not from the served archive, so a test can
        // announce a digest that does not fit the bytes.
        QJsonObject manifest = manifestJson(27, digestOf);
        manifest["version"] = "1.4";
        serveManifest(manifest);
        server.route("/Pellix-1.5.zip", archive);
    }

    // Offers accepted, the ready prompt left open.
    void checkAndAccept()
    {
        // The manual check leaves one prompt open, held as its answer callback. Taking it out of
        // the list before answering leaves room for the ready prompt that may follow. A failed
        // assertion ends only this helper, not the test that called it.
        check(true);
        ASSERT_EQ(presenter->open.size(), 1);
        presenter->open.takeFirst()(true);
        ASSERT_TRUE(settle());
    }
};

TEST_F(UpdaterHttpsTest, AGoodUpdateIsDownloadedVerifiedAndStaged)
{
    // The archive address answers with a redirect to a second path on the same, allowed host; the
    // request list below shows that it was followed.
    serveFixtureRelease(TestResponse::redirect(server.url("/mirror/Pellix.zip")), release.zip);
    server.route("/mirror/Pellix.zip", TestResponse(200, release.zip));
    // A download a crash left behind a day ago goes when the next update is staged.
    const fs::path updates = cache.path() / "pellix-updates";
    fs::create_directories(updates);
    const fs::path leftover = updates / "pellix-update-download-OLD";
    std::ofstream(leftover) << "partial";
    // 25 hours puts the file just past a day. The time comes from the file clock, whose epoch may
    // differ from that of the system clock.
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(25));
    OrvelUpdater& updater = makeReal();
    checkAndAccept();

    EXPECT_EQ(updater.state(), OrvelUpdateState::ready("1.4"));
    EXPECT_EQ(presenter->titles().last(), "Pellix 1.4 is ready");
    EXPECT_EQ(server.requests(), QStringList({"/downloads/latest.json", "/Pellix-1.5.zip", "/mirror/Pellix.zip"}));
    const std::vector<fs::path> folders = cache.stagingFolders();
    ASSERT_EQ(folders.size(), 1u) << "the staged update and no temporary download";
    EXPECT_TRUE(folders[0].filename().string().starts_with("pellix-update-"));
    // The old download's name also begins with "pellix-update-", so the prefix alone would not
    // tell it from a staged update; the unpacked bundle does.
    EXPECT_TRUE(fs::is_regular_file(folders[0] / "Pellix.app/Info.json"));
}

TEST_F(UpdaterHttpsTest, AFailedDownloadStagesNothingAndSaysWhy)
{
    const QString damaged = "The update archive is damaged. Download it again.";
    // The manifest announces the digest of digestOf while the server delivers archive. The message
    // is the part that follows "Update download failed: ".
    struct Row {
        const char* name;
        TestResponse archive;
        QByteArray digestOf;
        OrvelUpdateTransferLimits limits;
        QString message;
    };
    const OrvelUpdateTransferLimits roomy{std::chrono::seconds(5), std::chrono::seconds(9), 1 << 20};
    // One byte less than the archive, the smallest excess that must be refused, used both with a
    // declared length and without one.
    const OrvelUpdateTransferLimits capped{std::chrono::seconds(5), std::chrono::seconds(9), release.zip.size() - 1};
    // The first duration limits the silence between bytes and the second the whole transfer. The
    // stall sends 100 bytes and then nothing, so 300 ms of silence ends it long before 9 s. The
    // drip sends 200 bytes at one per 20 ms, about 4 s in all: no gap comes near 300 ms, but the
    // 600 ms for the whole transfer run out after some 30 bytes.
    const std::vector<Row> rows{
        {"a redirect off the allowed hosts", TestResponse::redirect(server.localhostUrl("/elsewhere.zip")), release.zip,
         roomy, "The update server redirected to an address that is not allowed."},
        {"a redirect loop", TestResponse::redirect(server.url("/Pellix-1.5.zip")), release.zip, roomy,
         "The update server redirected to an address that is not allowed."},
        {"a wrong digest", TestResponse(200, release.zip), "other bytes", roomy, damaged},
        {"a stall",
         TestResponse::stalled(release.zip, 100),
         release.zip,
         {std::chrono::milliseconds(300), std::chrono::seconds(9), 1 << 20},
         "The update server stopped sending data."},
        {"a length over the cap", TestResponse(200, release.zip), release.zip, capped, damaged},
        {"a header flood", TestResponse(200, release.zip).withHeaderLines(200), release.zip, roomy, damaged},
        {"a body over the cap", TestResponse::unannounced(release.zip), release.zip, capped, damaged},
        {"a drip past the deadline",
         TestResponse::dripped(release.zip.left(200), std::chrono::milliseconds(20)),
         release.zip,
         {std::chrono::milliseconds(300), std::chrono::milliseconds(600), 1 << 20},
         "The update server did not finish sending in time."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one server and one archive path, so each row replaces the route and
        // clears the prompts of the row before.
        serveFixtureRelease(row.archive, row.digestOf);
        presenter->shown.clear();
        presenter->open.clear();
        OrvelUpdateNetworkLimits limits;
        limits.archive = row.limits;
        OrvelUpdater& updater = makeReal(limits);
        checkAndAccept();
        const QString message = "Update download failed: " + row.message;
        EXPECT_EQ(updater.state(), OrvelUpdateState::failed(message));
        ASSERT_FALSE(presenter->shown.isEmpty());
        EXPECT_EQ(presenter->shown.last().prompt.title, message);
        EXPECT_EQ(presenter->shown.last().style, OrvelUpdateAlertStyle::warning);
        // Checked for each row, so a leftover is reported under the failure that caused it.
        EXPECT_TRUE(cache.stagingFolders().empty()) << "no staging folder, no temporary download";
    }
    EXPECT_FALSE(server.requests().contains("/elsewhere.zip"));
}

TEST_F(UpdaterHttpsTest, ACertificateForAnotherNameIsRefused)
{
    // The same test authority signs this certificate, so the chain is valid and the host name is
    // the only thing that does not match.
    TestHttpsServer impostor(TestHttpsServer::Certificate::otherName);
    impostor.route("/downloads/latest.json", TestResponse(200, QJsonDocument(manifestJson(27, release.zip)).toJson()));
    OrvelUpdateConfiguration elsewhere = configuration();
    elsewhere.manifestURL = impostor.url("/downloads/latest.json");
    OrvelUpdater& updater = make(elsewhere);
    check(true);
    EXPECT_EQ(updater.state().kind, Case::failed);
    EXPECT_TRUE(updater.state().payload.startsWith("Update check failed: ")) << updater.state().payload.toStdString();
    // The connection fails during the TLS handshake, before an HTTP request is sent.
    EXPECT_TRUE(impostor.requests().isEmpty());
}

TEST_F(UpdaterHttpsTest, AnInstallThatCannotBeReplacedHearsOfReleasesButDownloadsNone)
{
    // Replaces the bundle from SetUp with one of the same build but without a path, so there is an
    // update to offer and no place to install it.
    platform::BundleInfo::setMain(platform::BundleInfo({{"CFBundleVersion", "26"}}));
    serveFixtureRelease(TestResponse(200, release.zip), release.zip);
    OrvelUpdater& updater = makeReal();
    checkAndAccept();
    const QString message = "Unable to start the update: The app could not be replaced. Make sure it is in "
                            "Applications and your account can write to it.";
    EXPECT_EQ(updater.state(), OrvelUpdateState::failed(message));
    EXPECT_EQ(updater.statusText(), message);
    EXPECT_EQ(presenter->titles(), QStringList({"Pellix 1.4 is available", message}));
    EXPECT_EQ(presenter->shown.last().style, OrvelUpdateAlertStyle::warning);
    // The refusal comes after the offer is accepted but before the archive is requested, so the
    // manifest is the only thing fetched.
    EXPECT_EQ(server.requests(), QStringList{"/downloads/latest.json"});
    EXPECT_TRUE(cache.stagingFolders().empty());
}

}  // namespace
