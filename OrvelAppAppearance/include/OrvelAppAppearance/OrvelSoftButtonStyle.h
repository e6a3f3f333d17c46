#pragma once

#include <OrvelAppAppearance/OrvelEnvironment.h>

#include <QAbstractButton>
#include <QColor>
#include <QVariantAnimation>

namespace OrvelAppAppearance {

// How a soft button looks in one state. Opacities are of the accent (fill, border), of white
// (the top highlight) and of black (the shadow); offset is how far the button sinks, in
// pixels; opacity is that of the whole button.
struct OrvelSoftButtonLook {
    double fillOpacity;
    double borderOpacity;
    double highlightOpacity;
    double shadowOpacity;
    double offset;
    bool animated;
    double opacity;

    friend bool operator==(const OrvelSoftButtonLook&, const OrvelSoftButtonLook&) = default;
};

// A push button tinted with an accent colour: a faint rounded fill, a thin accent border, a
// white top highlight and a small shadow; pressed, a deeper tint and a one-pixel sink eased in
// over 120 ms; disabled, half opacity and never a pressed look. The label keeps the palette's
// text colour.
class OrvelSoftButtonStyle final : public QAbstractButton {
    Q_OBJECT

public:
    explicit OrvelSoftButtonStyle(const QColor& accent, const QString& text = {}, QWidget* parent = nullptr);

    // The look of a button that is enabled or not and held down or not. A disabled button
    // held down looks like one at rest.
    static OrvelSoftButtonLook look(bool enabled, bool down, bool reduceMotion, OrvelColorScheme scheme);

    QColor accent() const { return accent_; }
    void setAccent(const QColor& accent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont labelFont() const;
    void followPress();

    QColor accent_;
    // 0 at rest, 1 pressed; between the two while the press eases in or out.
    double pressProgress_ = 0;
    QVariantAnimation pressAnimation_;
};

}  // namespace OrvelAppAppearance
