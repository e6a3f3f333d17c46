#pragma once

#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace Zintor {

enum class TextTone {
    primary,
    secondary,
};

// A label of the settings screen: plain text, so that no character of a version or a name is
// read as markup, at a pixel size, since the screen's measures are in pixels.
QLabel* settingsLabel(const QString& text, int pixelSize, QFont::Weight weight, TextTone tone,
                      QWidget* parent = nullptr);

// The font of such a label.
QFont settingsFont(const QFont& base, int pixelSize, QFont::Weight weight);

}  // namespace Zintor
