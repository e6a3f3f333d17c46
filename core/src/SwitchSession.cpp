/*
 * Tracks the selected entry of a switching session and whether it still has to be activated. step,
 * letter and select move the selection and make it pending, remove does so when the selected entry
 * goes, activationSucceeded settles it, and commitTarget yields the ID only while it is pending.
 * lastLetter_ tells a repeated letter from a new one; a selection made by other means clears it.
 */
#include "ZintorCore/SwitchSession.h"

#include <algorithm>

#include "NameText.h"

namespace ZintorCore {
namespace {

// Keeps the first of the entries sharing an ID, in their given order, so that a lookup by ID has
// one answer.
std::vector<AppEntry> withoutRepeatedIDs(std::vector<AppEntry> apps)
{
    std::vector<AppEntry> kept;
    kept.reserve(apps.size());
    for (AppEntry& entry : apps) {
        const bool seen =
            std::any_of(kept.begin(), kept.end(), [&](const AppEntry& k) { return k.id() == entry.id(); });
        if (!seen)
            kept.push_back(std::move(entry));
    }
    return kept;
}

}  // namespace

SwitchSession::SwitchSession(std::vector<AppEntry> apps, bool backwards, bool firstIsFront)
    : apps_(withoutRepeatedIDs(std::move(apps)))
{
    if (apps_.empty())
        return;
    // Forwards, index 1 skips the front application when it is listed first. A single entry is
    // selected whatever the direction.
    if (backwards || apps_.size() < 2)
        selectedID_ = apps_.back().id();
    else
        selectedID_ = apps_[firstIsFront ? 1 : 0].id();
}

std::optional<ProcessID> SwitchSession::commitTarget() const
{
    return needsCommit_ ? selectedID_ : std::nullopt;
}

void SwitchSession::selectAndForgetLetter(std::optional<ProcessID> id)
{
    selectedID_ = id;
    needsCommit_ = true;
    lastLetter_.reset();
}

void SwitchSession::step(bool backwards)
{
    if (apps_.empty())
        return;
    const std::size_t n = apps_.size();
    const auto selected =
        std::find_if(apps_.begin(), apps_.end(), [&](const AppEntry& e) { return e.id() == selectedID_; });
    const std::size_t i = selected == apps_.end() ? 0 : static_cast<std::size_t>(selected - apps_.begin());
    // Adding n first keeps the unsigned value from wrapping below zero: with 3 entries, stepping
    // back from 0 gives (0 + 3 - 1) % 3 = 2.
    selectAndForgetLetter(apps_[backwards ? (i + n - 1) % n : (i + 1) % n].id());
}

std::optional<ProcessID> SwitchSession::letter(std::string_view character)
{
    const std::string upper = nameText::upperCased(character);
    // An empty letter would otherwise match every entry that has no shortcut.
    if (upper.empty())
        return std::nullopt;
    std::vector<ProcessID> matches;
    for (const AppEntry& entry : apps_)
        if (entry.shortcut() == upper)
            matches.push_back(entry.id());
    if (matches.empty())
        return std::nullopt;

    ProcessID target = matches.front();
    // Only a repeat of the same letter moves on from the selected match, wrapping after the last;
    // with two matches, three presses select the first, the second and the first again.
    if (lastLetter_ == upper) {
        const auto current = std::find(matches.begin(), matches.end(), selectedID_);
        if (current != matches.end())
            target = matches[static_cast<std::size_t>(current - matches.begin() + 1) % matches.size()];
    }
    selectedID_ = target;
    needsCommit_ = true;
    lastLetter_ = upper;
    return target;
}

std::size_t SwitchSession::matchCount(std::string_view character) const
{
    const std::string upper = nameText::upperCased(character);
    if (upper.empty())
        return 0;
    return static_cast<std::size_t>(
        std::count_if(apps_.begin(), apps_.end(), [&](const AppEntry& e) { return e.shortcut() == upper; }));
}

void SwitchSession::remove(ProcessID id)
{
    const auto first = std::find_if(apps_.begin(), apps_.end(), [&](const AppEntry& e) { return e.id() == id; });
    const std::size_t k = first == apps_.end() ? 0 : static_cast<std::size_t>(first - apps_.begin());
    std::erase_if(apps_, [&](const AppEntry& e) { return e.id() == id; });
    if (selectedID_ != id)
        return;
    // The entry that slid into the gap is selected, or the new last one: in 10, 20, 30, removing a
    // selected 20 selects 30, and removing a selected 30 gives min(2, 1) = 1, which is 20.
    selectAndForgetLetter(apps_.empty() ? std::nullopt : std::optional(apps_[std::min(k, apps_.size() - 1)].id()));
}

void SwitchSession::select(ProcessID id)
{
    if (std::any_of(apps_.begin(), apps_.end(), [&](const AppEntry& e) { return e.id() == id; }))
        selectAndForgetLetter(id);
}

void SwitchSession::activationSucceeded(ProcessID id)
{
    // A late success for an entry no longer selected must not settle the newer selection.
    if (selectedID_ == id)
        needsCommit_ = false;
}

std::string SwitchSession::badge(const AppEntry& entry) const
{
    if (entry.shortcut().empty())
        return "\u2014";
    // Counts the earlier entries with the same shortcut, so the badge tells how many presses reach
    // this one: the third entry under S reads "S ×3".
    std::size_t position = 0;
    for (const AppEntry& other : apps_) {
        if (other.shortcut() != entry.shortcut())
            continue;
        if (other.id() == entry.id())
            return position == 0 ? entry.shortcut() : entry.shortcut() + " \u00d7" + std::to_string(position + 1);
        ++position;
    }
    // An entry that is not in the session reads as the first press.
    return entry.shortcut();
}

}  // namespace ZintorCore
