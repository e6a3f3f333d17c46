#pragma once

#include <Zintor/AppAppearance.h>

#include <QString>

#include <cstdint>
#include <exception>
#include <vector>

namespace Zintor {

// The record of the synced settings file: the three settings that travel between machines.
struct CloudConfiguration {
    bool enabled = true;
    AppAppearance appearance = AppAppearance::system;
    bool showsMenuBarIcon = true;
};

// A settings file this version cannot use, or will not overwrite.
class CloudConfigurationError : public std::exception {
public:
    enum class Kind {
        unreadable,  // not a record of this format, or of a version this one does not know
        newerFileKept,  // the file came from a newer version: writing would destroy its settings
    };

    CloudConfigurationError(Kind kind, bool fromNewerVersion = false) noexcept
        : kind_(kind), fromNewerVersion_(fromNewerVersion)
    {}

    Kind kind() const noexcept { return kind_; }
    // Whether the file named a version later than the one this build writes.
    bool fromNewerVersion() const noexcept { return fromNewerVersion_; }
    // The Simplified Chinese text, to be passed through localized().
    QString text() const;
    const char* what() const noexcept override;

private:
    Kind kind_;
    bool fromNewerVersion_;
};

// Compact JSON, keys in the record's own order: {"version":1,"enabled":…,"appearance":…,"showsMenuBarIcon":…}.
std::vector<std::uint8_t> encodeCloudConfiguration(const CloudConfiguration& record);
// Strict: one JSON object and nothing after it; "version" a number of integral value 1; the
// Booleans JSON true or false; "appearance" a text ("system" when it names no appearance);
// other keys ignored. Throws CloudConfigurationError.
CloudConfiguration decodeCloudConfiguration(const std::vector<std::uint8_t>& bytes);

}  // namespace Zintor
