#pragma once

#include <platform/AccessibilityTrust.h>

namespace platform {

// Trust the test sets; counts the questions.
class SimulatedAccessibilityTrust final : public AccessibilityTrust {
public:
    bool isTrusted() override
    {
        ++questions;
        return trusted;
    }

    bool trusted = true;
    int questions = 0;
};

}  // namespace platform
