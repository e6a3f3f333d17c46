#pragma once

#include <QAbstractButton>

namespace Zintor {

// A button that is only its text, in the secondary colour, dimmed while held down. It draws
// no focus ring: it can still be reached and pressed from the keyboard.
class PlainButton final : public QAbstractButton {
    Q_OBJECT

public:
    PlainButton(const QString& text, int pixelSize, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace Zintor
