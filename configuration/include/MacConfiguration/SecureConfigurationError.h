#pragma once

#include <exception>
#include <string_view>

namespace MacConfiguration {

// The four failures of the configuration file that are ours; everything the operating
// system reports passes through as std::system_error with its own text.
class SecureConfigurationError : public std::exception {
public:
    enum class Kind { externalChange, conflict, unavailable, tooLarge };

    explicit SecureConfigurationError(Kind kind) noexcept : kind_(kind) {}

    Kind kind() const noexcept { return kind_; }
    // The fixed text shown to the user; never localised further.
    static std::string_view errorDescription(Kind kind) noexcept;
    const char* what() const noexcept override;

    friend bool operator==(const SecureConfigurationError& a, const SecureConfigurationError& b) noexcept
    {
        return a.kind_ == b.kind_;
    }

private:
    Kind kind_;
};

}  // namespace MacConfiguration
