// Runs under scripts/test-desktop: a private X server whose keyboard layout the test may change.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>
// xcb's XKB header names a field "explicit", a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cstdlib>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "ZintorCore/KeyboardLayout.h"
#include "platform/x11/X11KeyboardLayout.h"

// POSIX leaves this declaration to the program. Passing it on gives setxkbmap the same DISPLAY as
// the test.
extern char** environ;

using ZintorCore::KeyboardLayout;

namespace {

// xcb_connect returns an object even when connecting fails, and that object must also be released
// with xcb_disconnect, so the deleter needs no error case.
struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};

// Each test gets its own connection, but the keyboard map belongs to the server and outlives the
// test. Every test therefore sets the layouts it needs before asking anything.
class DesktopKeyboard : public testing::Test {
protected:
    void SetUp() override
    {
        connection.reset(xcb_connect(nullptr, nullptr));
        // Failure shows up here rather than as a null pointer. A fatal failure in SetUp makes
        // GoogleTest skip the test body, so tests never run with a null layout.
        ASSERT_EQ(xcb_connection_has_error(connection.get()), 0) << "no X server at DISPLAY";
        layout = std::make_unique<platform::X11KeyboardLayout>(connection.get());
    }

    // Changes the server's map through a child process and waits for it to exit, so later requests
    // meet the new map. It returns void because the ASSERT macros return from the function without
    // a value.
    static void setLayouts(const std::string& layouts)
    {
        std::vector<std::string> args{"setxkbmap", "-layout", layouts};
        // posix_spawnp wants writable strings and a closing null pointer. These pointers refer
        // into args, which must stay alive and unchanged until the spawn.
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawnp(&pid, "setxkbmap", nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "setxkbmap -layout " << layouts;
    }

    // Makes a group the active one, as the user switching layouts would.
    void lockGroup(std::uint8_t group)
    {
        // The arguments 1 and group lock the group, counted from zero; the zeros leave modifier
        // locks and latches alone. With "us,ru", group 1 is Russian.
        xcb_xkb_latch_lock_state(connection.get(), XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
        // A round trip: the server has applied the request when the reply arrives.
        free(xcb_get_input_focus_reply(connection.get(), xcb_get_input_focus(connection.get()), nullptr));
    }

    // The X keycode that types this keysym unshifted, from the core protocol's own table.
    std::optional<xcb_keycode_t> keycodeTyping(xcb_keysym_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(connection.get());
        // X keycodes run from 8 to 255 at most, so the count is no more than 248 and fits in eight
        // bits.
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&free)> reply(
            xcb_get_keyboard_mapping_reply(
                connection.get(), xcb_get_keyboard_mapping(connection.get(), setup->min_keycode, count), nullptr),
            &free);
        if (!reply)
            return std::nullopt;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply.get());
        // The reply is a flat table with keysyms_per_keycode entries per key, and the first entry
        // is the unshifted symbol of the first group. With 7 entries per key and a minimum of 8, i
        // = 16 reads index 112 and stands for keycode 24. The lowest matching keycode wins.
        for (int i = 0; i < count; ++i)
            if (keysyms[i * reply->keysyms_per_keycode] == keysym)
                return static_cast<xcb_keycode_t>(setup->min_keycode + i);
        return std::nullopt;
    }

    std::unique_ptr<xcb_connection_t, Disconnect> connection;
    // Built on the raw connection pointer, so it is declared after the connection and thus
    // destroyed before it.
    std::unique_ptr<platform::X11KeyboardLayout> layout;
};

