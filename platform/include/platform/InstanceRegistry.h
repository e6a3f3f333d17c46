#pragma once

#include <QString>

#include <functional>

namespace platform {

// One running copy of the application per user: the first copy holds the registry, a later
// one asks it to open again and ends.
class InstanceRegistry {
public:
    enum class Claim {
        held,  // this process holds the registry now
        heldByOther,  // another running copy holds it
        unavailable,  // no safe place for it; failure() says why
    };

    virtual ~InstanceRegistry() = default;

    // Takes the registry when it is free; once held, it stays held for the life of the object.
    virtual Claim claim() = 0;
    // Asks the holder to open again; false when no holder took the request.
    virtual bool askHolderToReopen() = 0;
    // Why the last claim answered unavailable.
    virtual QString failure() const = 0;

    // Run on the main thread for each request of another copy while this process holds the
    // registry.
    std::function<void()> onReopenRequest;
};

}  // namespace platform
