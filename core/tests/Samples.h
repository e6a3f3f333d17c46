#pragma once

// Values several switcher tests build their cases from.
#include <ZintorCore/AppEntry.h>

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

namespace ZintorCore::samples {

// Entries 100, 101, ... named "App 0", "App 1", ...
inline std::vector<AppEntry> numbered(int count)
{
    std::vector<AppEntry> apps;
    for (int i = 0; i < count; ++i) {
        apps.emplace_back(100 + i, "App " + std::to_string(i));
    }
    return apps;
}

// A small image of one colour, told apart from another by its pixels.
inline QImage filled(QColor colour)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}  // namespace ZintorCore::samples
