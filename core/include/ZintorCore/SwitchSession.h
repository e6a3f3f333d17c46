#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ZintorCore/AppEntry.h"

namespace ZintorCore {

// The entries of one open switch, the selection and the rules that move it.
// Changes only through its own operations.
class SwitchSession {
public:
    // entries are in display order; later duplicates of an id are dropped. Forward starts on
    // the second entry (the previous application), backwards on the last one. When the first
    // entry is not the application in front (the desktop or an unlisted window has the focus),
    // the first entry already is the previous application, so forward starts there.
    SwitchSession(std::vector<AppEntry> apps, bool backwards, bool firstIsFront = true);

    const std::vector<AppEntry>& apps() const { return apps_; }
    // None exactly when there are no entries.
    std::optional<ProcessID> selectedID() const { return selectedID_; }
    // True while the selection still has to be activated on commit.
    bool needsCommit() const { return needsCommit_; }
    // What a commit activates: the selection while it still needs committing.
    std::optional<ProcessID> commitTarget() const;

    // One entry forward or backward, wrapping at both ends.
    void step(bool backwards);
    // Selects the first entry with this shortcut, or the next one when the same letter is
    // typed again. None (and no change) when nothing matches; an empty letter matches nothing.
    std::optional<ProcessID> letter(std::string_view character);
    std::size_t matchCount(std::string_view character) const;
    // Removes the entries of the process; a removed selection moves to the entry that took
    // its place, or to the new last one.
    void remove(ProcessID id);
    // Selects the entry of the process (a click); unknown ids change nothing.
    void select(ProcessID id);
    // The process became active while the session is open: a commit has nothing left to do.
    void activationSucceeded(ProcessID id);

    // The text under a tile: its shortcut, followed by how many presses reach it when
    // several entries share it ("W", "W ×2"); "—" without a shortcut.
    std::string badge(const AppEntry& entry) const;

private:
    void selectAndForgetLetter(std::optional<ProcessID> id);

    std::vector<AppEntry> apps_;
    std::optional<ProcessID> selectedID_;
    bool needsCommit_ = true;
    std::optional<std::string> lastLetter_;
};

}  // namespace ZintorCore
