#pragma once

#include <QProxyStyle>

namespace OrvelAppAppearance {

// The style of a restyled menu. Its base style is its own, made by name, because replacing
// the application style deletes the old one.
class MenuRowStyle final : public QProxyStyle {
    Q_OBJECT
public:
    MenuRowStyle();

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
};

}  // namespace OrvelAppAppearance
