#pragma once

#include <QString>

#include <optional>

namespace platform {

// Set in the environment of a launch made by the login item, so the application can tell a
// login launch from one the user started.
inline constexpr char launchedAsLoginItemVariable[] = "PELLIX_LAUNCHED_AS_LOGIN_ITEM";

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
};

}  // namespace platform
