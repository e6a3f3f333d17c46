#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace MacConfiguration::testing {

// The contents of version n: a header naming n, a body whose length and letter depend on n
// (so that a torn or mixed file can never pass for a whole version), and an end mark.
inline std::string crashVersion(long n)
{
    const std::size_t bodyLength = 1 + static_cast<std::size_t>((n * 7919) % 150000);
    return "version " + std::to_string(n) + "\n" + std::string(bodyLength, static_cast<char>('a' + n % 26)) + "\nend\n";
}

// The version that text is exactly, if any.
inline std::optional<long> parseCrashVersion(const std::string& text)
{
    if (text.rfind("version ", 0) != 0) {
        return std::nullopt;
    }
    const long n = std::strtol(text.c_str() + 8, nullptr, 10);
    return crashVersion(n) == text ? std::optional<long>(n) : std::nullopt;
}

}  // namespace MacConfiguration::testing
