#pragma once

#include <vector>

#include "ZintorCore/AppEntry.h"

namespace ZintorCore {

// The most-recently-activated order of processes. Lives in memory for the life of the
// switcher; ids of processes that ended stay in it, they only cost a place.
class RecentApps {
public:
    // The process becomes the most recent.
    void activate(ProcessID id);

    // The entries in switcher order: listed processes by recency, then the rest by name
    // (numbers inside names compared by value), then by process id.
    std::vector<AppEntry> ordered(std::vector<AppEntry> entries) const;

    // Most recent first.
    const std::vector<ProcessID>& ids() const { return ids_; }

private:
    std::vector<ProcessID> ids_;
};

}  // namespace ZintorCore
