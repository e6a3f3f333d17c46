#include <platform/AccessibilityTrust.h>
#include <platform/SessionType.h>
#include <platform/x11/X11Connection.h>

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
// xkb.h names a structure field "explicit", which C++ reserves.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <memory>

namespace platform {
namespace {

bool hasExtension(xcb_connection_t* connection, xcb_extension_t& extension)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &extension);
    return data && data->present;
}

class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    // What X11 grants does not change while the display lives: asked once, on a connection
    // of its own.
    X11AccessibilityTrust() : trusted_(!isWaylandOnlySession() && displayOffersTheExtensions()) {}

    bool isTrusted() override { return trusted_; }

private:
    static bool displayOffersTheExtensions()
    {
        const X11Connection connection = connectToX11Display();
        return connection && hasExtension(connection.get(), xcb_xkb_id) &&
               hasExtension(connection.get(), xcb_test_id) && hasExtension(connection.get(), xcb_res_id);
    }

    const bool trusted_;
};

}  // namespace

std::unique_ptr<AccessibilityTrust> makeX11AccessibilityTrust()
{
    return std::make_unique<X11AccessibilityTrust>();
}

bool x11DisplayAvailable()
{
    return connectToX11Display() != nullptr;
}

}  // namespace platform
