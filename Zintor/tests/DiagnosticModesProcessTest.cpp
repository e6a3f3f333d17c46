// The diagnostic modes of the built application on the test desktop: each copy in private
// folders, its status read under a deadline, stopped by pid.

#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <PellixProcess.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using pellix::testing::Pellix;
using pellix::testing::processEventsUntil;
using pellix::testing::Sandbox;

constexpr int statusDeadline = 20000;
const QString passLine = QStringLiteral(
    "APP SHORTCUT VERIFY PASS: Command-W closes the window without quitting; Command-, opens settings\n");
const QString noWindowLine =
    QStringLiteral("APP SHORTCUT VERIFY FAIL: settings window was not visible before Command-W\n");

const QString verify = QStringLiteral("--verify-app-shortcuts");

// Started copies wait for this before a second one starts beside them.
bool holdsTheInstance(const Sandbox& sandbox)
{
    return processEventsUntil([&] { return QFile::exists(sandbox.socket()); }, statusDeadline);
}

TEST(DiagnosticModesProcess, TheShortcutSelfTestPassesAloneAndBesideARunningCopy)
{
    Sandbox sandbox;
    {
        Pellix alone(sandbox, {verify});
        EXPECT_EQ(alone.waitForExit(statusDeadline), 0) << alone.errorOutput().toStdString();
        EXPECT_EQ(alone.output().toStdString(), passLine.toStdString());
    }

    Pellix running(sandbox, {});
    ASSERT_TRUE(holdsTheInstance(sandbox));
    Pellix beside(sandbox, {verify});
    EXPECT_EQ(beside.waitForExit(statusDeadline), 0) << beside.errorOutput().toStdString();
    EXPECT_EQ(beside.output().toStdString(), passLine.toStdString());
    EXPECT_TRUE(running.running());
}

TEST(DiagnosticModesProcess, TheShortcutSelfTestFailsWhenNoSettingsWindowOpensAtLaunch)
{
    const QStringList cases[] = {
        {QStringLiteral("--launched-as-login-item"), verify},
        {QStringLiteral("--preview"), verify},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        Sandbox sandbox;
        Pellix pellix(sandbox, arguments);
        EXPECT_EQ(pellix.waitForExit(statusDeadline), 1);
        EXPECT_EQ(pellix.errorOutput().toStdString(), noWindowLine.toStdString());
        EXPECT_EQ(pellix.output().toStdString(), "");
    }
}

TEST(DiagnosticModesProcess, TheSettingsScreenshotIsSixHundredWideAndTheProcessKeepsRunning)
{
    Sandbox sandbox;
    const QString path = sandbox.path("tmp") + QStringLiteral("/settings.png");
    Pellix pellix(sandbox, {QStringLiteral("--settings-screenshot"), path});
    QImage image;
    // The file is complete once it decodes.
    EXPECT_TRUE(processEventsUntil([&] { return image.load(path); }, statusDeadline));
    EXPECT_EQ(image.width(), 600);
    EXPECT_GT(image.height(), 0);
    EXPECT_TRUE(pellix.running());
    pellix.stop();
}

}  // namespace
