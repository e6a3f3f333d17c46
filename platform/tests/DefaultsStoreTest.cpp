#include "ScopedConfigHome.h"
#include "TestFiles.h"

#include <platform/JsonDefaultsStore.h>
#include <platform/MemoryDefaultsStore.h>
#include <platform/StandardDefaults.h>
#include <platform/XdgPaths.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

namespace {

QJsonObject fileContent(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeFile(const QString& path, const QByteArray& content)
{
    ASSERT_TRUE(writeTestFile(path, content));
}

}  // namespace

TEST(JsonDefaultsStore, KeepsTheKindOfEveryValueInTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nested/settings.json"));
    platform::JsonDefaultsStore store(path);
    store.setValue(QStringLiteral("switchingEnabled"), false);
    store.setValue(QStringLiteral("appearance"), QStringLiteral("dark"));
    store.setValue(QStringLiteral("appearance.accentPalette"), QStringLiteral("ocean"));
    store.setValue(QStringLiteral("count"), 3);
    store.setValue(QStringLiteral("gone"), true);
    store.remove(QStringLiteral("gone"));

    // Written at once, without waiting for the object to go away.
    const QJsonObject json = fileContent(path);
    EXPECT_TRUE(json.value(u"switchingEnabled").isBool());
    EXPECT_FALSE(json.value(u"switchingEnabled").toBool());
    EXPECT_EQ(json.value(u"appearance").toString(), u"dark");
    EXPECT_EQ(json.value(u"appearance.accentPalette").toString(), u"ocean");
    EXPECT_EQ(json.value(u"count").toDouble(), 3.0);
    EXPECT_FALSE(json.contains(u"gone"));
}

TEST(JsonDefaultsStore, ReadsAFileWithValuesOfAnyKind)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.json"));
    writeFile(path, R"({"switchingEnabled": "false", "showsMenuBarIcon": true, "appearance": 3, "empty": null})");

    const platform::JsonDefaultsStore store(path);
    EXPECT_EQ(store.object(QStringLiteral("switchingEnabled")).typeId(), QMetaType::QString);
    EXPECT_EQ(store.object(QStringLiteral("showsMenuBarIcon")).typeId(), QMetaType::Bool);
    EXPECT_EQ(store.object(QStringLiteral("appearance")).toInt(), 3);
    EXPECT_NE(store.object(QStringLiteral("appearance")).typeId(), QMetaType::QString);
    EXPECT_FALSE(store.object(QStringLiteral("missing")).isValid());
    EXPECT_NE(store.object(QStringLiteral("empty")).typeId(), QMetaType::Bool);
}

TEST(JsonDefaultsStore, TwoProcessesWritingAtOnceLoseNothing)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Pellix/com.corvane.zintor.json"));
    constexpr int writesEach = 100;
    const std::array<QString, 2> prefixes{QStringLiteral("first"), QStringLiteral("second")};

    std::array<QProcess, 2> writers;
    for (std::size_t i = 0; i < writers.size(); ++i) {
        writers[i].setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writers[i].start(QStringLiteral(DEFAULTS_WRITER), {path, prefixes[i], QString::number(writesEach)});
        ASSERT_TRUE(writers[i].waitForStarted(10'000));
    }
    for (QProcess& writer : writers) {
        writer.write("go\n");
        writer.closeWriteChannel();
    }
    for (QProcess& writer : writers) {
        ASSERT_TRUE(writer.waitForFinished(120'000));
        ASSERT_EQ(writer.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(writer.exitCode(), 0);
    }

    const QJsonObject json = fileContent(path);
    EXPECT_EQ(json.size(), 2 * writesEach);
    for (const QString& prefix : prefixes) {
        for (int i = 0; i < writesEach; ++i) {
            const QString key = prefix + u'.' + QString::number(i);
            EXPECT_EQ(json.value(key).toInt(-1), i) << key.toStdString();
        }
    }
}

TEST(DefaultsStore, BooleanReadingIsLenient)
{
    struct Case {
        QVariant value;
        bool expected;
    };
    const Case cases[] = {
        {true, true},
        {false, false},
        {1, true},
        {0, false},
        {qlonglong(-2), true},
        {0.5, true},
        {0.0, false},
        {QStringLiteral("yes"), true},
        {QStringLiteral("YES"), true},
        {QStringLiteral("True"), true},
        {QStringLiteral("1"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("2"), false},
        {QStringLiteral(""), false},
        {QVariantList{true}, false},
        {QVariant(), false},
    };
    for (const Case& c : cases) {
        platform::MemoryDefaultsStore store;
        if (c.value.isValid()) {
            store.setValue(QStringLiteral("key"), c.value);
        }
        EXPECT_EQ(store.boolean(QStringLiteral("key")), c.expected) << c.value.toString().toStdString();
    }
}

TEST(StandardDefaults, FileFollowsTheConfigurationHome)
{
    const ScopedConfigHome configHome;
    EXPECT_EQ(platform::standardDefaultsFilePath(), configHome.path() + QStringLiteral("/Pellix/com.corvane.zintor.json"));

    // A relative or empty value is not a configuration home.
    const QString fallback = QDir::homePath() + QStringLiteral("/.config");
    for (const char* ignored : {"relative/config", ""}) {
        qputenv("XDG_CONFIG_HOME", ignored);
        EXPECT_EQ(platform::configHome(), fallback) << ignored;
    }
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::configHome(), fallback);
}

TEST(XdgPaths, CacheHomeFollowsTheSameRule)
{
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", "/var/tmp/cache//pellix/");
    EXPECT_EQ(platform::cacheHome(), QStringLiteral("/var/tmp/cache/pellix"));
    const QString fallback = QDir::homePath() + QStringLiteral("/.cache");
    for (const char* ignored : {"relative/cache", ""}) {
        qputenv("XDG_CACHE_HOME", ignored);
        EXPECT_EQ(platform::cacheHome(), fallback) << ignored;
    }
    if (wasSet) {
        qputenv("XDG_CACHE_HOME", saved);
    } else {
        qunsetenv("XDG_CACHE_HOME");
    }
}
