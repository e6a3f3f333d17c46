#pragma once

namespace ZintorCore {

// Makes assistive technology see every tile of a switcher view as one button, named by its
// accessible label and pressed like a click. Safe to call more than once.
void installSwitcherAccessibility();

}  // namespace ZintorCore
