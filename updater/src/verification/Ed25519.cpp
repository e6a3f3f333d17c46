/*
 * Checks a raw Ed25519 signature with OpenSSL and answers false for malformed input and library
 * errors as well as for a wrong signature.
 */
#include "Ed25519.h"

#include <openssl/evp.h>

#include <memory>

namespace OrvelAppUpdater {

bool verifyEd25519(std::string_view publicKey, std::string_view message, std::string_view signature)
{
    // Sizes are fixed by the algorithm: 32 bytes of key, 64 of signature.
    if (publicKey.size() != 32 || signature.size() != 64) {
        return false;
    }
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                                    publicKey.size()),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // No digest is named because Ed25519 hashes internally, which is also why the whole message
    // goes through one call below.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // Anything but 1 (0 for a bad signature, negative for an error) refuses.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace OrvelAppUpdater
