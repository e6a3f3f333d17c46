#pragma once

namespace OrvelAppAppearance {

// Makes assistive technology see a popover's content as a popup menu whose children are its
// rows, each row as a menu item named by its title, and a popup button as a combo box that
// reports whether its menu is open. Safe to call more than once.
void installMenuAccessibility();

}  // namespace OrvelAppAppearance
