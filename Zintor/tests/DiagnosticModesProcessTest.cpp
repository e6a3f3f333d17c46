// The diagnostic modes of the built application on the test desktop: each copy in private
// folders, its status read under a deadline, stopped by pid.

#include <EventLoopWait.h>
#include <FixtureClient.h>
#include <PellixProcess.h>
#include <Trayer.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using pellix::testing::Pellix;
using pellix::testing::processEventsUntil;
using pellix::testing::Sandbox;

constexpr int statusDeadline = 20000;
// Compared with the complete output, newline included, so any extra line fails the test.
const QString passLine = QStringLiteral(
    "APP SHORTCUT VERIFY PASS: Command-W closes the window without quitting; Command-, opens settings\n");
const QString noWindowLine =
    QStringLiteral("APP SHORTCUT VERIFY FAIL: settings window was not visible before Command-W\n");

const QString verify = QStringLiteral("--verify-app-shortcuts");

// Without a session bus the toolkit docks its tray icon in trayer through XEmbed.
void dockTrayIconsInTrayer()
{
    // Has to be called before a copy is started, because a running process does not notice the
    // change. The variable stays set for the rest of this test process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pellix-no-bus");
}

QStringList lines(const QString& text)
{
    // Skipping empty parts keeps the final newline from adding an empty last line.
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// Started copies wait for this before a second one starts beside them.
bool holdsTheInstance(const Sandbox& sandbox)
{
    // The socket file serves as the sign that the copy has taken the instance.
    return processEventsUntil([&] { return QFile::exists(sandbox.socket()); }, statusDeadline);
}

TEST(DiagnosticModesProcess, TheShortcutSelfTestPassesAloneAndBesideARunningCopy)
{
    Sandbox sandbox;
    {
        // The inner scope ends this copy before another one starts in the same sandbox.
        Pellix alone(sandbox, {verify});
        EXPECT_EQ(alone.waitForExit(statusDeadline), 0) << alone.errorOutput().toStdString();
        // Compared as std::string, which makes a mismatch readable in the test report.
        EXPECT_EQ(alone.output().toStdString(), passLine.toStdString());
    }

    Pellix running(sandbox, {});
    // Without this wait the self-test could get ahead of the other copy and simply repeat the case
    // of running alone.
    ASSERT_TRUE(holdsTheInstance(sandbox));
    Pellix beside(sandbox, {verify});
    EXPECT_EQ(beside.waitForExit(statusDeadline), 0) << beside.errorOutput().toStdString();
    EXPECT_EQ(beside.output().toStdString(), passLine.toStdString());
    // The self-test closes a window and ends its own process; the copy beside it has to survive
    // both.
    EXPECT_TRUE(running.running());
}

TEST(DiagnosticModesProcess, TheDockedTrayIconIsNoWindowOfTheSelfTest)
{
    dockTrayIconsInTrayer();
    const pellix::testing::Trayer trayer("bottom");
    // The tray has to be up before the copy starts, or the icon would have nowhere to dock. If the
    // docked icon counted as a window, one would remain after the close and the self-test would
    // report a failure.
    ASSERT_TRUE(trayer.running());
    Sandbox sandbox;
    Pellix pellix(sandbox, {verify});
    EXPECT_EQ(pellix.waitForExit(statusDeadline), 0) << pellix.errorOutput().toStdString();
    EXPECT_EQ(pellix.output().toStdString(), passLine.toStdString());
}

TEST(DiagnosticModesProcess, TheShortcutSelfTestFailsWhenNoSettingsWindowOpensAtLaunch)
{
    // Each of these switches keeps the settings window from opening at launch, so the self-test
    // fails at its first look and sends no key.
    const QStringList cases[] = {
        {QStringLiteral("--launched-as-login-item"), verify},
        {QStringLiteral("--preview"), verify},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        // A fresh sandbox for each round, so that nothing carries over from the one before.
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
    // Only the width is fixed; the height just has to be real.
    EXPECT_GT(image.height(), 0);
    // Taking the picture does not end the process, so the test has to stop it.
    EXPECT_TRUE(pellix.running());
    pellix.stop();
}

// The paths below all come from the fixture's own sandbox, so a test neither sees another test's
// evidence nor touches settings outside it.
class AppearanceAuditProcess : public ::testing::Test {
protected:
    QString evidence() const { return sandbox_.path("tmp") + QStringLiteral("/evidence"); }
    QString settingsFile() const { return sandbox_.path("config") + QStringLiteral("/Pellix/com.corvane.zintor.json"); }
    QStringList audit() const
    {
        return {QStringLiteral("--verify-dark-theme"), QStringLiteral("--evidence-dir"), evidence()};
    }

    void expectNoSuiteLeft() const
    {
        // The names found are joined and compared with nothing, so a failure lists what was left
        // behind.
        EXPECT_EQ(QDir(sandbox_.path("tmp"))
                      .entryList({QStringLiteral("pellix-defaults-*")}, QDir::NoDotAndDotDot | QDir::AllEntries)
                      .join(u' ')
                      .toStdString(),
                  "");
    }

    Sandbox sandbox_;
};

TEST_F(AppearanceAuditProcess, EveryApplicationSceneIsCapturedInEachSchemeAndTheUserSettingsStayAsTheyWere)
{
    dockTrayIconsInTrayer();
    const pellix::testing::Trayer trayer("top");
    ASSERT_TRUE(trayer.running());
    // The switcher scene needs another application to show; the next test has none and expects the
    // audit to fail.
    auto other = pellix::testing::FixtureClient::start({"--class", "Other"});
    ASSERT_TRUE(other);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settingsFile()).path()));
    // Later compared byte for byte, so even a rewrite with the same values but different spacing
    // would be noticed.
    const QByteArray userSettings = R"({"enabled": false, "showMenuBarIcon": true})";
    {
        // The scope closes the file, so its content is written out before the audit starts.
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(userSettings);
    }

    Pellix pellix(sandbox_, audit());
    // The limit is longer than elsewhere because this run takes fifteen pictures, five scenes in
    // each of three schemes.
    ASSERT_EQ(pellix.waitForExit(60000), 0) << pellix.errorOutput().toStdString();
    QStringList expected;
    // The scheme is the outer loop, so all five scenes come in light before the first dark one.
    // The output has to list the files in this order.
    for (const char* scheme : {"light", "dark", "light-restored"}) {
        for (const char* scene : {"settings-top", "status-menu", "settings-bottom", "switcher", "error-dialog"}) {
            expected.append(QStringLiteral("SCREENSHOT: %1/%2-%3.png")
                                .arg(evidence(), QLatin1String(scene), QLatin1String(scheme)));
        }
    }
    EXPECT_EQ(lines(pellix.output()).join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    QFile summary(evidence() + QStringLiteral("/summary.json"));
    ASSERT_TRUE(summary.open(QIODevice::ReadOnly));
    EXPECT_EQ(
        QJsonDocument::fromJson(summary.readAll()).object().value(QStringLiteral("status")).toString().toStdString(),
        "passed");
    QFile after(settingsFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), userSettings);
    expectNoSuiteLeft();
}

