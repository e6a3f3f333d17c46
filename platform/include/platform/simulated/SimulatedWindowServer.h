#pragma once

#include <platform/WindowServer.h>

#include <vector>

namespace platform {

// A scripted window server for tests: the compositor and the on-screen answers are set by
// the test, Space changes are made by it, and every on-screen question is recorded.
class SimulatedWindowServer final : public WindowServer {
public:
    bool hasCompositor() override;
    bool isOnScreen(WindowId window) override;
    void setSpaceChangeHandler(std::function<void()> handler) override;
    // None: the toolkit paints alone.
    std::unique_ptr<WindowSurface> makeSurface(WindowId window) override;

    void setCompositor(bool running);
    // Answers the on-screen questions; by default every window is on screen.
    void setOnScreenAnswer(std::function<bool(WindowId)> answer);
    // Switches to another virtual desktop: the handler runs at once.
    void changeSpace();

    const std::vector<WindowId>& onScreenQuestions() const { return onScreenQuestions_; }

private:
    bool compositor_ = true;
    std::function<bool(WindowId)> onScreenAnswer_;
    std::function<void()> spaceChangeHandler_;
    std::vector<WindowId> onScreenQuestions_;
};

}  // namespace platform
