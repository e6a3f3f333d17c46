/*
 * Drives the switcher panel with a hand-advanced scheduler and a simulated window server, so that
 * timing, space changes and compositing are set by the test and not by the desktop. A test builds
 * its panel with makePanel, shows or updates it with a session, then reads the window, the content
 * widget or the model. The window server is scripted before the call that should react to it, and
 * the clock is moved to let the delayed on-screen check run. Mouse clicks and accessibility
 * presses both end in the model's select callback, where tile selection is observed.
 */
#include <ZintorCore/SwitcherPanel.h>
#include "Samples.h"

#include <platform/simulated/ManualScheduler.h>
#include <platform/simulated/SimulatedWindowServer.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace ZintorCore;

namespace {

using ZintorCore::samples::numbered;

// In a session of three the second tile is process 101, which the click test relies on.
SwitchSession sessionOf(int count)
{
    return SwitchSession(numbered(count), false);
}

// Counts how often the window was shown.
class ShowCounter final : public QObject {
public:
    int shows = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        shows += event->type() == QEvent::Show;
        // False passes the event on, so the window still handles the show being counted.
        return false;
    }
};

class SwitcherPanelTest : public testing::Test {
protected:
    // Replaces the panel made before, so references from an earlier call no longer hold.
    SwitcherPanel& makePanel()
    {
        panel = std::make_unique<SwitcherPanel>(
            QStringLiteral("Pellix 应用切换器"), [] { return QColor(0, 122, 255); }, false,
            [](const QString& text) { return text; }, scheduler, windowServer);
        return *panel;
    }

