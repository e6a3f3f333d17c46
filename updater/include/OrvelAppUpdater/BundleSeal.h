#pragma once

#include <QtGlobal>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The seal of an application bundle: "_Seal/manifest" lists every file, folder and link of
// the bundle, "_Seal/manifest.sig" is the team's Ed25519 signature of that list, and
// "_Seal/ticket" the release key's signature of the list's digest, which admits the sealed
// bundle as a published release. The sealing tool writes it; the installer checks it.
namespace OrvelAppUpdater::BundleSeal {

inline constexpr char folderName[] = "_Seal";
inline constexpr char manifestName[] = "manifest";
inline constexpr char signatureName[] = "manifest.sig";
inline constexpr char ticketName[] = "ticket";
inline constexpr std::string_view formatName = "pellix-seal-v1";
inline constexpr std::size_t maximumManifestSize = 8 * 1024 * 1024;
inline constexpr std::size_t signatureSize = 64;
inline constexpr std::size_t publicKeySize = 32;

// Content that no seal can describe (a name with control characters, not UTF-8, a device).
class SealError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Entry {
    enum class Type { directory, file, symlink };
    Type type = Type::file;
    bool ownerExecutable = false;  // files only
    std::uint64_t size = 0;  // files only
    std::string sha256;  // 64 lower-case hex digits, files only
    std::string path;  // relative to the bundle, "/" between names
    std::string linkTarget;  // symbolic links only

    friend bool operator==(const Entry&, const Entry&) = default;
};

struct Manifest {
    std::string identifier;
    std::string team;
    std::string keyId;
    std::string version;
    qint64 build = 0;
    std::vector<Entry> entries;  // sorted by the bytes of their paths

    // The canonical text: a header line per field, then one line per entry, every field
    // separated by one tab.
    std::string encode() const;
    // Only canonical text: parse(text)->encode() == text. None for anything else.
    static std::optional<Manifest> parse(std::string_view text);

    friend bool operator==(const Manifest&, const Manifest&) = default;
};

// Every item of the bundle but the seal folder, read without following links, sorted.
// Throws SealError for content a seal cannot describe, or the system's error.
std::vector<Entry> walk(const std::filesystem::path& bundle);

// The bytes the team signs: a fixed prefix, then the manifest.
std::string sealMessage(std::string_view manifest);
// The bytes the release key signs: another fixed prefix, then the manifest's SHA-256.
std::string ticketMessage(std::string_view manifest);

// The key id a manifest names its signing key by: the first 16 bytes of the SHA-256 of the
// raw public key, in lower-case hex.
std::string keyIdentifier(std::string_view publicKey);

// UTF-8 without bytes below 0x20 and without 0x7F: what names, targets and header values may hold.
bool isSealableText(std::string_view text);

}  // namespace OrvelAppUpdater::BundleSeal
