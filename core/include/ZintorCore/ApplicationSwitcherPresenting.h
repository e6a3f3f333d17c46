#pragma once

#include <ZintorCore/PanelModel.h>
#include <ZintorCore/SwitchSession.h>

namespace ZintorCore {

// What the switcher controller needs of its panel. Main thread only.
class ApplicationSwitcherPresenting {
public:
    virtual ~ApplicationSwitcherPresenting() = default;

    // The controller writes the failure mark into it and, once, the click callback.
    virtual PanelModel& model() = 0;
    // Presents a newly opened session with the icons known so far.
    virtual void show(const SwitchSession& session, const IconMap& icons) = 0;
    // Shows a changed session.
    virtual void update(const SwitchSession& session) = 0;
    // Replaces the icon map.
    virtual void update(const IconMap& icons) = 0;
    virtual void hide() = 0;
};

}  // namespace ZintorCore
