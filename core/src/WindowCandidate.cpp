/*
 * Picks the single window to bring back when an application's windows are all minimised; one
 * window still showing, or an empty list, means nothing is restored.
 */
#include <ZintorCore/WindowCandidate.h>

#include <algorithm>

namespace ZintorCore {

std::optional<int> WindowCandidate::restorationTarget(const std::vector<WindowCandidate>& candidates)
{
    if (candidates.empty())
        return std::nullopt;
    if (std::any_of(candidates.begin(), candidates.end(), [](const auto& c) { return !c.minimized(); }))
        return std::nullopt;
    // Focused is tried over the whole list before main, so a focused window late in the list beats
    // an earlier main one.
    for (auto preferred : {&WindowCandidate::focused, &WindowCandidate::main}) {
        auto it =
            std::find_if(candidates.begin(), candidates.end(), [preferred](const auto& c) { return (c.*preferred)(); });
        if (it != candidates.end())
            return it->id();
    }
    return candidates.front().id();
}

}  // namespace ZintorCore
