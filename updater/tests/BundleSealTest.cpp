/*
 * Tests the seal's text format and the tool that writes seals. The parsing test starts from one
 * accepted manifest and damages it in one way per case. The other two build a bundle in a
 * temporary folder and seal it, either in one call or step by step: manifest, signature, ticket.
 */
#include <OrvelAppUpdater/BundleSeal.h>

#include "UpdateArchiveFixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace OrvelAppUpdater::BundleSeal;
namespace fs = std::filesystem;

namespace {

// Tabs separate name and value, and the order of the lines matters: a case below drops the first
// one and must fail.
const std::string header = "format\tpellix-seal-v1\nidentifier\tcom.corvane.zintor\nteam\tPLX7K2M9QD\n"
                           "key\t0123456789abcdef0123456789abcdef\nversion\t1.4\nbuild\t27\n";
const std::string digest = std::string(64, 'a');

TEST(BundleSeal, OnlyCanonicalTextParses)
{
    // Each entry holds kind, executable mark, size, digest, path and link target, with "-" or 0
    // where a field does not apply. The paths are in ascending order: bin/Pellix, share,
    // share/current.
    const std::string good = header + "f\tx\t5\t" + digest + "\tbin/Pellix\t\nd\t-\t0\t-\tshare\t\n" +
                             "l\t-\t0\t-\tshare/current\tnotes.txt\n";
    const std::optional<Manifest> manifest = Manifest::parse(good);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->build, 27);
    ASSERT_EQ(manifest->entries.size(), 3u);
    EXPECT_EQ(manifest->entries[2].linkTarget, "notes.txt");
    // Encoding must restore the exact input, so that one manifest has one text.
    EXPECT_EQ(manifest->encode(), good);

    // Changes the first occurrence in a fresh copy of the good text. A string that does not occur
    // makes replace throw, so a mistyped case cannot pass unnoticed.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // In the two cases with hex escapes, the letter l ends the escape because it is no hex digit.
    const std::pair<const char*, std::string> refused[] = {
        {"signed build", replaced("build\t27", "build\t+27")},
        {"build with a zero", replaced("build\t27", "build\t027")},
        {"upper-case digest", replaced(digest, std::string(64, 'A'))},
        {"size with a sign", replaced("\t5\t", "\t+5\t")},
        {"folder with a size", replaced("d\t-\t0", "d\t-\t4")},
        {"folder marked executable", replaced("d\t-\t0", "d\tx\t0")},
        {"unsorted", header + "d\t-\t0\t-\tshare\t\nf\tx\t5\t" + digest + "\tbin/Pellix\t\n"},
        {"repeated path", header + "d\t-\t0\t-\tshare\t\nd\t-\t0\t-\tshare\t\n"},
        {"climbing path", replaced("bin/Pellix", "../Pellix")},
        {"absolute path", replaced("bin/Pellix", "/bin/Pellix")},
        {"empty name", replaced("bin/Pellix", "bin//Pellix")},
        {"control character", replaced("bin/Pellix", "bin/Pel\x7flix")},
        {"not UTF-8", replaced("bin/Pellix", "bin/Pel\xfflix")},
        {"link without target", replaced("current\tnotes.txt", "current\t")},
        {"extra field", replaced("share\t\n", "share\t\t\n")},
        {"other format", replaced("pellix-seal-v1", "pellix-seal-v2")},
        {"no final line break", good.substr(0, good.size() - 1)},
        {"header out of order", replaced("format\tpellix-seal-v1\nidentifier", "identifier")},
    };
    for (const auto& [name, text] : refused) {
        EXPECT_FALSE(Manifest::parse(text)) << name;
    }
}

TEST(BundleSeal, TheToolRefusesNamesASealCannotHold)
{
    const QTemporaryDir folder;
    const fs::path bundle = fs::path(folder.path().toStdString()) / "Pellix.app";
    writeBundle(bundle);
    const TestKeys keys;
    // A tab separates fields in the manifest, so a name containing one cannot be written there.
    // The temporary stream closes at the end of the statement, before sealing starts.
    std::ofstream(bundle / "share/tab\there") << "x";
    EXPECT_THROW(PellixSealing::sealBundle(bundle, "PLX7K2M9QD", keys.application.get(), keys.release.get()),
                 SealError);
    // With that file gone the same bundle seals, which shows that the name was the obstacle.
    fs::remove(bundle / "share/tab\there");
    PellixSealing::sealBundle(bundle, "PLX7K2M9QD", keys.application.get(), keys.release.get());
    EXPECT_TRUE(fs::exists(bundle / "_Seal/ticket"));
}

TEST(BundleSeal, TheToolSignsOnlyWithTheSealedKeyAndTicketsOnlyWithAnother)
{
    const QTemporaryDir folder;
    const fs::path bundle = fs::path(folder.path().toStdString()) / "Pellix.app";
    writeBundle(bundle);
    const TestKeys keys;
    PellixSealing::writeManifest(bundle, PellixSealing::manifestOf(bundle, "PLX7K2M9QD", keys.application.get()));
    // The manifest was made for the application key, so signing with the release key must throw
    // and leave no signature file behind.
    EXPECT_THROW(PellixSealing::writeSignature(bundle, keys.release.get()), PellixSealing::SealingError);
    EXPECT_FALSE(fs::exists(bundle / "_Seal/manifest.sig"));
    PellixSealing::writeSignature(bundle, keys.application.get());
    // Mirrors the verifier, which does not accept a ticket from the key that signed the seal.
    EXPECT_THROW(PellixSealing::writeTicket(bundle, keys.application.get()), PellixSealing::SealingError);
    EXPECT_FALSE(fs::exists(bundle / "_Seal/ticket"));
    PellixSealing::writeTicket(bundle, keys.release.get());
    EXPECT_TRUE(fs::exists(bundle / "_Seal/ticket"));
}

}  // namespace
