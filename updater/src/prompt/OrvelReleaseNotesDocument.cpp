#include <OrvelAppUpdater/OrvelReleaseNotes.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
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

// The formats made so far, by style: notes repeat few styles, and making a font for every
// span would cost more than inserting it.
class CharFormats {
public:
    explicit CharFormats(const QPalette& palette) : palette_(palette) {}

    const QTextCharFormat& of(const OrvelReleaseNotesStyle& style)
    {
        const QString key =
            QString::number(int(style.font)) + u' ' + QString::number(style.pixelSize) + u' ' +
            QChar(u'0' + (style.bold ? 1 : 0) + (style.italic ? 2 : 0) + (style.strikeThrough ? 4 : 0)) + style.link;
        auto found = formats_.find(key);
        if (found == formats_.end()) {
            found = formats_.insert(key, charFormat(style, palette_));
        }
        return *found;
    }

private:
    const QPalette& palette_;
    QHash<QString, QTextCharFormat> formats_;
};

}  // namespace

QTextDocument* orvelReleaseNotes(const QString& markdown, QObject* parent)
{
    auto* document = new QTextDocument(parent);
    const QPalette palette = QGuiApplication::palette();
    CharFormats formats(palette);
    QTextCursor cursor(document);
    // One edit block: outside one, every insertion lays the growing paragraph out anew.
    cursor.beginEditBlock();
    for (const OrvelReleaseNotesSpan& span : orvelReleaseNotesSpans(markdown)) {
        cursor.insertText(span.text, span.style ? formats.of(*span.style) : QTextCharFormat());
    }
    cursor.endEditBlock();
    return document;
}

}  // namespace OrvelAppUpdater
