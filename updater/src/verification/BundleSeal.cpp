/*
 * Describes the content of a bundle as a text manifest and reads such a text back. walk lists what
 * is on disk as entries sorted by path, encode writes a header and one tab-separated line per
 * entry, and parse accepts only text that encode would write again byte for byte. Walking and
 * parsing share one text check, so no name or link target can contain the tab or newline that
 * separates fields and lines. The message functions put distinct prefixes before the manifest or
 * its digest, so one kind of message cannot pass for the other.
 */
#include <OrvelAppUpdater/BundleSeal.h>

#include "PathWithin.h"
#include "Sha256.h"

#include <OrvelAppUpdater/DecimalInteger.h>

#include <QString>

#include <algorithm>
#include <charconv>

#include <sys/stat.h>

namespace OrvelAppUpdater::BundleSeal {
namespace {

// The explicit lengths count the closing zero byte, which a plain C string conversion would drop:
// 14 characters and the zero make 15.
constexpr std::string_view sealPrefix{"pellix-seal-v1\0", 15};
constexpr std::string_view ticketPrefix{"pellix-ticket-v1\0", 17};
// The order is part of the format: the values in encode and the indexes in parse follow it, with
// build at 5.
constexpr std::string_view headerNames[] = {"format", "identifier", "team", "key", "version", "build"};

char typeLetter(Entry::Type type)
{
    switch (type) {
    case Entry::Type::directory:
        return 'd';
    case Entry::Type::file:
        return 'f';
    case Entry::Type::symlink:
        return 'l';
    }
    return '?';
}

std::optional<Entry::Type> typeOfLetter(std::string_view letter)
{
    if (letter == "d") {
        return Entry::Type::directory;
    }
    if (letter == "f") {
        return Entry::Type::file;
    }
    if (letter == "l") {
        return Entry::Type::symlink;
    }
    return std::nullopt;
}

// A relative path of names, none of them empty, "." or "..".
bool isBundlePath(std::string_view path)
{
    return !path.empty() && isSealableText(path) && isPathBelow(path);
}

std::optional<std::uint64_t> parseSize(std::string_view text)
{
    std::uint64_t value = 0;
    // No sign or space is accepted, and overflow is an error. "12a" stops before the "a" and is
    // refused; "007" passes as 7 here and fails later, when parse compares the encoded text.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<Entry> parseEntry(std::string_view line)
{
    const std::vector<std::string_view> fields = splitAt(line, '\t');
    if (fields.size() != 6) {
        return std::nullopt;
    }
    const std::optional<Entry::Type> type = typeOfLetter(fields[0]);
    const std::optional<std::uint64_t> size = parseSize(fields[2]);
    if (!type || !size || (fields[1] != "x" && fields[1] != "-") || !isBundlePath(fields[4])) {
        return std::nullopt;
    }
    Entry entry{*type, fields[1] == "x", *size, std::string(fields[3]), std::string(fields[4]), std::string(fields[5])};
    if (*type == Entry::Type::file) {
        // Capitals have to be refused here: encode copies the digest as it stands, so the final
        // comparison would not notice them.
        const bool hex = entry.sha256.size() == 64 && std::ranges::all_of(entry.sha256, [](char c) {
                             return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                         });
        return hex ? std::optional(entry) : std::nullopt;
    }
    if (*type == Entry::Type::symlink && (entry.linkTarget.empty() || !isSealableText(entry.linkTarget))) {
        return std::nullopt;
    }
    // What a folder or link line leaves blank is written "-" and 0; canonical comparison
    // below refuses any other spelling.
    entry.sha256.clear();
    return entry;
}

}  // namespace

std::string Manifest::encode() const
{
    std::string text;
    const std::string values[] = {std::string(formatName), identifier, team, keyId, version, std::to_string(build)};
    for (std::size_t i = 0; i < std::size(headerNames); ++i) {
        text.append(headerNames[i]).append(1, '\t').append(values[i]).append(1, '\n');
    }
    for (const Entry& entry : entries) {
        const bool file = entry.type == Entry::Type::file;
        text += typeLetter(entry.type);
        text.append(1, '\t').append(file && entry.ownerExecutable ? "x" : "-");
        // Only files carry a size, a digest and the executable mark; for other types the entry's
        // own values are ignored.
        text.append(1, '\t').append(std::to_string(file ? entry.size : 0));
        text.append(1, '\t').append(file ? entry.sha256 : "-");
        text.append(1, '\t').append(entry.path);
        text.append(1, '\t').append(entry.type == Entry::Type::symlink ? entry.linkTarget : "");
        text += '\n';
    }
    return text;
}

std::optional<Manifest> Manifest::parse(std::string_view text)
{
    // The size is checked before any splitting. The last newline is required, then cut off so that
    // it does not yield an empty line.
    if (text.size() > maximumManifestSize || !text.ends_with('\n')) {
        return std::nullopt;
    }
    std::vector<std::string_view> lines = splitAt(text.substr(0, text.size() - 1), '\n');
    if (lines.size() < std::size(headerNames)) {
        return std::nullopt;
    }
    std::string values[std::size(headerNames)];
    for (std::size_t i = 0; i < std::size(headerNames); ++i) {
        const std::vector<std::string_view> fields = splitAt(lines[i], '\t');
        if (fields.size() != 2 || fields[0] != headerNames[i] || fields[1].empty() || !isSealableText(fields[1])) {
            return std::nullopt;
        }
        values[i] = std::string(fields[1]);
    }
    const std::optional<qint64> build = parseDecimalInteger(QString::fromStdString(values[5]));
    if (values[0] != formatName || !build) {
        return std::nullopt;
    }
    Manifest manifest{values[1], values[2], values[3], values[4], *build, {}};
    for (std::size_t i = std::size(headerNames); i < lines.size(); ++i) {
        std::optional<Entry> entry = parseEntry(lines[i]);
        // Paths must rise strictly, which refuses duplicates as well as a wrong order.
        if (!entry || (!manifest.entries.empty() && !(manifest.entries.back().path < entry->path))) {
            return std::nullopt;
        }
        manifest.entries.push_back(std::move(*entry));
    }
    // Catches what the field checks let through, such as a folder line with size 5 or a file line
    // with a link target.
    if (manifest.encode() != text) {
        return std::nullopt;
    }
    return manifest;
}

std::vector<Entry> walk(const std::filesystem::path& bundle)
{
    namespace fs = std::filesystem;
    std::vector<Entry> entries;
    // Links to folders are not followed, so such a link becomes a single entry.
    for (auto it = fs::recursive_directory_iterator(bundle); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = it->path().lexically_relative(bundle);
        std::string path = relative.generic_string();
        // Left out at the top level only; an item of this name deeper down is listed like any
        // other.
        if (it.depth() == 0 && path == folderName) {
            it.disable_recursion_pending();
            continue;
        }
        if (!isSealableText(path)) {
            throw SealError("a name a seal cannot hold: " + it->path().string());
        }
        struct stat status {};
        // lstat describes the link itself; stat would report its target, and the link branch would
        // never be reached.
        if (::lstat(it->path().c_str(), &status) != 0) {
            throw fs::filesystem_error("lstat", it->path(), std::error_code(errno, std::generic_category()));
        }
        Entry entry;
        entry.path = std::move(path);
        if (S_ISDIR(status.st_mode)) {
            entry.type = Entry::Type::directory;
        } else if (S_ISLNK(status.st_mode)) {
            entry.type = Entry::Type::symlink;
            entry.linkTarget = fs::read_symlink(it->path()).string();
            if (entry.linkTarget.empty() || !isSealableText(entry.linkTarget)) {
                throw SealError("a link target a seal cannot hold: " + it->path().string());
            }
        } else if (S_ISREG(status.st_mode)) {
            // Size and digest come from the same call, not the size from the earlier lstat.
            const FileDigest digest = sha256OfFile(it->path());
            entry.ownerExecutable = (status.st_mode & S_IXUSR) != 0;
            entry.size = digest.size;
            entry.sha256 = hexText(digest.sha256);
        } else {
            // Sockets, pipes and devices end the whole walk instead of being skipped.
            throw SealError("neither a file, a folder nor a link: " + it->path().string());
        }
        entries.push_back(std::move(entry));
    }
    // Directory order is unspecified, and parse demands this byte order. It can part a folder from
    // its content: "a", "a-b", "a/c".
    std::ranges::sort(entries, {}, &Entry::path);
    return entries;
}

std::string sealMessage(std::string_view manifest)
{
    return std::string(sealPrefix).append(manifest);
}

std::string ticketMessage(std::string_view manifest)
{
    // Holds the digest instead of the text, so its length does not depend on the number of
    // entries.
    return std::string(ticketPrefix).append(sha256(manifest));
}

std::string keyIdentifier(std::string_view publicKey)
{
    // The first 16 bytes of the digest, written as 32 hex digits.
    return hexText(sha256(publicKey).substr(0, 16));
}

bool isSealableText(std::string_view text)
{
    if (std::ranges::any_of(text, [](char c) {
            // Where char is signed, bytes from 0x80 up would be negative and count as control
            // characters, refusing every non-ASCII name. Empty text passes, so callers that need
            // content check for that themselves.
            const auto byte = static_cast<unsigned char>(c);
            return byte < 0x20 || byte == 0x7f;
        })) {
        return false;
    }
    // Invalid sequences come back as replacement characters, which encode differently.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8() ==
           QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace OrvelAppUpdater::BundleSeal
