#include <OrvelAppAppearance/OrvelAppAppearance.h>

#include "AppearanceTestSupport.h"
#include "OrvelAppearanceLanguage.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using OrvelAppAppearance::OrvelAccentPalette;
using OrvelAppAppearance::OrvelAppearanceLanguage;
using OrvelAppAppearance::testing::RecordingDefaults;
using OrvelAppAppearance::testing::RecordingIconSink;
using OrvelAppAppearance::testing::solidIcon;
using Store = OrvelAppAppearance::OrvelAppAppearance;

namespace {

// Computed before main runs, so standardDefaultsKey() has to work without an application object.
const QString key = OrvelAccentPalette::standardDefaultsKey();

class OrvelAppAppearanceTest : public ::testing::Test {
protected:
    // The store shares the defaults with the fixture and reports into its sink and list, and the
    // icon builder captures this. A store must therefore not outlive the test that made it.
    std::unique_ptr<Store> makeStore(OrvelAccentPalette defaultPalette = OrvelAccentPalette::ocean)
    {
        return std::make_unique<Store>(
            defaultPalette, key, defaults,
            [this](OrvelAccentPalette palette) {
                built.append(palette);
                return solidIcon(palette);
            },
            sink);
    }

    std::shared_ptr<RecordingDefaults> defaults = std::make_shared<RecordingDefaults>();
    RecordingIconSink sink;
    // The palettes whose icons were built, in order, with repeats kept, so a second build of the
    // same icon shows up.
    QList<OrvelAccentPalette> built;
};

}  // namespace

TEST(OrvelAccentPalette, RawValuesAndColours)
{
    EXPECT_EQ(key, u"appearance.accentPalette");
    QStringList raw;
    // Each palette must survive the trip to its raw text and back. The list compared below also
    // fixes spelling and order: a changed spelling would turn choices already stored into unknown
    // texts.
    for (const OrvelAccentPalette palette : OrvelAccentPalette::allCases()) {
        raw.append(palette.rawValue());
        EXPECT_EQ(OrvelAccentPalette::fromRawValue(palette.rawValue()), palette);
        EXPECT_EQ(palette.id(), palette.rawValue());
        EXPECT_EQ(palette.color().alpha(), 255);
    }
    EXPECT_EQ(raw, QStringList({"terracotta", "coral", "amber", "forest", "ocean", "violet"}));
    const QColor ocean = OrvelAccentPalette(OrvelAccentPalette::ocean).color();
    EXPECT_NEAR(ocean.redF(), 0.125, 1e-4);
    EXPECT_NEAR(ocean.greenF(), 0.420, 1e-4);
    EXPECT_NEAR(ocean.blueF(), 0.682, 1e-4);
}

TEST(OrvelAccentPalette, OnlyAStoredTextNamingAPaletteCounts)
{
    struct Case {
        const char* what;
        QVariant stored;
        OrvelAccentPalette expected;
    };
    // The fallback differs from the palette the stored values hint at, so a value wrongly accepted
    // shows up. Matching respects case, and the value must itself be text: 4 is not taken as a
    // position in the list, nor is a list unwrapped to its one element.
    const Case cases[] = {
        {"absent", QVariant(), OrvelAccentPalette::amber},
        {"violet", QStringLiteral("violet"), OrvelAccentPalette::violet},
        {"Violet", QStringLiteral("Violet"), OrvelAccentPalette::amber},
        {"purple", QStringLiteral("purple"), OrvelAccentPalette::amber},
        {"a number", 4, OrvelAccentPalette::amber},
        {"a one-element list", QVariantList{QStringLiteral("violet")}, OrvelAccentPalette::amber},
    };
    for (const Case& c : cases) {
        platform::MemoryDefaultsStore defaults;
        // An invalid variant stands for an absent key, so nothing is stored for it.
        if (c.stored.isValid()) {
            defaults.setValue(key, c.stored);
        }
        EXPECT_EQ(OrvelAccentPalette::current(OrvelAccentPalette::amber, key, defaults), c.expected) << c.what;
        // Reading leaves the defaults alone: a value that is not accepted stays there and is not
        // replaced by the fallback.
        EXPECT_EQ(defaults.object(key), c.stored) << c.what;
    }
}