    // Sends both events straight to the content widget, so they are handled before this returns.
    // Separate positions let a test press on one tile and release on another.
    void click(QPointF at, QPointF releaseAt)
    {
        QWidget* content = panel->content();
        QMouseEvent press(QEvent::MouseButtonPress, at, content->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // The second button argument is what is still held after the event, hence none on release.
        QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, content->mapToGlobal(releaseAt), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(content, &press);
        QApplication::sendEvent(content, &release);
    }

    // The panel is given both fakes, so they are declared before it and destroyed after it.
    platform::ManualScheduler scheduler;
    platform::SimulatedWindowServer windowServer;
    std::unique_ptr<SwitcherPanel> panel;
};

TEST_F(SwitcherPanelTest, NewModelIsEmpty)
{
    PanelModel& model = makePanel().model();
    EXPECT_TRUE(model.session().apps().empty());
    EXPECT_FALSE(model.session().selectedID());
    EXPECT_FALSE(model.failedID());
    EXPECT_FALSE(model.needsSelectionScrolling());
    EXPECT_TRUE(model.icons().isEmpty());
    EXPECT_FALSE(model.onSelect());
}

TEST_F(SwitcherPanelTest, SpaceChangeWhileHiddenRebuildsAtTheNextShow)
{
    SwitcherPanel& p = makePanel();
    QWidget* first = p.window();
    QWidget* content = p.content();
    windowServer.changeSpace();
    EXPECT_EQ(p.window(), first) << "nothing happens until the next show";

    p.show(sessionOf(3), {});
    // The window is replaced but the content widget is kept and moved into the new one. A pointer
    // to the content stays good, while a window pointer must be fetched again after such a show.
    EXPECT_NE(p.window(), first);
    EXPECT_EQ(p.content(), content);
    EXPECT_EQ(content->parentWidget(), p.window());
    EXPECT_EQ(p.window()->accessibleName(), QStringLiteral("Pellix 应用切换器"));
    EXPECT_TRUE(p.window()->isVisible());
    // Three tiles of 112 plus 20 on each side give 376.
    EXPECT_EQ(p.window()->width(), 3 * 112 + 40);
}

TEST_F(SwitcherPanelTest, SpaceChangeWhileShownWaitsForTheNextShow)
{
    SwitcherPanel& p = makePanel();
    p.show(sessionOf(3), {});
    QWidget* shown = p.window();
    windowServer.changeSpace();
    // Neither an update with a new count nor a hide may swap the window; the following show does.
    p.update(sessionOf(2));
    EXPECT_EQ(p.window(), shown);
    p.hide();
    EXPECT_EQ(p.window(), shown);
    p.show(sessionOf(3), {});
    EXPECT_NE(p.window(), shown);
}

TEST_F(SwitcherPanelTest, WindowFollowsTheCompositor)
{
    windowServer.setCompositor(false);
    SwitcherPanel& p = makePanel();
    p.show(sessionOf(3), {});
    EXPECT_FALSE(p.window()->testAttribute(Qt::WA_TranslucentBackground));
    // Without translucency the corners have to be cut off by a mask. Point (0, 0) lies in a
    // rounded-off corner, so the mask must leave it out.
    EXPECT_FALSE(p.window()->mask().isEmpty()) << "opaque windows are cut to the rounded card";
    EXPECT_FALSE(p.window()->mask().contains(QPoint(0, 0)));

    windowServer.setCompositor(true);
    p.hide();
    p.show(sessionOf(3), {});
    EXPECT_TRUE(p.window()->testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(SwitcherPanelTest, WindowNeverTakesFocus)
{
    QWidget* window = makePanel().window();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::BypassWindowManagerHint));
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(window->focusPolicy(), Qt::NoFocus);
}

TEST_F(SwitcherPanelTest, UpdateResizesOnlyWhenTheCountChanges)
{
    SwitcherPanel& p = makePanel();
    p.show(sessionOf(4), {});
    const QRect four = p.window()->geometry();
    SwitchSession stepped = sessionOf(4);
    // Stepping moves the selection but keeps four tiles, so the geometry must stay exactly the
    // same.
    stepped.step(false);
    p.update(stepped);
    EXPECT_EQ(p.window()->geometry(), four);
    p.update(sessionOf(3));
    // One tile fewer takes off 112: 4 * 112 + 40 = 488 becomes 376.
    EXPECT_EQ(p.window()->width(), four.width() - 112);
    EXPECT_EQ(p.window()->height(), 156);
}

TEST_F(SwitcherPanelTest, UpdatesWhileHiddenChangeOnlyTheModel)
{
    SwitcherPanel& p = makePanel();
    p.update(sessionOf(2));
    p.update(IconMap{{100, QImage(8, 8, QImage::Format_ARGB32)}});
    EXPECT_FALSE(p.window()->isVisible());
    EXPECT_EQ(p.model().session().apps().size(), 2u);
    EXPECT_EQ(p.model().icons().size(), 1);
}

TEST_F(SwitcherPanelTest, ShowClearsTheFailureMark)
{
    SwitcherPanel& p = makePanel();
    p.show(sessionOf(3), {});
    p.model().setFailedID(101);
    p.hide();
    p.show(sessionOf(3), {});
    EXPECT_FALSE(p.model().failedID());
}

TEST_F(SwitcherPanelTest, OffScreenWindowIsPresentedAgainAndCheckedOnceMore)
{
    SwitcherPanel& p = makePanel();
    ShowCounter counter;
    p.window()->installEventFilter(&counter);
    windowServer.setOnScreenAnswer([](auto) { return false; });
    p.show(sessionOf(3), {});
    EXPECT_EQ(counter.shows, 1);

    // The check is due 0.12 after the show: nothing is asked at 0.11, and the first question comes
    // at 0.12.
    scheduler.advance(0.11);
    EXPECT_TRUE(windowServer.onScreenQuestions().empty());
    scheduler.advance(0.01);
    ASSERT_EQ(windowServer.onScreenQuestions().size(), 1u);
    EXPECT_EQ(windowServer.onScreenQuestions()[0], p.window()->winId());
    EXPECT_EQ(counter.shows, 2);
    EXPECT_TRUE(p.window()->isVisible());

    // The second check fails too and leads to a third show, but no third check follows, so a
    // window that never appears cannot keep the panel retrying.
    scheduler.advance(0.12);
    EXPECT_EQ(windowServer.onScreenQuestions().size(), 2u);
    scheduler.advance(5);
    EXPECT_EQ(windowServer.onScreenQuestions().size(), 2u) << "two attempts per show";
    EXPECT_EQ(counter.shows, 3);
}

TEST_F(SwitcherPanelTest, OnScreenWindowIsCheckedOnce)
{
    SwitcherPanel& p = makePanel();
    p.show(sessionOf(3), {});
    scheduler.advance(5);
    EXPECT_EQ(windowServer.onScreenQuestions().size(), 1u);
}

TEST_F(SwitcherPanelTest, HideBeforeTheCheckStopsIt)
{
    SwitcherPanel& p = makePanel();
    p.show(sessionOf(3), {});
    // The check is due at 0.12, so this hide comes while it is still pending.
    scheduler.advance(0.05);
    p.hide();
    scheduler.advance(5);
    EXPECT_TRUE(windowServer.onScreenQuestions().empty());
    EXPECT_FALSE(p.window()->isVisible());
}

TEST_F(SwitcherPanelTest, CheckAfterThePanelIsGoneDoesNothing)
{
    makePanel().show(sessionOf(3), {});
    // The scheduler outlives the panel, so a check still queued there must not reach the destroyed
    // object.
    panel.reset();
    scheduler.advance(5);
    EXPECT_TRUE(windowServer.onScreenQuestions().empty());
}

TEST_F(SwitcherPanelTest, ClickOnATileSelectsItsProcess)
{
    SwitcherPanel& p = makePanel();
    std::vector<ProcessID> selected;
    p.model().setOnSelect([&](ProcessID id) { selected.push_back(id); });
    p.show(sessionOf(3), {});
    // Tiles start 20 in (4 to centre the row, 16 of padding) and are 112 wide.
    click({20 + 112 + 56, 60}, {20 + 112 + 60, 70});
    EXPECT_EQ(selected, std::vector<ProcessID>{101});
    // Pressed at x = 76 in the first tile (20 to 132) and released at x = 188 in the second (132
    // to 244). The list must still hold just the earlier selection.
    click({20 + 56, 60}, {20 + 112 + 56, 60});
    EXPECT_EQ(selected, std::vector<ProcessID>{101}) << "released over another tile";
    click({5, 60}, {5, 60});
    EXPECT_EQ(selected, std::vector<ProcessID>{101}) << "the card's margin";
}

}  // namespace

