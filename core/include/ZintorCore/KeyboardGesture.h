#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ZintorCore {

// Turns raw key events into the switcher's inputs and decides, for every key event, whether
// it is kept from the front application. Key codes are virtual key codes (Tab 48, Space 49,
// Escape 53, right Command 54, left Command 55). Its owner serialises every call.
class KeyboardGesture {
public:
    // Move the selection, or open a session; backwards when Shift was held.
    struct Tab {
        bool backwards = false;
        friend bool operator==(const Tab&, const Tab&) = default;
    };
    // Jump to the applications whose shortcut is this character.
    struct Letter {
        std::string character;
        friend bool operator==(const Letter&, const Letter&) = default;
    };
    // Close the session without activating anything.
    struct Cancel {
        friend bool operator==(const Cancel&, const Cancel&) = default;
    };
    // Command was released: commit the selection.
    struct Release {
        friend bool operator==(const Release&, const Release&) = default;
    };
    using Action = std::variant<Tab, Letter, Cancel, Release>;

    struct KeyDown {
        std::int64_t code = 0;
        bool command = false;
        bool shift = false;
        // Option (Alt) or Control is down.
        bool otherModifier = false;
        // An auto-repeat of a held key.
        bool repeated = false;
        // The caller's view of whether a switch session is open.
        bool sessionOpen = false;
        // The key's shortcut character; passed only while a session is open.
        std::optional<std::string> letter = std::nullopt;
    };

    struct Decision {
        bool swallow = false;
        std::optional<Action> action;
        friend bool operator==(const Decision&, const Decision&) = default;
    };

    KeyboardGesture();

    // Decides at once; the event must not reach the system when swallow is true.
    Decision keyDown(const KeyDown& event);
    // True (swallow it) exactly when this key's key-down was swallowed; the key is then forgotten.
    bool keyUp(std::int64_t code);
    // Forgets every swallowed key: the caller stopped listening.
    void reset();
    void undoConsumption(std::int64_t code);
    // Release when a Command key went up; none otherwise.
    static std::optional<Action> flagsChanged(std::int64_t code, bool command);

    // Keys whose key-down was swallowed and whose key-up must be swallowed too.
    const std::vector<std::int64_t>& consumed() const { return consumed_; }

private:
    bool isConsumed(std::int64_t code) const;
    void consume(std::int64_t code);
    bool forget(std::int64_t code);

    // Holds at most the keys physically down: a short vector beats a node-based set here,
    // and its reserved room keeps the event path free of allocations.
    std::vector<std::int64_t> consumed_;
};

}  // namespace ZintorCore
