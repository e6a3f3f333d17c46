#pragma once

#include <QString>

#include <optional>
#include <vector>

class QObject;
class QTextDocument;

namespace OrvelAppUpdater {

// How one run of the release notes looks. Sizes are logical pixels.
struct OrvelReleaseNotesStyle {
    enum class Font { system, monospaced };

    Font font = Font::system;
    int pixelSize = 13;
    bool bold = false;
    bool italic = false;
    bool strikeThrough = false;
    // An http or https address, or empty: links of any other scheme are dropped.
    QString link;

    friend bool operator==(const OrvelReleaseNotesStyle&, const OrvelReleaseNotesStyle&) = default;
};

// A styled span is drawn in its font and the label colour. A span without a style carries
// no attribute at all: the line breaks between blocks, and the notes as written when the
// parser gives no document.
struct OrvelReleaseNotesSpan {
    QString text;
    std::optional<OrvelReleaseNotesStyle> style;

    friend bool operator==(const OrvelReleaseNotesSpan&, const OrvelReleaseNotesSpan&) = default;
};

// Notes are shown up to this many UTF-16 units, cut after the last whole line that fits: far
// more than a prompt's notes view shows, and what keeps building and laying out the notes
// of a hostile manifest (which may hold a megabyte) within a few tens of milliseconds.
inline constexpr qsizetype maximumReleaseNotesLength = 16 * 1024;

// Markdown notes as plain styled lines: one line break between blocks, headers and code in
// their own fonts, list items and quotes behind a text marker, inline emphasis, code,
// strike-through and links carried over. Neighbouring spans always differ in style. Only
// the first maximumReleaseNotesLength units are read.
std::vector<OrvelReleaseNotesSpan> orvelReleaseNotesSpans(const QString& markdown);

// The same notes as a document owned by parent; it never interprets the text as markup.
QTextDocument* orvelReleaseNotes(const QString& markdown, QObject* parent = nullptr);

}  // namespace OrvelAppUpdater
