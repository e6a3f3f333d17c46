/*
 * Gives true only when XDG_SESSION_TYPE is exactly "wayland"; unset counts as false.
 */
#include <platform/SessionType.h>

#include <cstdlib>
#include <string_view>

namespace platform {

bool isWaylandOnlySession()
{
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return type && std::string_view(type) == "wayland";
}

}  // namespace platform
