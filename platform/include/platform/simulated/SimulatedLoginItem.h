#pragma once

#include <platform/LoginItem.h>

namespace platform {

// A login item for tests, with every status a desktop can report, approval included.
class SimulatedLoginItem final : public LoginItem {
public:
    LoginItemStatus status() const override;
    std::optional<LoginItemError> registerItem() override;
    std::optional<LoginItemError> unregisterItem() override;
    // Only counted.
    void openSettings() override;

    void setStatus(LoginItemStatus status);
    // Registering leads to requiresApproval instead of enabled.
    void setRegistrationNeedsApproval(bool needsApproval);
    // The next register or unregister call fails with error and changes nothing.
    void failNextCall(LoginItemError error);

    int registerCalls() const;
    int unregisterCalls() const;
    int openSettingsCalls() const;

private:
    std::optional<LoginItemError> takeFailure();

    LoginItemStatus status_ = LoginItemStatus::notRegistered;
    bool registrationNeedsApproval_ = false;
    std::optional<LoginItemError> nextFailure_;
    int registerCalls_ = 0;
    int unregisterCalls_ = 0;
    int openSettingsCalls_ = 0;
};

}  // namespace platform
