#pragma once

#include <QString>

#include <optional>

namespace OrvelAppUpdater {

// Nothing when the text is absent or nothing remains of it after trimming white space and
// newlines; otherwise the text as it is, untrimmed.
inline std::optional<QString> nonBlank(std::optional<QString> text)
{
    if (text && text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace OrvelAppUpdater
