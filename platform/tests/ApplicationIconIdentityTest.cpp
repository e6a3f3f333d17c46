/*
 * Pins down when two icon identities count as the same and where their parts come from. The first
 * test varies one field at a time and fills a standard and a Qt hash set, so that equality and
 * hashing are tried together. The second builds identities from a desktop entry or, without one,
 * from the window's own names.
 */
#include <platform/ApplicationIconIdentity.h>

#include <QHash>

#include <gtest/gtest.h>

#include <unordered_set>

using namespace platform;

namespace {

// The common base has all five fields set, so that a test can change or drop one at a time.
ApplicationIconIdentity full()
{
    return {100, QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC), QString("/usr/share/applications/a.desktop"),
            QString("/usr/bin/a"), QString("a.desktop")};
}

}  // namespace

TEST(ApplicationIconIdentity, EveryFieldTellsIdentitiesApart)
{
    // Element 0 stays as it is; each of the others differs from it in one field.
    std::vector<ApplicationIconIdentity> variants(6, full());
    variants[1].pid = 101;  // a reused slot
    // Both times lie within the same second, so comparing whole seconds would miss the difference.
    variants[2].launchDate = variants[2].launchDate->addMSecs(10);  // relaunched
    variants[3].bundleURL.reset();
    variants[4].executableURL = QString();  // empty is not absent
    variants[5].bundleIdentifier.reset();

    std::unordered_set<ApplicationIconIdentity> stdSet(variants.begin(), variants.end());
    QSet<ApplicationIconIdentity> qtSet(variants.begin(), variants.end());
    // A set keeps one of several equal values, so six left of six means that no two variants are
    // equal.
    EXPECT_EQ(stdSet.size(), variants.size());
    EXPECT_EQ(qtSet.size(), qsizetype(variants.size()));
    for (std::size_t i = 1; i < variants.size(); ++i)
        EXPECT_NE(variants[i], variants[0]) << i;
    EXPECT_EQ(full(), full());
    // Equal values must hash alike, or a lookup with a fresh copy, as below, could miss.
    EXPECT_EQ(qHash(full()), qHash(full()));
    EXPECT_TRUE(stdSet.contains(full()));
}

TEST(ApplicationIconIdentity, BuiltFromTheEntryElseTheWindow)
{
    const QDateTime launched = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    const QString executable = "/usr/bin/editor";
    DesktopEntry entry;
    entry.fileId = "org.example.Editor.desktop";
    entry.path = "/usr/share/applications/org.example.Editor.desktop";
    const WindowIdentification window{"org.example.EditorApp", "", "editor", "Editor", "/usr/bin/editor"};

    // The entry's file id is preferred to the window's own org.example.EditorApp.
    const ApplicationIconIdentity withEntry = makeApplicationIconIdentity(7, launched, executable, entry, window);
    EXPECT_EQ(withEntry, (ApplicationIconIdentity{7, launched, entry.path, QString("/usr/bin/editor"),
                                                  QString("org.example.Editor.desktop")}));

    // Without an entry the window's first field is used; when that is empty the fourth follows,
    // then the third.
    EXPECT_EQ(makeApplicationIconIdentity(7, launched, executable, std::nullopt, window).bundleIdentifier,
              "org.example.EditorApp");
    EXPECT_EQ(makeApplicationIconIdentity(7, launched, executable, std::nullopt, {"", "", "editor", "Editor", ""})
                  .bundleIdentifier,
              "Editor");
    EXPECT_EQ(
        makeApplicationIconIdentity(7, launched, executable, std::nullopt, {"", "", "editor", "", ""}).bundleIdentifier,
        "editor");

    // A null executable and empty window names must become absent fields, not empty strings.
    const ApplicationIconIdentity bare = makeApplicationIconIdentity(7, std::nullopt, QString(), std::nullopt, {});
    EXPECT_EQ(bare, (ApplicationIconIdentity{7, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}
