/*
 * Checks the menu arithmetic that needs no widget: the size and frames of a popover menu, the room
 * left for a title, the next focused row, where the popover goes, and how titles and shortcuts
 * read. The larger tests walk a table of cases and print the case's name when it fails. Widths
 * come from a fake measure instead of a font, so the expected numbers can be worked out by hand
 * and do not depend on the fonts installed.
 */
#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/MenuLayout.h>

#include <gtest/gtest.h>

using namespace OrvelAppAppearance;

namespace {

// Every title measures 10 per character, so widths are easy to read off.
double tenPerCharacter(const QString& title)
{
    return 10.0 * static_cast<double>(title.size());
}

// The key text width is left out, so a row built this way asks for no room beyond its title. Cases
// that need a key text spell out all four fields.
MenuItemFacts item(int titleLength, bool visible = true)
{
    return {QString(titleLength, u'x'), visible, false};
}
MenuItemFacts separator(bool visible = true)
{
    return {QString(), visible, true};
}

TEST(PopoverMenuLayout, SizesAndFrames)
{
    struct Case {
        const char* name;
        std::vector<MenuItemFacts> items;
        QSize size;
        std::vector<QRect> frames;
    };
    // The width is the widest title plus 90, held between 240 and 420, and a row is 16 narrower
    // than the menu. Heights add up from 8 above, 8 below, 34 per visible row and 12 per visible
    // separator. Item, separator, item gives 16 + 34 + 12 + 34 = 96, with the line at 8 + 34 + 5 =
    // 47 and the second row at 8 + 34 + 12 = 54. Fractions round up: 290.5 becomes 291.
    const std::vector<Case> cases = {
        {"empty menu", {}, QSize(240, 16), {}},
        {"short titles take the minimum width", {item(3)}, QSize(240, 50), {QRect(8, 8, 224, 34)}},
        {"a 400-wide title is clamped to 420", {item(40)}, QSize(420, 50), {QRect(8, 8, 404, 34)}},
        {"a hidden item counts toward the width but takes no room",
         {item(30, false), item(2)},
         QSize(390, 50),
         {QRect(8, 8, 374, 34)}},
        {"a separator takes 12 and is drawn 5 below the running offset",
         {item(2), separator(), item(2)},
         QSize(240, 96),
         {QRect(8, 8, 224, 34), QRect(16, 47, 208, 1), QRect(8, 54, 224, 34)}},
        {"a hidden separator takes no room", {item(2), separator(false)}, QSize(240, 50), {QRect(8, 8, 224, 34)}},
        // 150 + 90, and the 70.5 of "Ctrl+Shift+Z" less the 20 that the trailing room leaves it.
        {"the widest key text widens the menu beyond its titles' width",
         {item(15), {QStringLiteral("k"), true, false, 70.5}},
         QSize(291, 84),
         {QRect(8, 8, 275, 34), QRect(8, 42, 275, 34)}},
        {"a key text that fits the trailing room adds nothing",
         {{QString(15, u'x'), true, false, 20}},
         QSize(240, 50),
         {QRect(8, 8, 224, 34)}},
    };
    for (const Case& c : cases) {
        const PopoverMenuLayout layout = layoutPopoverMenu(c.items, tenPerCharacter);
        EXPECT_EQ(layout.size, c.size) << c.name;
        std::vector<QRect> frames;
        for (const MenuSlot& slot : layout.placed) {
            frames.push_back(slot.frame);
        }
        // Hidden entries have no slot, so comparing whole lists also catches a slot too many or
        // one out of order.
        EXPECT_EQ(frames, c.frames) << c.name;
    }
}

TEST(MenuRowTitle, EndsBeforeTheKeyText)
{
    // The fixed place, 32 to 40 short of the edge, when the key text fits beside it.
    EXPECT_EQ(menuRowTitleRect(QSizeF(224, 34), 0), QRectF(32, 8.5, 152, 18));
    // 224 - 12 - 20 - 8 = 184 is also where the fixed place ends (32 + 152), so 20 is the widest
    // key text that changes nothing.
    EXPECT_EQ(menuRowTitleRect(QSizeF(224, 34), 20), QRectF(32, 8.5, 152, 18));
    // Otherwise 8 before the key text, which ends 12 short of the edge.
    EXPECT_EQ(menuRowTitleRect(QSizeF(224, 34), 70.5), QRectF(32, 8.5, 101.5, 18));
    // 60 - 12 - 70.5 - 8 lies left of the title's start at 32; the width has to stop at 0 instead
    // of turning negative.
    EXPECT_EQ(menuRowTitleRect(QSizeF(60, 34), 70.5).width(), 0);
}

TEST(RestyledMenuWidth, ClampedBetween260And440)
{
    // This width is the widest title plus 100, so 20 characters give 200 + 100 = 300. A hidden
    // title still counts: 500 + 100 is cut to 440.
    EXPECT_EQ(restyledMenuWidth({}, tenPerCharacter), 260);
    EXPECT_EQ(restyledMenuWidth({item(5)}, tenPerCharacter), 260);
    EXPECT_EQ(restyledMenuWidth({item(20)}, tenPerCharacter), 300);
    EXPECT_EQ(restyledMenuWidth({item(2), item(50, false)}, tenPerCharacter), 440);
}

TEST(MenuFocus, MovesOverEnabledRowsAndWraps)
{
    struct Case {
        const char* name;
        std::vector<bool> enabled;
        int focused;
        FocusMove move;
        int expected;
    };
    // -1 means no focus, both going in and coming out when no row can take it. Wrapping skips
    // disabled rows too: up from row 1 of {false, true, true} passes row 0 and lands on 2.
    const std::vector<Case> cases = {
        {"down with nothing focused goes to the first enabled", {false, true, true}, -1, FocusMove::Down, 1},
        {"up with nothing focused goes to the last enabled", {true, true, false}, -1, FocusMove::Up, 1},
        {"down skips disabled rows", {true, false, true}, 0, FocusMove::Down, 2},
        {"up skips disabled rows", {true, false, true}, 2, FocusMove::Up, 0},
        {"down wraps from the last", {true, true, false}, 1, FocusMove::Down, 0},
        {"up wraps from the first", {false, true, true}, 1, FocusMove::Up, 2},
        {"a single enabled row stays", {false, true}, 1, FocusMove::Down, 1},
        {"all disabled", {false, false}, -1, FocusMove::Down, -1},
        {"no rows", {}, -1, FocusMove::Up, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(moveMenuFocus(c.enabled, c.focused, c.move), c.expected) << c.name;
    }
}

TEST(PopoverPlacement, UnderTheAnchorInsideTheScreen)
{
    // The anchor's middle is 500, so a popover 240 wide starts at 380. It keeps 4 from the anchor:
    // 24 + 4 = 28 below, 776 - 4 - 200 = 572 above. At the right edge it would start at 870 and
    // moves back to 760, whose last column is 999 because QRect::right() is left + width - 1. The
    // 780-high one ends up at 800 - 780 = 20.
    const QRect screen(0, 0, 1000, 800);
    const QSize size(240, 200);
    // Centred under the anchor.
    EXPECT_EQ(popoverFrame(QRect(480, 0, 40, 24), size, screen), QRect(380, 28, 240, 200));
    // Kept inside at the right edge.
    EXPECT_EQ(popoverFrame(QRect(980, 0, 20, 24), size, screen).right(), 999);
    // No room below: above the anchor.
    EXPECT_EQ(popoverFrame(QRect(480, 776, 40, 24), size, screen), QRect(380, 572, 240, 200));
    // Room on neither side: shifted into the screen.
    EXPECT_EQ(popoverFrame(QRect(480, 100, 40, 24), QSize(240, 780), screen), QRect(380, 20, 240, 780));
}

TEST(VisibleMenuTitle, DropsMnemonicsAndTheShortcutColumn)
{
    EXPECT_EQ(visibleMenuTitle(QStringLiteral("&Undo\tCtrl+Z")), QStringLiteral("Undo"));
    // A doubled ampersand is Qt's spelling of a literal one, so one of the pair must survive while
    // a lone one goes, even at the end of the text.
    EXPECT_EQ(visibleMenuTitle(QStringLiteral("Save && &Quit")), QStringLiteral("Save & Quit"));
    EXPECT_EQ(visibleMenuTitle(QStringLiteral("Trailing&")), QStringLiteral("Trailing"));
    EXPECT_EQ(visibleMenuTitle(QStringLiteral("关闭窗口")), QStringLiteral("关闭窗口"));
}

TEST(KeyEquivalents, ShortcutsAndTheirText)
{
    struct Case {
        const char* keyEquivalent;
        unsigned modifiers;
        QKeySequence shortcut;
        const char* text;
    };
    // CommandModifier becomes Qt::CTRL and ControlModifier becomes Qt::META, which the case with
    // four modifiers pins down. An empty key equivalent gives an empty sequence even with a
    // modifier set, so no stray "Ctrl+" appears.
    const std::vector<Case> cases = {
        {"q", CommandModifier, QKeySequence(Qt::CTRL | Qt::Key_Q), "Ctrl+Q"},
        // An upper-case key equivalent means Shift: redo does not read like undo.
        {"Z", CommandModifier, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), "Ctrl+Shift+Z"},
        {"z", CommandModifier, QKeySequence(Qt::CTRL | Qt::Key_Z), "Ctrl+Z"},
        {"w", ControlModifier | OptionModifier | ShiftModifier | CommandModifier,
         QKeySequence(Qt::META | Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_W), "Meta+Ctrl+Alt+Shift+W"},
        {"", CommandModifier, QKeySequence(), ""},
    };
    for (const Case& c : cases) {
        const QKeySequence shortcut = keySequence(QString::fromLatin1(c.keyEquivalent), c.modifiers);
        EXPECT_EQ(shortcut, c.shortcut) << c.keyEquivalent;
        EXPECT_EQ(keyEquivalentText(shortcut), QString::fromLatin1(c.text)) << c.keyEquivalent;
    }
}

}  // namespace
