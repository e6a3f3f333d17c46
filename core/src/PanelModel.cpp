/*
 * Holds the panel's state and announces its changes. The setters that emit store the value first,
 * so a directly connected slot reads the new one, and they emit even when the value is equal;
 * setOnSelect emits nothing.
 */
#include <ZintorCore/PanelModel.h>

namespace ZintorCore {

PanelModel::PanelModel() : session_({}, false) {}

PanelModel::~PanelModel() = default;

void PanelModel::setSession(SwitchSession session)
{
    session_ = std::move(session);
    emit sessionChanged();
}

void PanelModel::setFailedID(std::optional<ProcessID> id)
{
    failedID_ = id;
    emit failedIDChanged();
}

void PanelModel::setNeedsSelectionScrolling(bool needed)
{
    needsSelectionScrolling_ = needed;
    emit needsSelectionScrollingChanged();
}

void PanelModel::setIcons(IconMap icons)
{
    icons_ = std::move(icons);
    emit iconsChanged();
}

void PanelModel::setOnSelect(std::function<void(ProcessID)> callback)
{
    onSelect_ = std::move(callback);
}

}  // namespace ZintorCore
