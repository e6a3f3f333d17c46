#pragma once

#include <QWidget>

namespace OrvelAppAppearance {
class OrvelAppAppearance;
}

namespace Zintor {

// The top of the settings screen: the application icon of the selected accent palette, the
// product name, the tagline and the running version in an accent capsule. leadingClearance
// keeps the window's own controls free on the leading side. The store must outlive the header.
class SettingsHeader final : public QWidget {
    Q_OBJECT

public:
    SettingsHeader(OrvelAppAppearance::OrvelAppAppearance& appearance, int leadingClearance,
                   QWidget* parent = nullptr);
};

}  // namespace Zintor
