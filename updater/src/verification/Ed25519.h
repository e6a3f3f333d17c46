#pragma once

#include <string_view>

namespace OrvelAppUpdater {

// True only when signature is a valid Ed25519 signature of message by the 32-byte raw
// public key.
bool verifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature);

}  // namespace OrvelAppUpdater
