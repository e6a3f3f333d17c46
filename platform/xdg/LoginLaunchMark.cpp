#include <platform/LoginItem.h>

namespace platform {

bool takeLoginLaunchMark(QStringList& arguments)
{
    // Only where the entry puts it: an argument the user typed later is not the login item's.
    if (arguments.size() < 2 || arguments[1] != QLatin1String(launchedAsLoginItemArgument)) {
        return false;
    }
    arguments.removeAt(1);
    return true;
}

}  // namespace platform
