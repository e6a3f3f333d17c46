#pragma once

#include <cstdint>
#include <string>

namespace ZintorCore {

// A process identifier names a running application everywhere in the switcher.
using ProcessID = std::int32_t;

// One running application as the switcher shows it.
class AppEntry {
public:
    // The shortcut is derived from the name here, once; nothing later transliterates again.
    AppEntry(ProcessID id, std::string name);

    ProcessID id() const { return id_; }
    // The display name, exactly as given (UTF-8).
    const std::string& name() const { return name_; }
    // One upper-case ASCII letter or digit, or empty when the name yields none.
    const std::string& shortcut() const { return shortcut_; }

    friend bool operator==(const AppEntry&, const AppEntry&) = default;

private:
    ProcessID id_;
    std::string name_;
    std::string shortcut_;
};

}  // namespace ZintorCore
