#pragma once

#include <OrvelAppUpdater/BundleSeal.h>

#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace PellixSealing {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// Failures of the tool's own steps; file errors come as std::filesystem::filesystem_error.
class SealingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fresh Ed25519 key pair.
Key generateKey();
// An Ed25519 private key from a PEM file (as `openssl genpkey -algorithm ed25519` writes it).
Key readPrivateKey(const std::filesystem::path& pem);
std::string rawPublicKey(EVP_PKEY* key);
std::string sign(EVP_PKEY* key, std::string_view message);

// The manifest of the bundle as it is now, naming the team and the key, with the
// identifier, version and build of its Info.json.
OrvelAppUpdater::BundleSeal::Manifest manifestOf(const std::filesystem::path& bundle, const std::string& team,
                                                 EVP_PKEY* key);

// Each replaces one file of the bundle's seal folder, creating the folder when needed. The
// signature needs the key the manifest names; the ticket any other key.
void writeManifest(const std::filesystem::path& bundle, const OrvelAppUpdater::BundleSeal::Manifest& manifest);
void writeSignature(const std::filesystem::path& bundle, EVP_PKEY* applicationKey);
void writeTicket(const std::filesystem::path& bundle, EVP_PKEY* releaseKey);

// manifestOf, writeManifest and writeSignature, then writeTicket.
void sealBundle(const std::filesystem::path& bundle, const std::string& team, EVP_PKEY* applicationKey,
                EVP_PKEY* releaseKey);

}  // namespace PellixSealing
