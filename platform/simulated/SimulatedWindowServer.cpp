/*
 * Replaces the window server with scripted answers and records which windows were asked about.
 * Space changes happen only when changeSpace is called, and the handler then runs synchronously.
 */
#include <platform/simulated/SimulatedWindowServer.h>

namespace platform {

bool SimulatedWindowServer::hasCompositor()
{
    return compositor_;
}

bool SimulatedWindowServer::isOnScreen(WindowId window)
{
    onScreenQuestions_.push_back(window);
    // Without an answer function, every window counts as on screen.
    return onScreenAnswer_ ? onScreenAnswer_(window) : true;
}

void SimulatedWindowServer::setSpaceChangeHandler(std::function<void()> handler)
{
    spaceChangeHandler_ = std::move(handler);
}

std::unique_ptr<WindowSurface> SimulatedWindowServer::makeSurface(WindowId)
{
    // Callers must cope with null, since no surface is made here.
    return nullptr;
}

void SimulatedWindowServer::setCompositor(bool running)
{
    compositor_ = running;
}

void SimulatedWindowServer::setOnScreenAnswer(std::function<bool(WindowId)> answer)
{
    onScreenAnswer_ = std::move(answer);
}

void SimulatedWindowServer::changeSpace()
{
    if (spaceChangeHandler_) {
        spaceChangeHandler_();
    }
}

}  // namespace platform
