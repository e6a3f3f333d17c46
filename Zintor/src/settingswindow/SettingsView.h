#pragma once

#include <QWidget>

#include <functional>

namespace OrvelAppAppearance {
class OrvelAppAppearance;
}
namespace OrvelAppUpdater {
class OrvelUpdater;
}

namespace Zintor {

class Preferences;

// The settings screen: a header, the accent picker and the cards in a
// vertical scroll area, and below a hairline the footer, which never scrolls. The accent of
// the appearance store tints the highlight and link roles of every control on it; light or
// dark follows the application palette. Built once by the settings window; every object it
// is given must outlive it.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    // titlebarControlsClearance: leading space the header leaves free for the window's own
    // buttons. terminate: what the quit button does.
    SettingsView(Preferences& preferences, OrvelAppUpdater::OrvelUpdater& updater,
                 OrvelAppAppearance::OrvelAppAppearance& appearance, std::function<void()> requestPermission,
                 std::function<void()> terminate, int titlebarControlsClearance, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    OrvelAppAppearance::OrvelAppAppearance& appearance_;
    bool applyingTheme_ = false;
};

}  // namespace Zintor