TEST(OrvelAppearanceLanguage, ChoosesAmongEnglishAndBothChineseScripts)
{
    struct Case {
        QString code;
        QStringList preferred;
        OrvelAppearanceLanguage expected;
    };
    // The preferred list is consulted for the exact code "system", and an empty list then means
    // English; "System" is an ordinary unknown code. Codes beginning with zh, even "zha", are
    // Chinese: Hant, TW, HK or MO selects the traditional script and the rest the simplified one.
    // Case, underscores and an encoding suffix make no difference, so "zh_TW.UTF-8" reads like
    // "zh-TW".
    const Case cases[] = {
        {"en-US", {}, OrvelAppearanceLanguage::english},
        {"ja", {}, OrvelAppearanceLanguage::english},
        {"System", {"zh-Hant-TW"}, OrvelAppearanceLanguage::english},
        {"zh", {}, OrvelAppearanceLanguage::simplifiedChinese},
        {"zh-CN", {}, OrvelAppearanceLanguage::simplifiedChinese},
        {"zh-Hans-CN", {}, OrvelAppearanceLanguage::simplifiedChinese},
        {"zha", {}, OrvelAppearanceLanguage::simplifiedChinese},
        {"zh-Hant", {}, OrvelAppearanceLanguage::traditionalChinese},
        {"zh-TW", {}, OrvelAppearanceLanguage::traditionalChinese},
        {"ZH-HK", {}, OrvelAppearanceLanguage::traditionalChinese},
        {"zh-MO", {}, OrvelAppearanceLanguage::traditionalChinese},
        {"zh_TW.UTF-8", {}, OrvelAppearanceLanguage::traditionalChinese},
        {"C", {}, OrvelAppearanceLanguage::english},
        {"system", {}, OrvelAppearanceLanguage::english},
        {"system", {"zh-Hant-TW", "en"}, OrvelAppearanceLanguage::traditionalChinese},
        {"system", {"zh_CN.UTF-8"}, OrvelAppearanceLanguage::simplifiedChinese},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OrvelAppearanceLanguage::from(c.code, c.preferred), c.expected)
            << c.code.toStdString() << " with " << c.preferred.join(u',').toStdString();
    }
}

TEST(OrvelAccentPalette, TitlesInThreeLanguages)
{
    const OrvelAccentPalette ocean = OrvelAccentPalette::ocean;
    const OrvelAccentPalette violet = OrvelAccentPalette::violet;
    const OrvelAccentPalette amber = OrvelAccentPalette::amber;
    EXPECT_EQ(ocean.title(QStringLiteral("en")), u"Ocean");
    EXPECT_EQ(ocean.title(QStringLiteral("zh-Hant-TW")), u"海藍");
    EXPECT_EQ(violet.title(QStringLiteral("zh-Hant-TW")), u"紫羅蘭");
    EXPECT_EQ(ocean.title(QStringLiteral("zh-Hans")), u"海蓝");
    EXPECT_EQ(violet.title(QStringLiteral("zh-Hans")), u"紫罗兰");
    // Amber is written alike in both scripts and could not reveal a mix-up; ocean and violet do
    // that. French has no titles of its own and falls back to English.
    EXPECT_EQ(amber.title(QStringLiteral("zh-Hans")), u"琥珀");
    EXPECT_EQ(amber.title(QStringLiteral("zh-Hant")), u"琥珀");
    EXPECT_EQ(amber.title(QStringLiteral("fr")), u"Amber");
}

TEST_F(OrvelAppAppearanceTest, StartsAtTheStoredPaletteAndWritesNothing)
{
    // The qualified call goes straight to the base class and past the recording, so writes stays
    // empty and a later entry could come from the store alone. The default is forest, which shows
    // that the stored violet wins.
    defaults->MemoryDefaultsStore::setValue(key, QStringLiteral("violet"));
    const auto store = makeStore(OrvelAccentPalette::forest);
    EXPECT_EQ(store->selection(), OrvelAccentPalette::violet);
    EXPECT_EQ(store->accent(), OrvelAccentPalette(OrvelAccentPalette::violet).color());
    EXPECT_TRUE(defaults->writes.isEmpty());
    // Icons are built on demand: creating a store neither builds one nor touches the application
    // icon.
    EXPECT_TRUE(built.isEmpty());
    EXPECT_TRUE(sink.images.isEmpty());
}

