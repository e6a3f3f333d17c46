#pragma once

#include <QByteArray>

#include <functional>

namespace platform {

// One well-formed "Key[locale]=value" line of a key file (desktop entries, icon theme
// indexes); locale is empty for an unlocalised key, value is trimmed and still escaped.
struct KeyFileLine {
    const QByteArray& group;
    const QByteArray& key;
    const QByteArray& locale;
    const QByteArray& value;
};

// Visits the key lines of a key file in order. Comments, blank lines, malformed lines,
// lines before the first group and every repetition of a group already seen are skipped.
void readKeyFile(const QByteArray& text, const std::function<void(const KeyFileLine&)>& visit);

}  // namespace platform
