/*
 * Keeps the requested appearances in order and reports the latest as current, or the system
 * appearance before the first request.
 */
#include <platform/simulated/RecordingAppearanceApplier.h>

namespace platform {

void RecordingAppearanceApplier::apply(WindowAppearance appearance)
{
    applied_.push_back(appearance);
}

WindowAppearance RecordingAppearanceApplier::current() const
{
    return applied_.empty() ? WindowAppearance::system : applied_.back();
}

const std::vector<WindowAppearance>& RecordingAppearanceApplier::applied() const
{
    return applied_;
}

}  // namespace platform
