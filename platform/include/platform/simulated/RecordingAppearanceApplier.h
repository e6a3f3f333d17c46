#pragma once

#include <platform/AppearanceApplier.h>

#include <vector>

namespace platform {

// Remembers every appearance it was asked to apply, in order.
class RecordingAppearanceApplier final : public AppearanceApplier {
public:
    void apply(WindowAppearance appearance) override;
    WindowAppearance current() const override;

    const std::vector<WindowAppearance>& applied() const;

private:
    std::vector<WindowAppearance> applied_;
};

}  // namespace platform
