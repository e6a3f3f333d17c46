#pragma once

#include "settingswindow/CardLook.h"

#include <QAbstractButton>

namespace Zintor {

// An on/off switch: a rounded track, in the accent when on, with a round knob. A click or
// Space only emits clicked(); the switch changes when its owner sets what the setting now
// holds, so a setting that refuses the change keeps showing its real value.
class SettingSwitch final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr QSize fixedSize{38, 22};

    // accessibleName: what a screen reader calls the switch, the title of its row.
    explicit SettingSwitch(const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void nextCheckState() override;

private:
    KeyboardFocus keyboardFocus_;
};

}  // namespace Zintor
