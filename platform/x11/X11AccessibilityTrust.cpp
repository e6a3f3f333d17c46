#include <platform/AccessibilityTrust.h>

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

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

Connection connectToDisplay()
{
    Connection connection(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(connection.get())) {
        return nullptr;
    }
    return connection;
}

bool hasExtension(xcb_connection_t* connection, xcb_extension_t& extension)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &extension);
    return data && data->present;
}

class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    bool isTrusted() override
    {
        // Asked every couple of seconds: keep one connection while the display answers.
        if (!connection_ || xcb_connection_has_error(connection_.get())) {
            connection_ = connectToDisplay();
        }
        xcb_connection_t* connection = connection_.get();
        return connection && hasExtension(connection, xcb_xkb_id) && hasExtension(connection, xcb_test_id) &&
               hasExtension(connection, xcb_res_id);
    }

private:
    Connection connection_;
};

}  // namespace

std::unique_ptr<AccessibilityTrust> makeX11AccessibilityTrust()
{
    return std::make_unique<X11AccessibilityTrust>();
}

bool x11DisplayAvailable()
{
    return connectToDisplay() != nullptr;
}

}  // namespace platform
