#pragma once

namespace OrvelAppAppearance {

// Gives every menu of the application the kit's row look: each QMenu, when it is first
// polished, gets a style that draws its items with the kit's row painter and makes every row
// 34 high and as wide as its widest title allows. Separators, items without a title and
// items that show a widget of their own keep the toolkit's look. Menus polished before the
// installation are restyled by it. Main thread only.
class OrvelMenuStyle {
public:
    OrvelMenuStyle() = delete;

    // Once per process; later calls do nothing.
    static void install();
};

}  // namespace OrvelAppAppearance
