/*
 * Keeps process IDs with the most recently activated first and sorts entries by that list.
 * activate records a use; ordered only reads the list and puts entries missing from it last, by
 * name and then by ID.
 */
#include "ZintorCore/RecentApps.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>

#include "NameText.h"

namespace ZintorCore {

void RecentApps::activate(ProcessID id)
{
    // Erased before inserting so that an ID stays unique: activating 3 in 1, 2, 3 gives 3, 1, 2.
    std::erase(ids_, id);
    ids_.insert(ids_.begin(), id);
}

std::vector<AppEntry> RecentApps::ordered(std::vector<AppEntry> entries) const
{
    // Each entry's place in the recency list is looked up once, not per comparison.
    std::vector<std::int64_t> position(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto found = std::find(ids_.begin(), ids_.end(), entries[i].id());
        position[i] = found == ids_.end() ? std::numeric_limits<std::int64_t>::max() : found - ids_.begin();
    }
    // Indices are sorted instead of the entries, so position keeps matching entries until the sort
    // is done and the entries can be moved out.
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (position[a] != position[b])
            return position[a] < position[b];
        const AppEntry& left = entries[a];
        const AppEntry& right = entries[b];
        if (left.name() == right.name())
            return left.id() < right.id();
        return nameText::compareNames(left.name(), right.name()) < 0;
    });

    std::vector<AppEntry> sorted;
    sorted.reserve(entries.size());
    for (std::size_t index : order)
        sorted.push_back(std::move(entries[index]));
    return sorted;
}

}  // namespace ZintorCore
