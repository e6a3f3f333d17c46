#pragma once

#include <QWidget>

namespace Zintor {

// A horizontal hairline across the width it is given.
class SettingsDivider final : public QWidget {
    Q_OBJECT

public:
    explicit SettingsDivider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace Zintor