TEST_F(OrvelAppAppearanceTest, SelectingTheCurrentPaletteDoesNothingAtAll)
{
    const auto store = makeStore();
    int notifications = 0;
    QObject::connect(store.get(), &Store::selectionChanged, [&] { ++notifications; });
    store->select(OrvelAccentPalette::ocean);
    EXPECT_EQ(store->selection(), OrvelAccentPalette::ocean);
    EXPECT_TRUE(defaults->writes.isEmpty());
    // The default in use is not saved even when it is selected explicitly. The key stays absent,
    // so a later store with another default would start at that one.
    EXPECT_FALSE(defaults->object(key).isValid());
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(sink.images.isEmpty());
    EXPECT_TRUE(built.isEmpty());
}

TEST_F(OrvelAppAppearanceTest, SelectWritesThenNotifiesThenChangesTheIcon)
{
    const auto store = makeStore();
    QList<QVariant> storedDuringNotification;
    // -1 cannot be a size, so the 0 expected below proves both that the slot ran and that the icon
    // had not yet been changed.
    qsizetype iconsDuringNotification = -1;
    QObject::connect(store.get(), &Store::selectionChanged, [&] {
        EXPECT_EQ(store->selection(), OrvelAccentPalette::coral);
        storedDuringNotification.append(defaults->object(key));
        iconsDuringNotification = sink.images.size();
    });

    store->select(OrvelAccentPalette::coral);

    ASSERT_EQ(defaults->writes.size(), 1);
    EXPECT_EQ(defaults->writes.front().first, key);
    // The type matters as much as the text, because reading accepts nothing but a stored string.
    EXPECT_EQ(defaults->writes.front().second.typeId(), QMetaType::QString);
    EXPECT_EQ(defaults->writes.front().second, QStringLiteral("coral"));
    // A single entry means one notification, and its content means the new value could already be
    // read from the defaults by then.
    EXPECT_EQ(storedDuringNotification, QList<QVariant>{QStringLiteral("coral")});
    EXPECT_EQ(iconsDuringNotification, 0);
    ASSERT_EQ(sink.images.size(), 1);
    // Copies of a QImage that share their pixels have the same cacheKey(), so this shows that the
    // store's kept icon was handed over, not an equal one built again.
    EXPECT_EQ(sink.images.front().cacheKey(), store->icon(OrvelAccentPalette::coral).cacheKey());
}

TEST_F(OrvelAppAppearanceTest, EachIconIsBuiltOnceAndKept)
{
    const auto store = makeStore();
    const QImage first = store->icon(OrvelAccentPalette::forest);
    const QImage second = store->icon(OrvelAccentPalette::forest);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(built, QList<OrvelAccentPalette>{OrvelAccentPalette::forest});

    store->applyApplicationIcon();
    store->applyApplicationIcon();
    // The two calls above build ocean once and send it twice; this sends the forest icon kept from
    // the start. That makes two builds but three images: ocean, ocean, forest.
    store->select(OrvelAccentPalette::forest);
    EXPECT_EQ(built, QList<OrvelAccentPalette>({OrvelAccentPalette::forest, OrvelAccentPalette::ocean}));
    ASSERT_EQ(sink.images.size(), 3);
    EXPECT_EQ(sink.images[0].cacheKey(), sink.images[1].cacheKey());
    EXPECT_EQ(sink.images[2].cacheKey(), first.cacheKey());
}

TEST(OrvelAppAppearanceProcesses, ASecondProcessBeginsAtThePaletteLastSelected)
{
    // A fresh configuration directory, handed to each run through XDG_CONFIG_HOME, keeps the
    // user's own settings out of the test and lets the runs see each other's choice. It is removed
    // when the test ends.
    QTemporaryDir configHome;
    ASSERT_TRUE(configHome.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    const auto run = [&](const QStringList& arguments) {
        QProcess probe;
        probe.setProcessEnvironment(environment);
        // The helper's error output goes to the test's own, so messages stay visible without
        // mixing into the text that is compared.
        probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        probe.start(QStringLiteral(ACCENT_PALETTE_PROBE), arguments);
        // Waits for the exit before reading, so the output is complete and the next run starts
        // after this one has ended.
        EXPECT_TRUE(probe.waitForFinished(30'000));
        EXPECT_EQ(probe.exitCode(), 0);
        return QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    };

    // Without an argument the helper reports where it starts, and with one it selects that palette
    // first. The first run finds nothing stored and gives ocean; the second pair shows that a
    // later choice replaces the earlier one.
    EXPECT_EQ(run({}), u"ocean");
    EXPECT_EQ(run({QStringLiteral("forest")}), u"forest");
    EXPECT_EQ(run({}), u"forest");
    EXPECT_EQ(run({QStringLiteral("violet")}), u"violet");
    EXPECT_EQ(run({}), u"violet");
}
