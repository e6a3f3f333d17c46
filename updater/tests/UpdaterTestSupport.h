/*
 * Test fixture that runs one updater controller against an HTTPS server on the loopback address. A
 * test sets up routes with serveRelease or serveManifest, builds the controller with make, then
 * calls check, which starts a check and waits for it to settle. make has to come first, because
 * check and settle dereference updater. The store, presenter and installer are shared with the
 * controller, so a test can still reach them while it runs.
 */
#pragma once

#include "TestHttpsServer.h"
#include "UpdaterFakes.h"

#include <OrvelAppUpdater/OrvelUpdater.h>

#include <platform/BundleInfo.h>
#include <platform/simulated/ManualScheduler.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/StandardDefaults.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace OrvelAppUpdater {
// GoogleTest finds PrintTo by argument-dependent lookup, so this overload has to live in the
// namespace of the state type.
inline void PrintTo(const OrvelUpdateState& state, std::ostream* out)
{
    *out << "case " << static_cast<int>(state.kind) << " \"" << state.payload.toStdString() << '"';
}
}  // namespace OrvelAppUpdater

// One controller against the test server, on virtual time and a settable wall clock, with
// fakes for the prompts and the installer unless a test swaps them.
class UpdaterTest : public testing::Test {
protected:
    TestHttpsServer server;
    platform::ManualScheduler scheduler;
    std::shared_ptr<platform::MemoryDefaultsStore> store = std::make_shared<platform::MemoryDefaultsStore>();
    std::shared_ptr<FakePresenter> presenter = std::make_shared<FakePresenter>();
    std::shared_ptr<FakeInstallation> installer = std::make_shared<FakeInstallation>();
    double clock = 1'000'000'000;
    // Declared after the server, scheduler and clock it uses, so it is destroyed before them.
    std::unique_ptr<OrvelAppUpdater::OrvelUpdater> updater;

    void SetUp() override
    {
        platform::BundleInfo::setMain(platform::BundleInfo({{"CFBundleVersion", "27"}}));
        // Standard defaults are not owned by the fixture, so prompt entries could carry over
        // between tests. Only builds 26 to 30 are cleared; a test using another build must remove
        // its own key.
        for (int build = 26; build <= 30; ++build) {
            platform::standardDefaults()->remove(promptKey(build));
        }
    }
    void TearDown() override
    {
        // The controller goes first, while the test's main bundle is still in place.
        updater.reset();
        platform::BundleInfo::setMain(savedMain_);
    }

    static QString promptKey(qint64 build) { return "OrvelUpdater.pellix.prompt." + QString::number(build); }

    OrvelAppUpdater::OrvelUpdateConfiguration configuration() const
    {
        return {"pellix",      "Pellix", "com.corvane.zintor", "PLX7K2M9QD", server.url("/downloads/latest.json"),
                {"127.0.0.1"}, true};
    }

    // Calling this again replaces the controller but keeps the same store, so saved state carries
    // over as in a relaunch. References returned earlier then dangle.
    OrvelAppUpdater::OrvelUpdater& make(OrvelAppUpdater::OrvelUpdateConfiguration configuration,
                                        std::shared_ptr<OrvelAppUpdater::OrvelUpdateInstallation> installation = {},
                                        OrvelAppUpdater::OrvelUpdateNetworkLimits limits = {})
    {
        // The clock is read through the fixture at each call, so assigning to it after make takes
        // effect. A null installation selects the fake.
        OrvelAppUpdater::OrvelUpdaterServices services{[this] { return clock; },
                                                       installation ? installation : installer, presenter, limits};
        updater = std::make_unique<OrvelAppUpdater::OrvelUpdater>(std::move(configuration), store, scheduler,
                                                                  std::move(services));
        return *updater;
    }
    OrvelAppUpdater::OrvelUpdater& make() { return make(configuration()); }

    // A manifest for release 1.5 (build) of the archive at /Pellix-1.5.zip.
    QJsonObject manifestJson(qint64 build, const QByteArray& archive) const
    {
        // The digest is computed from the given bytes, so a download passes a hash check only if
        // the route serves the same archive.
        return {{"schemaVersion", 1},
                {"product", "pellix"},
                {"version", "1.5"},
                {"build", build},
                {"downloadURL", server.url("/Pellix-1.5.zip").toString()},
                {"sha256", QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())}};
    }
    void serveManifest(const QJsonObject& manifest)
    {
        server.route("/downloads/latest.json", TestResponse(200, QJsonDocument(manifest).toJson()));
    }
    void serveRelease(qint64 build, const QByteArray& archive = "archive bytes")
    {
        serveManifest(manifestJson(build, archive));
        server.route("/Pellix-1.5.zip", TestResponse(200, archive));
    }

    // Waits until nothing runs any more.
    bool settle()
    {
        using Case = OrvelAppUpdater::OrvelUpdateState::Case;
        // Any state other than checking or downloading counts as settled, including failures.
        return waitUntil([this] {
            const Case kind = updater->state().kind;
            return kind != Case::checking && kind != Case::downloading;
        });
    }
    // A check to its end.
    void check(bool manual)
    {
        updater->checkForUpdates(manual);
        // A failed assertion here returns from check only; the calling test carries on.
        ASSERT_TRUE(settle());
    }

private:
    // Initialised during construction, before SetUp installs build 27, so it holds the bundle to
    // put back.
    platform::BundleInfo savedMain_ = platform::BundleInfo::main();
};
