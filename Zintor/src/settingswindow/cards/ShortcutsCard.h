#pragma once

#include <QWidget>

namespace Zintor {

// The reminder of the switcher's four gestures, on a faint fill of the accent.
class ShortcutsCard final : public QWidget {
    Q_OBJECT

public:
    explicit ShortcutsCard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One key of a gesture, as written on the key cap.
class KeyCap final : public QWidget {
    Q_OBJECT

public:
    explicit KeyCap(const QString& text, QWidget* parent = nullptr);

    QString text() const { return text_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

}  // namespace Zintor
