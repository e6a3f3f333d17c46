#pragma once

#include <QString>
#include <QWidget>

namespace OrvelAppAppearance {

class OrvelAppAppearance;

// The "Icon & Accent Color" section of a settings window: a title, a line of explanation and
// one tile per accent palette, three to a row. Clicking a tile selects its palette through the
// store, which persists it and changes the application icon; the tiles follow the store.
// Texts are in English, Simplified or Traditional Chinese, as language (a code, or "system"
// for the user's first preferred language) decides. The store must outlive the picker.
class OrvelAppearancePicker final : public QWidget {
    Q_OBJECT

public:
    OrvelAppearancePicker(OrvelAppAppearance& appearance, const QString& language, QWidget* parent = nullptr);
};

}  // namespace OrvelAppAppearance
