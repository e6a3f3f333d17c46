#pragma once

#include <ZintorCore/ApplicationSwitcherPresenting.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// "100 [200] 300": the entries in order, the selection in brackets; "none" for no session.
inline std::string describe(const std::optional<ZintorCore::SwitchSession>& session)
{
    if (!session)
        return "none";
    std::string text;
    for (const auto& entry : session->apps()) {
        if (!text.empty())
            text += ' ';
        const std::string id = std::to_string(entry.id());
        text += session->selectedID() == entry.id() ? "[" + id + "]" : id;
    }
    return text;
}

// "icons: 100 300": the pids that have an image, in ascending order.
inline std::string describe(const ZintorCore::IconMap& icons)
{
    std::vector<ZintorCore::ProcessID> pids(icons.keyBegin(), icons.keyEnd());
    std::sort(pids.begin(), pids.end());
    std::string text = "icons:";
    for (const auto pid : pids)
        text += ' ' + std::to_string(pid);
    return text;
}

// A panel that only writes down what it was asked to do.
class RecordingPresenter final : public ZintorCore::ApplicationSwitcherPresenting {
public:
    ZintorCore::PanelModel& model() override { return model_; }
    void show(const ZintorCore::SwitchSession& session, const ZintorCore::IconMap& icons) override
    {
        calls.push_back("show " + describe(session) + " " + describe(icons));
        lastIcons = icons;
    }
    void update(const ZintorCore::SwitchSession& session) override { calls.push_back("update " + describe(session)); }
    void update(const ZintorCore::IconMap& icons) override
    {
        calls.push_back(describe(icons));
        lastIcons = icons;
    }
    void hide() override { calls.push_back("hide"); }

    std::vector<std::string> calls;
    ZintorCore::IconMap lastIcons;

private:
    ZintorCore::PanelModel model_;
};

}  // namespace testing_support
