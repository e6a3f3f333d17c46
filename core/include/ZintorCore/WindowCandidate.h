#pragma once

#include <optional>
#include <vector>

namespace ZintorCore {

// One inspected window of an application about to be activated.
class WindowCandidate {
public:
    // id: the window's index in the filtered window list, counted from 0.
    WindowCandidate(int id, bool minimized, bool focused, bool main)
        : id_(id), minimized_(minimized), focused_(focused), main_(main)
    {}

    int id() const { return id_; }
    bool minimized() const { return minimized_; }
    bool focused() const { return focused_; }
    bool main() const { return main_; }

    // The id of the window to un-minimise: none when any window is already shown;
    // otherwise the focused window, else the main window, else the first one.
    static std::optional<int> restorationTarget(const std::vector<WindowCandidate>& candidates);

private:
    int id_;
    bool minimized_;
    bool focused_;
    bool main_;
};

}  // namespace ZintorCore
