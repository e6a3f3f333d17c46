#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The first argument of a launch made by the login item, so the application can tell a login
// launch from one the user started.
inline constexpr char launchedAsLoginItemArgument[] = "--launched-as-login-item";

// Whether this process was started by the login item. Takes the mark out of arguments (the
// program name first, as processArguments() gives them), so that nothing the application
// reads or hands on afterwards sees it. The mark never enters the environment, so nothing
// the application starts can inherit it. Call it once, with the process's own arguments.
bool takeLoginLaunchMark(QStringList& arguments);

enum class LoginItemStatus {
    notRegistered,
    enabled,
    requiresApproval,
    notFound,
};

// Why registering or removing the login item failed: a reason when one is known, and always
// a description of the failed operation.
struct LoginItemError {
    QString failureReason;
    QString description;
};

// Starting the application when the user logs in.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    virtual LoginItemStatus status() const = 0;
    // Both answer nothing on success.
    virtual std::optional<LoginItemError> registerItem() = 0;
    virtual std::optional<LoginItemError> unregisterItem() = 0;
    // Shows the user where the session's login items are kept, so a waiting approval can be
    // given there.
    virtual void openSettings() = 0;
};

}  // namespace platform
