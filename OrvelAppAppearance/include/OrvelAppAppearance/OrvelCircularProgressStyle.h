#pragma once

#include <QWidget>

class QVariantAnimation;

namespace OrvelAppAppearance {

// A small busy spinner: an open arc of three quarters of a circle that turns clockwise, one
// turn every 0.8 seconds, from the first time it is shown. It tells no progress. While hidden
// it stands still, so an idle window costs no wake-ups.
class OrvelCircularProgressStyle final : public QWidget {
    Q_OBJECT

public:
    explicit OrvelCircularProgressStyle(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* rotation_;
    double angle_ = 0;
};

}  // namespace OrvelAppAppearance
