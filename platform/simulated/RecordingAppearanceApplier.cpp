#include <platform/RecordingAppearanceApplier.h>

namespace platform {

void RecordingAppearanceApplier::apply(WindowAppearance appearance)
{
    applied_.push_back(appearance);
}

const std::vector<WindowAppearance>& RecordingAppearanceApplier::applied() const
{
    return applied_;
}

}  // namespace platform
