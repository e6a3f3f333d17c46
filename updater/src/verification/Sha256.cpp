/*
 * Computes SHA-256 digests of memory and of files through OpenSSL, and turns raw bytes into hex
 * text. Both digest functions start with newContext and end with finish, which returns raw bytes
 * rather than hex.
 */
#include "Sha256.h"

#include <platform/FileDescriptor.h>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvelAppUpdater {
namespace {

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext newContext()
{
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return context;
}

// The buffer has room for OpenSSL's largest digest and is cut to the length reported, 32 bytes for
// SHA-256. The context takes no more data afterwards.
std::string finish(EVP_MD_CTX* context)
{
    std::string digest(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, reinterpret_cast<unsigned char*>(digest.data()), &length) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    digest.resize(length);
    return digest;
}

}  // namespace

std::string sha256(std::string_view bytes)
{
    const DigestContext context = newContext();
    EVP_DigestUpdate(context.get(), bytes.data(), bytes.size());
    return finish(context.get());
}

std::string hexText(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        // A plain char may be negative, which would index before the table. Byte 0xAB gives 10 and
        // 11, hence "ab".
        const auto value = static_cast<unsigned char>(byte);
        text += digits[value >> 4];
        text += digits[value & 0xf];
    }
    return text;
}

FileDigest sha256OfFile(const std::filesystem::path& path)
{
    // O_NOFOLLOW fails on a link as the last path component, and O_NONBLOCK keeps a FIFO without a
    // writer from blocking the open.
    platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (!fd) {
        platform::throwErrno("open", path);
    }
    struct stat opened {};
    // Examining the open descriptor rather than the path ensures that the file checked is the file
    // read.
    if (::fstat(fd.get(), &opened) != 0) {
        platform::throwErrno("fstat", path);
    }
    if (!S_ISREG(opened.st_mode)) {
        throw std::runtime_error("not a regular file: " + path.string());
    }
    const DigestContext context = newContext();
    std::vector<char> buffer(256 * 1024);
    FileDigest digest;
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            platform::throwErrno("read", path);
        }
        if (got == 0) {
            break;
        }
        EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(got));
        // Counting the bytes read keeps size and digest describing the same data, even if the file
        // grows meanwhile.
        digest.size += static_cast<std::uint64_t>(got);
    }
    digest.sha256 = finish(context.get());
    return digest;
}

}  // namespace OrvelAppUpdater
