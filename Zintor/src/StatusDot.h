#pragma once

#include <QWidget>

#include <functional>

namespace Zintor {

// A small filled circle whose colour is asked on every paint.
class StatusDot final : public QWidget {
    Q_OBJECT

public:
    using ColorSource = std::function<QColor(const QWidget&)>;

    StatusDot(int diameter, ColorSource color, QWidget* parent = nullptr);

    void setColorSource(ColorSource color);
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColorSource color_;
};

}  // namespace Zintor
