#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace OrvelAppAppearance {
class OrvelSoftButtonStyle;
}

namespace Zintor {

class Preferences;
class SettingsSymbolView;

// The content of the permission card: whether switching works, why not, and the button that
// asks for permission while it is missing. Follows the store; writes nothing to it. The store
// must outlive the card.
class PermissionCard final : public QWidget {
    Q_OBJECT

public:
    PermissionCard(Preferences& preferences, std::function<void()> requestPermission, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    Preferences& preferences_;
    SettingsSymbolView* icon_;
    QLabel* title_;
    QLabel* subtitle_;
    OrvelAppAppearance::OrvelSoftButtonStyle* grantButton_;
    SettingsSymbolView* dot_;
};

}  // namespace Zintor
