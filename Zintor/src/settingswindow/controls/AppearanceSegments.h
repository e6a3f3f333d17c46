#pragma once

#include <Zintor/AppAppearance.h>

#include <QWidget>

#include <array>

class QAbstractButton;

namespace Zintor {

// The segmented picker of the window appearance: one segment per appearance, in their order.
// A click only emits segmentClicked(); the owner decides and then shows the setting's value
// with setSelection(), which emits nothing.
class AppearanceSegments final : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 216;
    static constexpr int height = 24;

    // accessibleName: what a screen reader calls the picker.
    explicit AppearanceSegments(const QString& accessibleName, QWidget* parent = nullptr);

    AppAppearance selection() const { return selection_; }
    void setSelection(AppAppearance appearance);
    QAbstractButton* segment(AppAppearance appearance) const;

signals:
    void segmentClicked(Zintor::AppAppearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppAppearance selection_ = AppAppearance::system;
    std::array<QAbstractButton*, allAppAppearances.size()> segments_{};
};

}  // namespace Zintor
