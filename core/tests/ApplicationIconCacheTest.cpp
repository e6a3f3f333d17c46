/*
 * Checks where the icon cache gets an icon from, what it stores and when it forgets. A load has
 * two steps: the bundle's file icon is looked up, with the answer delivered through the scheduler,
 * and then the cache takes that icon or asks the fallback. The colour of the result tells the
 * source, blue for the file and red for the fallback, and two counters show how often each source
 * was asked.
 */
#include <ZintorCore/ApplicationIconCache.h>
#include "Samples.h"

#include <platform/simulated/ManualScheduler.h>

#include <QColor>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ApplicationIconIdentity;
using ZintorCore::ApplicationIconCache;

using ZintorCore::samples::filled;

QColor colourOf(const QImage& image)
{
    // A null image has no pixel to read; the invalid colour returned for it equals none of the
    // expected ones.
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

class IconCacheTest : public testing::Test {
protected:
    // Opening creates the file and gives it its name; it stays on disk as long as the fixture
    // lives.
    IconCacheTest() { EXPECT_TRUE(bundle.open()); }

    // Looks the file icon up as the switcher does, then loads; counts what the cache asked for.
    QImage load(const ApplicationIconIdentity& identity)
    {
        ApplicationIconCache::FileIcons found;
        // A stored icon needs no look-up. The load below still runs, with nothing found, and must
        // answer from the store.
        if (cache.cachedIcon(identity).isNull()) {
            cache.lookUpFileIcons({identity},
                                  [&found](ApplicationIconCache::FileIcons icons) { found = std::move(icons); });
            EXPECT_EQ(scheduler.runPosted(), 1) << "the look-up answers on the main thread";
        }
        return cache.load(identity, found, [this] {
            ++fallbacks;
            return fallbackImage;
        });
    }

    ApplicationIconIdentity withBundle(std::int32_t pid, const QString& path) const
    {
        ApplicationIconIdentity identity;
        identity.pid = pid;
        identity.bundleURL = path;
        return identity;
    }

    QTemporaryFile bundle;
    QImage fileImage = filled(Qt::blue);
    QImage fallbackImage = filled(Qt::red);
    int fileIcons = 0;
    int fallbacks = 0;
    platform::ManualScheduler scheduler;
    // The image is read at the time of each call, so a test can replace fileImage after the cache
    // has been built.
    ApplicationIconCache cache{[this](const QString&) {
                                   ++fileIcons;
                                   return fileImage;
                               },
                               scheduler, platform::makeInlineQueue()};
};

struct SourceCase {
    std::string name;
    bool hasBundle;
    bool bundleOnDisk;
    bool fileGivesImage;
    QColor expected;
    int fileIcons;
    int fallbacks;
};

class IconSourceTest : public IconCacheTest, public testing::WithParamInterface<SourceCase> {};

TEST_P(IconSourceTest, BundleFileFirstThenTheApplicationsOwnIcon)
{
    const auto& c = GetParam();
    if (!c.fileGivesImage)
        fileImage = QImage();
    ApplicationIconIdentity identity;
    identity.pid = 7;
    // The altered path names no existing file, and for such a bundle the file icon is not even
    // asked for.
    if (c.hasBundle)
        identity.bundleURL = c.bundleOnDisk ? bundle.fileName() : bundle.fileName() + ".gone";

    EXPECT_EQ(colourOf(load(identity)), c.expected);
    EXPECT_EQ(fileIcons, c.fileIcons);
    EXPECT_EQ(fallbacks, c.fallbacks);
    EXPECT_EQ(colourOf(load(identity)), c.expected) << "stored";
    // The totals are unchanged after the second load, so neither source was asked again.
    EXPECT_EQ(fileIcons + fallbacks, c.fileIcons + c.fallbacks) << "the second load asks nothing";
}

// In BundleWithoutIcon both sources are asked once, the file first in vain; in BundleGone and
// NoBundle only the fallback is.
INSTANTIATE_TEST_SUITE_P(Cases, IconSourceTest,
                         testing::Values(SourceCase{"BundleOnDisk", true, true, true, Qt::blue, 1, 0},
                                         SourceCase{"BundleWithoutIcon", true, true, false, Qt::red, 1, 1},
                                         SourceCase{"BundleGone", true, false, true, Qt::red, 0, 1},
                                         SourceCase{"NoBundle", false, false, true, Qt::red, 0, 1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(IconCacheTest, NoImageAnywhereStoresNothing)
{
    fileImage = QImage();
    fallbackImage = QImage();
    const auto identity = withBundle(7, bundle.fileName());
    EXPECT_TRUE(load(identity).isNull());
    EXPECT_TRUE(cache.cachedIcon(identity).isNull());
    // Had the failure been stored, this new image would not be seen.
    fallbackImage = filled(Qt::red);
    EXPECT_EQ(colourOf(load(identity)), QColor(Qt::red)) << "a later load tries again";
}

// The giver may build its image over a buffer it frees afterwards (a window property reply).
TEST_F(IconCacheTest, StoresItsOwnPixels)
{
    // Four by four pixels of four bytes, all 0xff, make an opaque white image.
    std::vector<uchar> buffer(4 * 4 * 4, 0xff);
    // This constructor does not copy: the image refers to the buffer directly.
    fallbackImage = QImage(buffer.data(), 4, 4, QImage::Format_ARGB32);
    ApplicationIconIdentity identity;
    identity.pid = 7;
    load(identity);
    std::memset(buffer.data(), 0, buffer.size());
    EXPECT_EQ(colourOf(cache.cachedIcon(identity)), QColor(Qt::white));
}

TEST_F(IconCacheTest, EveryFieldIsPartOfTheKey)
{
    // The three identities share pid and path and differ only in the identifier or the launch
    // date.
    auto first = withBundle(7, bundle.fileName());
    auto withIdentifier = first;
    withIdentifier.bundleIdentifier = "org.example.App";
    auto relaunched = first;
    relaunched.launchDate = QDateTime::fromSecsSinceEpoch(1000);

    load(first);
    EXPECT_TRUE(cache.cachedIcon(withIdentifier).isNull());
    EXPECT_TRUE(cache.cachedIcon(relaunched).isNull());
    load(withIdentifier);
    // The file is the same, yet it is asked for again under the second key.
    EXPECT_EQ(fileIcons, 2);
}

TEST_F(IconCacheTest, RetainKeepsOnlyTheListedIdentities)
{
    // Both identities name the same file, so only the pid separates them.
    const auto kept = withBundle(7, bundle.fileName());
    const auto dropped = withBundle(8, bundle.fileName());
    load(kept);
    load(dropped);
    cache.retain({kept});
    EXPECT_FALSE(cache.cachedIcon(kept).isNull());
    EXPECT_TRUE(cache.cachedIcon(dropped).isNull());
    // An empty list drops everything.
    cache.retain({});
    EXPECT_TRUE(cache.cachedIcon(kept).isNull());
}

}  // namespace
