#pragma once

#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>

namespace Zintor {

// Pellix's own update channel; the server names and the pinned keys come from the build
// configuration.
OrvelAppUpdater::OrvelUpdateConfiguration pellixUpdateConfiguration();

}  // namespace Zintor
