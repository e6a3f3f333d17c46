/*
 * Plays a login item in memory: registering and unregistering move a stored status, while setters
 * script how the next calls turn out. Calls are counted before their outcome is decided, so failed
 * attempts show in the counts too.
 */
#include <platform/simulated/SimulatedLoginItem.h>

#include <utility>

namespace platform {

LoginItemStatus SimulatedLoginItem::status() const
{
    return status_;
}

std::optional<LoginItemError> SimulatedLoginItem::registerItem()
{
    ++registerCalls_;
    // An armed failure returns before the status is touched, as a failed registration changes
    // nothing.
    if (auto failure = takeFailure()) {
        return failure;
    }
    status_ = registrationNeedsApproval_ ? LoginItemStatus::requiresApproval : LoginItemStatus::enabled;
    return std::nullopt;
}

std::optional<LoginItemError> SimulatedLoginItem::unregisterItem()
{
    ++unregisterCalls_;
    if (auto failure = takeFailure()) {
        return failure;
    }
    status_ = LoginItemStatus::notRegistered;
    return std::nullopt;
}

void SimulatedLoginItem::openSettings()
{
    ++openSettingsCalls_;
}

void SimulatedLoginItem::setStatus(LoginItemStatus status)
{
    status_ = status;
}

void SimulatedLoginItem::setRegistrationNeedsApproval(bool needsApproval)
{
    registrationNeedsApproval_ = needsApproval;
}

// Arms one failure for whichever of registerItem or unregisterItem comes first.
void SimulatedLoginItem::failNextCall(LoginItemError error)
{
    nextFailure_ = std::move(error);
}

int SimulatedLoginItem::registerCalls() const
{
    return registerCalls_;
}

int SimulatedLoginItem::unregisterCalls() const
{
    return unregisterCalls_;
}

int SimulatedLoginItem::openSettingsCalls() const
{
    return openSettingsCalls_;
}

std::optional<LoginItemError> SimulatedLoginItem::takeFailure()
{
    // Moving the optional out would leave it engaged; the exchange empties it, so the failure
    // strikes once.
    return std::exchange(nextFailure_, std::nullopt);
}

}  // namespace platform
