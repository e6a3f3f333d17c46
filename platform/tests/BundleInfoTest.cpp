/*
 * Builds a small bundle on disk and checks how its Info.json is loaded and how an executable's
 * path leads back to the bundle. The fixture creates the executable but no Info.json, so a test
 * writes the one it needs or relies on there being none. The last test uses no files and covers
 * the main bundle info that the whole process shares.
 */
#include <platform/BundleInfo.h>
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::BundleInfo;

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    // ASSERT_TRUE needs a function returning void and, when it fails, leaves only this helper: the
    // calling test goes on.
    ASSERT_TRUE(writeTestFile(path, content));
}

class BundleFolder : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so no test sees another's files.
    QTemporaryDir root;
    QString bundle() const { return root.filePath(QStringLiteral("Pellix.app")); }
    QString executable() const { return root.filePath(QStringLiteral("Pellix.app/bin/Pellix")); }

    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        writeFile(executable(), "#!/bin/true\n");
    }
    void writeInfo(const QByteArray& json) { writeFile(bundle() + QStringLiteral("/Info.json"), json); }
};

TEST_F(BundleFolder, LoadKeepsValueTypes)
{
    writeInfo(R"({"CFBundleShortVersionString": "1.4", "CFBundleVersion": 27,
                  "CFBundleLocalizations": ["en", "zh-Hans"], "Mixed": ["en", 1]})");
    const std::optional<BundleInfo> info = BundleInfo::load(bundle());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->path(), QDir(bundle()).absolutePath());
    EXPECT_EQ(info->text(BundleInfo::shortVersionKey), QStringLiteral("1.4"));
    EXPECT_EQ(info->text(BundleInfo::versionKey), std::nullopt) << "a number is not text";
    EXPECT_EQ(info->text(BundleInfo::identifierKey), std::nullopt);
    EXPECT_EQ(info->textList(BundleInfo::localizationsKey), (QStringList{"en", "zh-Hans"}));
    // One element of the wrong type spoils the whole list; it is not cut down to "en".
    EXPECT_EQ(info->textList(QStringLiteral("Mixed")), std::nullopt);
    // A single string is not taken for a list of one.
    EXPECT_EQ(info->textList(BundleInfo::shortVersionKey), std::nullopt);
}

TEST_F(BundleFolder, LoadRefusesWhatIsNotAnInfoObject)
{
    EXPECT_FALSE(BundleInfo::load(bundle())) << "no Info.json";
    // The array is valid JSON and still refused, because the top level must be an object.
    for (const QByteArray& content : {QByteArray("{\"CFBundleVersion\": "), QByteArray("[1, 2]"), QByteArray("")}) {
        writeInfo(content);
        EXPECT_FALSE(BundleInfo::load(bundle())) << content.constData();
    }
    // The padding alone is as long as the limit, so the key and punctuation push the file past it.
    // The JSON is well formed, which leaves size as the reason for refusal.
    writeInfo("{\"Padding\": \"" + QByteArray(BundleInfo::maximumInfoSize, 'x') + "\"}");
    EXPECT_FALSE(BundleInfo::load(bundle())) << "larger than the limit";
}

TEST_F(BundleFolder, ExecutableFindsTheBundleThatNamesIt)
{
    // The path is relative to the bundle folder, not to Info.json's reader or the working
    // directory.
    writeInfo(R"({"CFBundleExecutable": "bin/Pellix"})");
    EXPECT_EQ(BundleInfo::bundlePathOfExecutable(executable()), bundle());

    // The link lies beside the bundle, so the bundle can be found only from the link's target.
    const QString link = root.filePath(QStringLiteral("pellix-link"));
    ASSERT_TRUE(QFile::link(executable(), link));
    EXPECT_EQ(BundleInfo::bundlePathOfExecutable(link), bundle()) << "found through a symbolic link";
}

TEST_F(BundleFolder, ExecutableOutsideABundleHasNone)
{
    writeInfo(R"({"CFBundleExecutable": "bin/Other"})");
    EXPECT_EQ(BundleInfo::bundlePathOfExecutable(executable()), QString()) << "Info.json names another file";
    writeInfo(R"({"CFBundleExecutable": 7})");
    EXPECT_EQ(BundleInfo::bundlePathOfExecutable(executable()), QString());
    EXPECT_EQ(BundleInfo::bundlePathOfExecutable(root.filePath(QStringLiteral("missing"))), QString());
}

TEST(BundleInfoMain, TestProcessHasNoBundleUntilOneIsGiven)
{
    EXPECT_TRUE(BundleInfo::main().values().isEmpty());
    BundleInfo::setMain(BundleInfo(QJsonObject{{BundleInfo::versionKey, QStringLiteral("12")}}));
    EXPECT_EQ(BundleInfo::main().text(BundleInfo::versionKey), QStringLiteral("12"));
    // A value left here would still be seen by later tests in the same process.
    BundleInfo::setMain(BundleInfo());
    EXPECT_TRUE(BundleInfo::main().values().isEmpty());
}

}  // namespace
