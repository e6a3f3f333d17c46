/*
 * Builds a bundle's seal with OpenSSL Ed25519 keys and writes it as three files in the seal
 * folder. The manifest comes first, because the signature and the ticket are both computed from
 * its bytes as they stand on disk. No state is kept between calls: each step reads the manifest
 * file again, so the steps can run in separate processes with different keys. The key id inside
 * the manifest decides which key may sign and which may not. Failures leave as exceptions, and
 * files written before one stay in place.
 */
#include "SealSigning.h"

#include <OrvelAppUpdater/DecimalInteger.h>

#include <platform/BundleInfo.h>
#include <platform/FileDescriptor.h>

#include <openssl/pem.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace PellixSealing {
namespace {

namespace fs = std::filesystem;
namespace BundleSeal = OrvelAppUpdater::BundleSeal;

std::string readFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        platform::throwErrno("open", path);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Replaces the whole file, creating missing parent folders, which is how the seal folder comes
// into being on the first write.
void writeFile(const fs::path& path, std::string_view bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also catches a failure that shows only then,
    // such as a full disk.
    file.close();
    if (!file) {
        platform::throwErrno("write", path);
    }
}

fs::path sealFile(const fs::path& bundle, const char* name)
{
    return bundle / BundleSeal::folderName / name;
}

std::string text(const platform::BundleInfo& info, const char* key)
{
    const std::optional<QString> value = info.text(QString::fromLatin1(key));
    if (!value) {
        throw SealingError(std::string("Info.json has no text ") + key);
    }
    return value->toStdString();
}

// The key id the bundle's seal names.
std::string sealedKeyIdentifier(const std::string& manifest)
{
    const std::optional<BundleSeal::Manifest> parsed = BundleSeal::Manifest::parse(manifest);
    if (!parsed) {
        throw SealingError("the bundle's seal is not a readable manifest: seal it first");
    }
    return parsed->keyId;
}

}  // namespace

Key generateKey()
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    if (!key) {
        throw SealingError("cannot generate an Ed25519 key");
    }
    return key;
}

Key readPrivateKey(const fs::path& pem)
{
    const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(pem.c_str(), "rb"), &std::fclose);
    if (!file) {
        platform::throwErrno("open", pem);
    }
    Key key(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
    // PEM can hold other key types, such as RSA, which parse without error; the type check turns
    // them away here rather than at the first signature.
    if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
        throw SealingError("not an Ed25519 private key: " + pem.string());
    }
    return key;
}

std::string rawPublicKey(EVP_PKEY* key)
{
    std::string raw(BundleSeal::publicKeySize, '\0');
    // On input the length is the room in the buffer, on return the bytes written; anything but
    // publicKeySize (32) is refused.
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 ||
        length != raw.size()) {
        throw SealingError("not an Ed25519 key");
    }
    return raw;
}

// Signs the message in one call and returns the raw 64 bytes. The digest arguments stay null
// because Ed25519 hashes internally and OpenSSL accepts no separate digest for it.
std::string sign(EVP_PKEY* key, std::string_view message)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string signature(BundleSeal::signatureSize, '\0');
    std::size_t length = signature.size();
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1 ||
        length != signature.size()) {
        throw SealingError("cannot sign with this key");
    }
    return signature;
}

BundleSeal::Manifest manifestOf(const fs::path& bundle, const std::string& team, EVP_PKEY* key)
{
    const std::optional<platform::BundleInfo> info =
        platform::BundleInfo::load(QString::fromStdString(bundle.string()));
    if (!info) {
        throw SealingError("no readable Info.json in " + bundle.string());
    }
    // "42" gives build 42, while "1.2" holds a character that is no digit and ends in the error
    // below.
    const std::optional<qint64> build =
        OrvelAppUpdater::parseDecimalInteger(QString::fromStdString(text(*info, platform::BundleInfo::versionKey)));
    if (!build) {
        throw SealingError("CFBundleVersion is not a decimal number");
    }
    // The walk leaves out the seal folder, so sealing a bundle again does not list the earlier
    // seal's own files.
    BundleSeal::Manifest manifest{
        text(*info, platform::BundleInfo::identifierKey),   team,   BundleSeal::keyIdentifier(rawPublicKey(key)),
        text(*info, platform::BundleInfo::shortVersionKey), *build, BundleSeal::walk(bundle)};
    // Check every header value the same way the installer will.
    if (!BundleSeal::Manifest::parse(manifest.encode())) {
        throw SealingError("the identifier, team or version cannot be sealed");
    }
    return manifest;
}

void writeManifest(const fs::path& bundle, const BundleSeal::Manifest& manifest)
{
    writeFile(sealFile(bundle, BundleSeal::manifestName), manifest.encode());
}

void writeSignature(const fs::path& bundle, EVP_PKEY* applicationKey)
{
    // Signs the bytes read back from disk, not a fresh encoding, so the signature matches the file
    // exactly. Any later change to the manifest calls for a new signature and a new ticket.
    const std::string manifest = readFile(sealFile(bundle, BundleSeal::manifestName));
    if (sealedKeyIdentifier(manifest) != BundleSeal::keyIdentifier(rawPublicKey(applicationKey))) {
        throw SealingError("this is not the key the seal names (key id " + sealedKeyIdentifier(manifest) +
                           "): sign with the application key given to seal");
    }
    writeFile(sealFile(bundle, BundleSeal::signatureName), sign(applicationKey, BundleSeal::sealMessage(manifest)));
}

// Accepts any key except the one the manifest names, the reverse of writeSignature's test. It
// reads only the manifest, so it does not depend on the signature being there.
void writeTicket(const fs::path& bundle, EVP_PKEY* releaseKey)
{
    const std::string manifest = readFile(sealFile(bundle, BundleSeal::manifestName));
    if (sealedKeyIdentifier(manifest) == BundleSeal::keyIdentifier(rawPublicKey(releaseKey))) {
        throw SealingError("this is the application key the seal names: a ticket needs the separate release key");
    }
    writeFile(sealFile(bundle, BundleSeal::ticketName), sign(releaseKey, BundleSeal::ticketMessage(manifest)));
}

// The manifest must be written first, since both later steps load it. If both keys are the same,
// writeTicket throws after the new manifest and signature are already on disk.
void sealBundle(const fs::path& bundle, const std::string& team, EVP_PKEY* applicationKey, EVP_PKEY* releaseKey)
{
    writeManifest(bundle, manifestOf(bundle, team, applicationKey));
    writeSignature(bundle, applicationKey);
    writeTicket(bundle, releaseKey);
}

}  // namespace PellixSealing