TEST_F(AppearanceAuditProcess, WithNoOtherApplicationTheSwitcherSceneFails)
{
    Pellix pellix(sandbox_, audit());
    EXPECT_EQ(pellix.waitForExit(60000), 1);
    EXPECT_TRUE(pellix.errorOutput().contains(QStringLiteral("PellixAppearance")))
        << pellix.errorOutput().toStdString();
    // The temporary settings have to be gone after a failed audit as well.
    expectNoSuiteLeft();
}

TEST_F(AppearanceAuditProcess, WhilePellixRunsTheAuditEndsAtOnceAndWritesNothing)
{
    Pellix running(sandbox_, {});
    ASSERT_TRUE(holdsTheInstance(sandbox_));
    Pellix pellix(sandbox_, audit());
    // The exit status is 0 just as after a full audit, so the empty output and the absent folder
    // are what show that no audit took place.
    EXPECT_EQ(pellix.waitForExit(statusDeadline), 0);
    EXPECT_EQ(pellix.output().toStdString(), "");
    EXPECT_FALSE(QFileInfo::exists(evidence()));
    EXPECT_TRUE(running.running());
}

TEST(DiagnosticModesProcess, ThePreviewCapturesTheOpenSwitchPanel)
{
    Sandbox sandbox;
    // Two clients with different classes give the panel its two tiles.
    auto alpha = pellix::testing::FixtureClient::start({"--class", "Alpha"});
    auto bravo = pellix::testing::FixtureClient::start({"--class", "Bravo"});
    ASSERT_TRUE(alpha);
    ASSERT_TRUE(bravo);
    const QString path = sandbox.path("tmp") + QStringLiteral("/panel.png");
    Pellix pellix(sandbox,
                  {QStringLiteral("--preview"), QStringLiteral("--dark"), QStringLiteral("--panel-screenshot"), path});
    QImage image;
    // Without a picture the size and colour checks below would have nothing to read, so the test
    // stops here.
    ASSERT_TRUE(processEventsUntil([&] { return image.load(path); }, statusDeadline))
        << "no picture at " << path.toStdString();
    EXPECT_TRUE(pellix.running());
    pellix.stop();

    // Two tiles of 112 and the card's 40 around them, each tile with its icon and its name.
    ASSERT_EQ(image.size() / image.devicePixelRatio(), QSize(2 * 112 + 40, 156));
    // Counts the distinct colours in an area given in logical units. The device pixel ratio turns
    // it into image pixels: at a ratio of 2, an area of 60 by 60 covers 120 by 120. A plain
    // background gives few colours, a drawn icon or text many.
    const auto colours = [&](const QRectF& area) {
        QSet<QRgb> seen;
        const QRect pixels(QPointF(area.topLeft() * image.devicePixelRatio()).toPoint(),
                           QSizeF(area.size() * image.devicePixelRatio()).toSize());
        // QRect's right and bottom are the last pixels inside the rectangle, hence the inclusive
        // comparison.
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
                seen.insert(image.pixel(x, y));
            }
        }
        return seen.size();
    };
    for (int tile = 0; tile < 2; ++tile) {
        // The panel is 264 wide, 2 * 112 + 40, so its middle is 132. The tiles are centred half a
        // tile to either side, at 76 and 188.
        const double centre = 264 / 2.0 + (tile - 0.5) * 112;
        // For the first tile the icon area runs from x = 46 to 106 and the name area from 36 to
        // 116. Text has fewer shades than an icon, so its threshold is lower.
        EXPECT_GT(colours(QRectF(centre - 30, 36, 60, 60)), 8) << "the icon of tile " << tile;
        EXPECT_GT(colours(QRectF(centre - 40, 124, 80, 14)), 3) << "the name of tile " << tile;
    }
}

}  // namespace
