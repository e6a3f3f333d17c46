#pragma once

#include <ZintorCore/AppEntry.h>
#include <ZintorCore/SwitchSession.h>

#include <QHash>
#include <QImage>
#include <QObject>

#include <functional>
#include <optional>

namespace ZintorCore {

// Tile images by process id; a process without one is drawn with a generic application icon.
using IconMap = QHash<ProcessID, QImage>;

// The observable state of the switcher panel. The panel writes the session, the icons and
// the scrolling flag; the controller writes the failure mark and the click callback; the
// view draws it. Every assignment stores the value and then emits its change signal.
// Main thread only.
class PanelModel final : public QObject {
    Q_OBJECT

public:
    PanelModel();
    ~PanelModel() override;

    const SwitchSession& session() const { return session_; }
    void setSession(SwitchSession session);

    // The tile that carries the failure mark.
    std::optional<ProcessID> failedID() const { return failedID_; }
    void setFailedID(std::optional<ProcessID> id);

    // True when the row of tiles is wider than the panel may be, so the view keeps the
    // selection centred.
    bool needsSelectionScrolling() const { return needsSelectionScrolling_; }
    void setNeedsSelectionScrolling(bool needed);

    const IconMap& icons() const { return icons_; }
    void setIcons(IconMap icons);

    // Called with the process id of a clicked tile.
    const std::function<void(ProcessID)>& onSelect() const { return onSelect_; }
    void setOnSelect(std::function<void(ProcessID)> callback);

signals:
    void sessionChanged();
    void failedIDChanged();
    void needsSelectionScrollingChanged();
    void iconsChanged();

private:
    SwitchSession session_;
    std::optional<ProcessID> failedID_;
    bool needsSelectionScrolling_ = false;
    IconMap icons_;
    std::function<void(ProcessID)> onSelect_;
};

}  // namespace ZintorCore