namespace {

TEST_F(SwitcherPanelTest, TilesAreAccessibleButtons)
{
    SwitcherPanel& p = makePanel();
    std::vector<ProcessID> pressed;
    p.model().setOnSelect([&](ProcessID id) { pressed.push_back(id); });
    p.show(SwitchSession({{1, "Safari"}, {2, "<b>x</b>"}}, false), {});
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(p.content());
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->childCount(), 2);
    QAccessibleInterface* second = row->child(1);
    EXPECT_EQ(second->role(), QAccessible::Button);
    // The name is read out as plain text, tags included. The letter after it is B, so the leading
    // bracket is skipped, and the last part appears on the selected tile but not on the other.
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("<b>x</b>，B，已选中"));
    EXPECT_TRUE(second->state().selected);
    EXPECT_EQ(row->child(0)->text(QAccessible::Name), QStringLiteral("Safari，S"));
    EXPECT_EQ(row->indexOfChild(second), 1);
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pressed, std::vector<ProcessID>{2});

    p.update(SwitchSession({{1, "Safari"}}, false));
    EXPECT_EQ(row->childCount(), 1);
    // The interface is still held after its tile is removed, so it must report itself invalid
    // instead of referring to a tile that no longer exists.
    EXPECT_FALSE(second->isValid()) << "the tile went away";
}

}  // namespace
