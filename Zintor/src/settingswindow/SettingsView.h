#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QScrollArea;
class QVBoxLayout;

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
    // Where the cards below the accent picker go, in this order.
    enum class CardSlot {
        permission,
        settings,
        shortcuts,
    };

    // titlebarControlsClearance: leading space the header leaves free for the window's own
    // buttons. terminate: what the quit button does.
    SettingsView(Preferences& preferences, OrvelAppUpdater::OrvelUpdater& updater,
                 OrvelAppAppearance::OrvelAppAppearance& appearance, std::function<void()> requestPermission,
                 std::function<void()> terminate, int titlebarControlsClearance, QWidget* parent = nullptr);

    // Puts card into its slot, in place of the one there before; an empty slot takes no room
    // and no spacing.
    void setCard(CardSlot slot, QWidget* card);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTheme();

    Preferences& preferences_;
    OrvelAppUpdater::OrvelUpdater& updater_;
    OrvelAppAppearance::OrvelAppAppearance& appearance_;
    std::function<void()> requestPermission_;
    std::array<QVBoxLayout*, 3> cardSlots_{};
    bool applyingTheme_ = false;
};

}  // namespace Zintor
