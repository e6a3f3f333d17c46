#include <OrvelAppUpdater/OrvelReleaseNotes.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace OrvelAppUpdater {
namespace {

QTextCharFormat charFormat(const OrvelReleaseNotesStyle& style, const QPalette& palette)
{
    QFont font = QFontDatabase::systemFont(
        style.font == OrvelReleaseNotesStyle::Font::monospaced ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    font.setPixelSize(style.pixelSize);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setStrikeOut(style.strikeThrough);
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(palette.color(QPalette::WindowText));
    if (!style.link.isEmpty()) {
        // A text view shows its links as links; the label colour alone would hide them.
        format.setAnchor(true);
        format.setAnchorHref(style.link);
        format.setForeground(palette.color(QPalette::Link));
        format.setFontUnderline(true);
    }
    return format;
}

}  // namespace

QTextDocument* orvelReleaseNotes(const QString& markdown, QObject* parent)
{
    auto* document = new QTextDocument(parent);
    const QPalette palette = QGuiApplication::palette();
    QTextCursor cursor(document);
    // One edit block: outside one, every insertion lays the growing paragraph out anew.
    cursor.beginEditBlock();
    for (const OrvelReleaseNotesSpan& span : orvelReleaseNotesSpans(markdown)) {
        cursor.insertText(span.text, span.style ? charFormat(*span.style, palette) : QTextCharFormat());
    }
    cursor.endEditBlock();
    return document;
}

}  // namespace OrvelAppUpdater
