/*
 * Checks the rules that decide whether a decoded manifest may be used: validation against a
 * configuration, the comparison with the running build, and the localised text for each failure
 * tested. Validation returns the first broken rule, or no value when the manifest is acceptable.
 * The running build falls back to 0 when it cannot be read, which works with validation's demand
 * for a build of at least 1: a valid manifest then counts as newer. The description test changes
 * LC_ALL, which is state of the whole process.
 */
#include <OrvelAppUpdater/DecimalInteger.h>
#include <OrvelAppUpdater/OrvelUpdatePolicy.h>

#include "ManifestFixture.h"
#include "UpdaterLanguageScope.h"

#include <gtest/gtest.h>

#include <functional>

using namespace OrvelAppUpdater;
using Failure = OrvelUpdatePolicy::Failure;

namespace {

TEST(OrvelUpdatePolicy, FirstBrokenRuleIsReported)
{
    const QString hex64 = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    struct Case {
        const char* name;
        // Takes the manifest by reference and edits it in place. Lambdas that need the digest
        // capture hex64 by value.
        std::function<void(OrvelUpdateManifest&)> change;
        std::optional<Failure> expected;
    };
    // URL rules to keep: the scheme has to be lower-case "https" as written, while the host is
    // compared without regard to case. The host is matched whole, so a longer name that begins
    // with an allowed one fails, and text before "@" is user info, which leaves evil.example as
    // the host.
    const Case cases[] = {
        {"valid", [](auto&) {}, std::nullopt},
        {"schema 2 before the product",
         [](auto& m) {
             // Breaking two rules at once is what proves the order: reporting wrongProduct here
             // would mean the product was checked before the schema.
             m.schemaVersion = 2;
             m.product = "other";
         },
         Failure::invalidSchema},
        {"schema 0", [](auto& m) { m.schemaVersion = 0; }, Failure::invalidSchema},
        {"product case", [](auto& m) { m.product = "Pellix"; }, Failure::wrongProduct},
        {"product space", [](auto& m) { m.product = "pellix "; }, Failure::wrongProduct},
        {"empty version", [](auto& m) { m.version = ""; }, Failure::invalidVersion},
        {"build 0", [](auto& m) { m.build = 0; }, Failure::invalidVersion},
        {"build -1", [](auto& m) { m.build = -1; }, Failure::invalidVersion},
        {"any version text", [](auto& m) { m.version = "not a version"; }, std::nullopt},
        {"plain HTTP", [](auto& m) { m.downloadURL = "http://download.pellix.example/a.zip"; },
         Failure::invalidDownloadURL},
        {"capital scheme", [](auto& m) { m.downloadURL = "HTTPS://download.pellix.example/a.zip"; },
         Failure::invalidDownloadURL},
        {"mixed-case scheme", [](auto& m) { m.downloadURL = "Https://download.pellix.example/a.zip"; },
         Failure::invalidDownloadURL},
        {"no host", [](auto& m) { m.downloadURL = "https:///x"; }, Failure::invalidDownloadURL},
        {"relative", [](auto& m) { m.downloadURL = "/downloads/a.zip"; }, Failure::invalidDownloadURL},
        {"other host", [](auto& m) { m.downloadURL = "https://evil.example/a.zip"; }, Failure::invalidDownloadURL},
        {"allowed host as a suffix", [](auto& m) { m.downloadURL = "https://download.pellix.example.evil.example/a"; },
         Failure::invalidDownloadURL},
        {"allowed name as user info", [](auto& m) { m.downloadURL = "https://download.pellix.example@evil.example/"; },
         Failure::invalidDownloadURL},
        {"upper-case host", [](auto& m) { m.downloadURL = "https://CDN.Pellix.Example/a.zip"; }, std::nullopt},
        {"port and query", [](auto& m) { m.downloadURL = "https://cdn.pellix.example:8443/a.zip?x=1"; }, std::nullopt},
        {"63 digits", [hex64](auto& m) { m.sha256 = hex64.left(63); }, Failure::invalidChecksum},
        {"65 digits", [hex64](auto& m) { m.sha256 = hex64 + "0"; }, Failure::invalidChecksum},
        {"a g", [hex64](auto& m) { m.sha256 = hex64.left(63) + "g"; }, Failure::invalidChecksum},
        {"empty digest", [](auto& m) { m.sha256 = ""; }, Failure::invalidChecksum},
        {"Arabic-Indic digit", [hex64](auto& m) { m.sha256 = hex64.left(63) + QChar(0x0663); },
         Failure::invalidChecksum},
        {"full-width g", [hex64](auto& m) { m.sha256 = hex64.left(63) + QChar(0xFF47); }, Failure::invalidChecksum},
        {"upper case", [hex64](auto& m) { m.sha256 = hex64.toUpper(); }, std::nullopt},
        {"full-width digits",
         [hex64](auto& m) {
             // Full-width 0, 9, a and F count as hex digits, so 60 + 4 gives the required 64.
             // Length is counted in characters, since in UTF-8 these four would take three bytes
             // each. The full-width g and the Arabic-Indic digit above stay refused.
             m.sha256 = hex64.left(60) + QChar(0xFF10) + QChar(0xFF19) + QChar(0xFF41) + QChar(0xFF26);
         },
         std::nullopt},
    };
    const OrvelUpdateConfiguration configuration = testConfiguration();
    for (const Case& c : cases) {
        // Each case starts from a fresh valid manifest, so an earlier change cannot leak into a
        // later result.
        OrvelUpdateManifest manifest = validManifest();
        c.change(manifest);
        EXPECT_EQ(OrvelUpdatePolicy::validate(manifest, configuration), c.expected) << c.name;
    }
}

// An equal build is not newer, so a manifest for the build already running, 27 against 27, offers
// no update.
TEST(OrvelUpdatePolicy, NewerMeansAStrictlyGreaterBuild)
{
    OrvelUpdateManifest manifest = validManifest();
    manifest.build = 27;
    EXPECT_TRUE(OrvelUpdatePolicy::isNewer(manifest, 26));
    EXPECT_FALSE(OrvelUpdatePolicy::isNewer(manifest, 27));
    EXPECT_FALSE(OrvelUpdatePolicy::isNewer(manifest, 28));
}

TEST(OrvelUpdatePolicy, RunningBuildIsASignedDecimalOrZero)
{
    using platform::BundleInfo;
    // The text has to be an optional single sign followed by ASCII digits and nothing else. Both
    // qint64 limits parse, and one past the maximum gives 0 rather than wrapping or clamping. A
    // JSON number gives 0 as well, because only text is read.
    const std::pair<QJsonValue, qint64> cases[] = {
        {"27", 27},
        {"+12", 12},
        {"-3", -3},
        {"0012", 12},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", 0},
        {"99999999999999999999", 0},
        {"12a", 0},
        {" 12", 0},
        {"12 ", 0},
        {"", 0},
        {"+", 0},
        {"+-5", 0},
        {"1.2.3", 0},
        {QString(QChar(0x0661)), 0},
        {QString(QChar(0xFF11)), 0},
        {27, 0},
        {QJsonValue::Undefined, 0},
    };
    for (const auto& [value, expected] : cases) {
        QJsonObject info;
        // Undefined marks the case where the bundle information lacks the version key entirely.
        if (!value.isUndefined()) {
            info.insert(BundleInfo::versionKey, value);
        }
        EXPECT_EQ(OrvelUpdatePolicy::runningBuild(BundleInfo(info)), expected) << value.toString().toStdString();
    }
    // The parser itself keeps failure apart from zero: "-0" is a real 0, while "x" yields no
    // value. Turning failure into 0 happens in runningBuild.
    EXPECT_EQ(parseDecimalInteger(u"-0"), 0);
    EXPECT_EQ(parseDecimalInteger(u"x"), std::nullopt);
}

TEST(OrvelUpdatePolicy, DescriptionFollowsTheUpdaterLanguage)
{
    UpdaterLanguageScope scope(UpdaterLanguageScope::allLocalizations(), "en_GB.UTF-8");
    EXPECT_EQ(OrvelUpdatePolicy::description(Failure::invalidChecksum),
              QStringLiteral("The update checksum is invalid."));
    // The final 1 lets setenv overwrite an LC_ALL that is already set. The text has to change
    // within one process, so description must work out the language at each call; a language
    // remembered from the English call would fail here.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    EXPECT_EQ(OrvelUpdatePolicy::description(Failure::invalidSchema), QStringLiteral("更新清单版本不受支持。"));
    setenv("LC_ALL", "zh_TW.UTF-8", 1);
    EXPECT_EQ(OrvelUpdatePolicy::description(Failure::wrongProduct), QStringLiteral("更新套件不屬於目前的 App。"));
}

}  // namespace
