#pragma once

#include <QImage>
#include <QWidget>

class QSpacerItem;

namespace OrvelAppAppearance {
class OrvelAppAppearance;
}

namespace Zintor {

// The top of the settings screen: the application icon of the selected accent palette, the
// product name, the tagline and the running version in an accent capsule. leadingClearance
// keeps the window's own controls free on the leading side. The icon is drawn by the header
// itself, so that it is no element of the accessibility tree. The store must outlive the header.
class SettingsHeader final : public QWidget {
    Q_OBJECT

public:
    SettingsHeader(OrvelAppAppearance::OrvelAppAppearance& appearance, int leadingClearance, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage icon_;
    // The icon reduced to the pixels it covers, and the icon it was made from.
    QImage shownIcon_;
    qint64 shownIconKey_ = 0;
    QSpacerItem* iconPlace_;
};

}  // namespace Zintor
