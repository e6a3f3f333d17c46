#pragma once

#include <QPalette>

namespace OrvelAppAppearance {

enum class OrvelColorScheme {
    light,
    dark,
};

// Light or dark, for everything of the application that draws differently in the two: Qt
// tells no colour scheme of its own, so the palette applied to the application decides, and
// it is dark when its window colour is.
OrvelColorScheme colorScheme(const QPalette& palette);
// Of the application's palette.
OrvelColorScheme colorScheme();

// Whether controls leave out their movement: a press changes its look at once, without
// sinking or easing. Off unless the application turns it on.
bool reduceMotion();
void setReduceMotion(bool reduce);

}  // namespace OrvelAppAppearance
