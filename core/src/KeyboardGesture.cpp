/*
 * Decides for each key press whether it is swallowed and which switcher action it causes. keyDown
 * marks a key in consumed_ when it swallows a fresh press, and keyUp clears that mark and reports
 * whether it was there, so the caller can treat a release like its press. flagsChanged reports the
 * release of a command key and leaves the marks alone.
 */
#include "ZintorCore/KeyboardGesture.h"

#include <algorithm>

namespace ZintorCore {
namespace {

constexpr std::int64_t tabKey = 48;
constexpr std::int64_t spaceKey = 49;
constexpr std::int64_t escapeKey = 53;
constexpr std::int64_t rightCommandKey = 54;
constexpr std::int64_t leftCommandKey = 55;

}  // namespace

KeyboardGesture::KeyboardGesture()
{
    consumed_.reserve(16);
}

bool KeyboardGesture::isConsumed(std::int64_t code) const
{
    return std::find(consumed_.begin(), consumed_.end(), code) != consumed_.end();
}

void KeyboardGesture::consume(std::int64_t code)
{
    if (!isConsumed(code))
        consumed_.push_back(code);
}

// The last mark is moved into the gap, so the order of the marks changes; lookups do not depend on
// it.
bool KeyboardGesture::forget(std::int64_t code)
{
    const auto found = std::find(consumed_.begin(), consumed_.end(), code);
    if (found == consumed_.end())
        return false;
    *found = consumed_.back();
    consumed_.pop_back();
    return true;
}

KeyboardGesture::Decision KeyboardGesture::keyDown(const KeyDown& event)
{
    // Tested before the marks, so a held Space or Escape yields Cancel on its repeats too while
    // the session is open.
    if ((event.code == spaceKey || event.code == escapeKey) && event.sessionOpen) {
        consume(event.code);
        return {true, Cancel{}};
    }
    if (isConsumed(event.code)) {
        // A held key repeating: its key-up is still to come.
        if (event.repeated)
            return {true, std::nullopt};
        // A fresh press of a key still marked down means its key-up was lost (a broken grab,
        // a watchdog release). Swallowing it would keep that key dead for good.
        forget(event.code);
    }
    if (event.code == tabKey) {
        if ((!event.command && !event.sessionOpen) || event.otherModifier)
            return {false, std::nullopt};
        // Reached by a repeat without a mark, for example after reset while Tab is held; it does
        // not count as another Tab.
        if (event.repeated)
            return {event.sessionOpen, std::nullopt};
        consume(event.code);
        return {true, Tab{event.shift}};
    }
    if (!event.sessionOpen || event.otherModifier || !event.letter)
        return {false, std::nullopt};
    if (event.repeated)
        return {true, std::nullopt};
    consume(event.code);
    return {true, Letter{*event.letter}};
}

bool KeyboardGesture::keyUp(std::int64_t code)
{
    return forget(code);
}

void KeyboardGesture::reset()
{
    consumed_.clear();
}

void KeyboardGesture::undoConsumption(std::int64_t code)
{
    forget(code);
}

std::optional<KeyboardGesture::Action> KeyboardGesture::flagsChanged(std::int64_t code, bool command)
{
    if ((code == rightCommandKey || code == leftCommandKey) && !command)
        return Release{};
    return std::nullopt;
}

}  // namespace ZintorCore