// The code is a virtual key code naming a position, not an X keycode, and an empty shortcut means
// the key offers none.
struct LayoutCase {
    const char* layouts;
    std::uint8_t activeGroup;
    std::uint16_t code;
    std::optional<std::string> shortcut;
    friend void PrintTo(const LayoutCase& c, std::ostream* os)
    {
        *os << c.layouts << " group " << int(c.activeGroup) << " key " << c.code;
    }
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class LayoutTest : public DesktopKeyboard, public testing::WithParamInterface<LayoutCase> {};

// The layouts go first because a group number only has meaning within the current map. Locking
// group 0 explicitly also clears a group 1 left by an earlier case. For "de,us" with group 1,
// position 6 gives "Z"; with German alone it gives "Y".
TEST_P(LayoutTest, ShortcutFollowsTheServersLayout)
{
    const LayoutCase& c = GetParam();
    setLayouts(c.layouts);
    lockGroup(c.activeGroup);
    EXPECT_EQ(KeyboardLayout::shortcut(*layout, c.code), c.shortcut)
        << c.layouts << " group " << int(c.activeGroup) << " key " << c.code;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTest,
                         testing::Values(LayoutCase{"us", 0, 0, "A"}, LayoutCase{"us", 0, 18, "1"},
                                         LayoutCase{"us", 0, 49, std::nullopt},  // Space
                                         LayoutCase{"us", 0, 41, std::nullopt},  // ;
                                         LayoutCase{"de", 0, 6, "Y"},
                                         LayoutCase{"de", 0, 50, std::nullopt},  // dead circumflex
                                         LayoutCase{"de", 0, 24, std::nullopt},  // dead acute
                                         LayoutCase{"fr", 0, 0, "Q"}, LayoutCase{"fr", 0, 12, "A"},
                                         LayoutCase{"fr", 0, 18, std::nullopt},  // &
                                         LayoutCase{"ru,us", 0, 0, "A"},  // Russian active: the US group answers
                                         LayoutCase{"ru,us", 1, 0, "A"}, LayoutCase{"us,ru", 1, 0, "A"},
                                         LayoutCase{"de,us", 1, 6, "Z"},  // the active ASCII-capable group wins
                                         LayoutCase{"ru", 0, 0, std::nullopt}));  // no ASCII-capable layout at all

// German covers both outcomes, a moved letter at 6 and dead keys at 24 and 50. The codes run from
// 0 to 50 in order, so each code is also its index in the batch, and the size check guards that
// indexing.
TEST_F(DesktopKeyboard, BatchGivesTheSingleKeyAnswers)
{
    setLayouts("de");
    std::vector<std::uint16_t> codes(51);
    std::iota(codes.begin(), codes.end(), 0);
    const auto batch = KeyboardLayout::shortcuts(*layout, codes);
    ASSERT_EQ(batch.size(), codes.size());
    for (std::uint16_t code : codes)
        EXPECT_EQ(batch[code], KeyboardLayout::shortcut(*layout, code)) << code;
}

// The result is indexed by X keycode and holds virtual key codes. The US layout comes first so
// that keycodeTyping can find each key by its symbol.
TEST_F(DesktopKeyboard, XKeycodesBecomeVirtualKeyCodesByPosition)
{
    setLayouts("us");
    const auto codes = layout->virtualKeyCodes();
    const std::vector<std::pair<xcb_keysym_t, std::int64_t>> named{
        {XKB_KEY_a, 0},      {XKB_KEY_z, 6},       {XKB_KEY_1, 18},       {XKB_KEY_grave, 50},  {XKB_KEY_Tab, 48},
        {XKB_KEY_space, 49}, {XKB_KEY_Escape, 53}, {XKB_KEY_Super_R, 54}, {XKB_KEY_Super_L, 55}};
    for (const auto& [keysym, virtualCode] : named) {
        const auto keycode = keycodeTyping(keysym);
        ASSERT_TRUE(keycode) << std::hex << keysym;
        EXPECT_EQ(codes[*keycode], virtualCode) << std::hex << keysym;
    }
    const auto f1 = keycodeTyping(XKB_KEY_F1);
    ASSERT_TRUE(f1);
    // Adding 256 keeps such keys unique and above the named codes: keycode 67 would become 323.
    EXPECT_EQ(codes[*f1], 256 + *f1);  // no position: outside every named code

    // The codes stay with the physical keys when the layout changes.
    setLayouts("fr");
    // French types "a" at position 12 instead of 0, so codes derived from symbols would differ
    // here.
    EXPECT_EQ(layout->virtualKeyCodes(), codes);
}

}  // namespace
