#pragma once

namespace platform {

// How the application's own windows look: as the desktop had them at start-up, or forced
// light or dark.
enum class WindowAppearance {
    system,
    light,
    dark,
};

class AppearanceApplier {
public:
    virtual ~AppearanceApplier() = default;

    virtual void apply(WindowAppearance appearance) = 0;
    // The appearance last applied; system before the first.
    virtual WindowAppearance current() const = 0;
};

}  // namespace platform
