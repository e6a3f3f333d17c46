/*
 * Keeps account of what the key guard still owes and decides when it counts as unresponsive. Raw
 * key events update the set of keys down; expected keys and sent verdicts start a clock, and
 * questions or pongs from the guard settle them. The caller sleeps until deadline(), then lets
 * step() choose between waiting, pinging and replacing. Times of two kinds are kept apart: server
 * times match keys to questions, the steady clock measures delays.
 */
#include "KeyboardWatch.h"

#include "XcbConnection.h"

#include <xcb/xinput.h>

#include <algorithm>

namespace platform::x11 {
namespace {

// Server times wrap after 49 days.
bool notLater(std::uint32_t time, std::uint32_t than)
{
    // The wrapped difference is read as signed: 0xFFFFFFF0 against 0x10 gives -32, so the time
    // before the wrap counts as earlier. This holds while the two lie less than half the range
    // apart.
    return static_cast<std::int32_t>(time - than) <= 0;
}

}  // namespace

bool KeyboardWatch::select(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return false;
    // From 2.1 on the server sends raw events while another client holds a grab.
    const auto version =
        owned(xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 2), nullptr));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
        return false;
    opcode_ = extension->major_opcode;
    // The request reads the mask words directly behind the header, whose length of 1 announces one
    // such word, so the two fields must stay adjacent.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    const xcb_void_cookie_t selected = xcb_input_xi_select_events_checked(connection, root, 1, &selection.head);
    // Asked for after the selection on the same connection, so a key that changes after this
    // snapshot arrives as an event; in the reverse order a change in between would be lost.
    const xcb_query_keymap_cookie_t keymapCookie = xcb_query_keymap(connection);
    const auto refused = owned(xcb_request_check(connection, selected));
    const auto keymap = owned(xcb_query_keymap_reply(connection, keymapCookie, nullptr));
    if (refused)
        return false;
    // One bit for each keycode: keycode 38 is bit 6 of byte 4. Without a reply the set stays as it
    // was.
    for (int keycode = 0; keymap && keycode < 256; ++keycode)
        down_.set(keycode, keymap->keys[keycode / 8] & (1u << (keycode % 8)));
    return true;
}

std::optional<KeyboardWatch::RawKey> KeyboardWatch::rawKey(const xcb_generic_event_t* event)
{
    // The mask drops the bit that marks events sent by another client. An opcode of 0 means
    // select() has not found the extension.
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC || opcode_ == 0)
        return std::nullopt;
    const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
    if (generic->extension != opcode_ ||
        (generic->event_type != XCB_INPUT_RAW_KEY_PRESS && generic->event_type != XCB_INPUT_RAW_KEY_RELEASE))
        return std::nullopt;
    // Raw press and release events share one layout.
    const auto* raw = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(event);
    RawKey key{static_cast<xcb_keycode_t>(raw->detail), generic->event_type == XCB_INPUT_RAW_KEY_PRESS, raw->time};
    down_.set(key.keycode, key.press);
    return key;
}

void KeyboardWatch::expect(std::uint32_t time, Clock::time_point now)
{
    owed_.push_back({time, now});
}

void KeyboardWatch::asked(std::uint32_t time)
{
    // Keys are queued in the order seen, so settling works from the front: with 100, 120 and 150
    // owed, a question about 120 leaves only 150.
    while (!owed_.empty() && notLater(owed_.front().time, time))
        owed_.pop_front();
    verdictSent_.reset();
}

void KeyboardWatch::sentVerdict(Clock::time_point now)
{
    // Only the latest verdict's time is kept, so a pong to a ping sent before it does not settle
    // it.
    verdictSent_ = now;
}

void KeyboardWatch::ponged()
{
    if (!pinged_)
        return;
    // The guard reads in order: it acted on what it was sent before the ping. Keys seen
    // after the ping went out are still owed.
    while (!owed_.empty() && owed_.front().seen <= *pinged_)
        owed_.pop_front();
    if (verdictSent_ && *verdictSent_ <= *pinged_)
        verdictSent_.reset();
    pinged_.reset();
}

void KeyboardWatch::clear()
{
    owed_.clear();
    verdictSent_.reset();
    pinged_.reset();
}

std::optional<KeyboardWatch::Clock::time_point> KeyboardWatch::owedSince() const
{
    if (owed_.empty())
        return verdictSent_;
    if (!verdictSent_)
        return owed_.front().seen;
    return std::min(owed_.front().seen, *verdictSent_);
}

KeyboardWatch::Step KeyboardWatch::step(Clock::time_point now, const std::function<bool()>& guardStopped)
{
    // While a ping is out, only its own timeout counts; a question from the guard does not cancel
    // it. A key seen at 0 ms leads to a ping at 50 ms and, without a pong, to replacement at 130
    // ms.
    if (pinged_)
        return now >= *pinged_ + pongTimeout ? Step::replace : Step::wait;
    const std::optional<Clock::time_point> since = owedSince();
    if (!since || now < *since + unaskedKeyTimeout)
        return Step::wait;
    if (guardStopped())
        return Step::replace;
    pinged_ = now;
    return Step::ping;
}

std::optional<KeyboardWatch::Clock::time_point> KeyboardWatch::deadline() const
{
    // Mirrors the conditions of step() and must change with them: a deadline earlier than step()
    // acts on would wake the caller for nothing, again and again.
    if (pinged_)
        return *pinged_ + pongTimeout;
    const std::optional<Clock::time_point> since = owedSince();
    if (!since)
        return std::nullopt;
    return *since + unaskedKeyTimeout;
}

}  // namespace platform::x11
