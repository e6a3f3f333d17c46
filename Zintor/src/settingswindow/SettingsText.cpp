#include "SettingsText.h"

#include <QLabel>

namespace Zintor {

QFont settingsFont(const QFont& base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QLabel* settingsLabel(const QString& text, int pixelSize, QFont::Weight weight, TextTone tone, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(settingsFont(label->font(), pixelSize, weight));
    if (tone == TextTone::secondary) {
        // The screen keeps its secondary text colour in this role (see Theme).
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

}  // namespace Zintor
