/*
 * Switches the whole application between its startup look, a light one and a dark one. The
 * constructor records the style and palette in force, and apply goes back to them for the system
 * appearance. Light and dark both use Fusion, with the style's standard palette or the one built
 * here. The style is set before the palette in each case.
 */
#include <platform/QtAppearanceApplier.h>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace platform {
namespace {

const QString fusion = QStringLiteral("Fusion");

// setColor without a group fills the active, inactive and disabled groups alike, so the Disabled
// colours must come last or they would be overwritten.
QPalette darkPalette()
{
    const QColor window(0x2b, 0x2b, 0x2e);
    const QColor base(0x1e, 0x1e, 0x20);
    const QColor text(0xe8, 0xe8, 0xea);
    const QColor disabledText(0x7c, 0x7c, 0x80);
    const QColor highlight(0x3a, 0x7b, 0xd5);

    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabledText);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    // lighter(150) multiplies the brightness by 1.5 and darker(150) divides by it: the window's
    // strongest channel, 46, goes to about 69 and 30.
    palette.setColor(QPalette::Light, window.lighter(150));
    palette.setColor(QPalette::Midlight, window.lighter(125));
    palette.setColor(QPalette::Mid, window.darker(120));
    palette.setColor(QPalette::Dark, window.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, highlight.lighter(130));
    palette.setColor(QPalette::LinkVisited, highlight.lighter(110));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);
    return palette;
}

// Setting a style rebuilds every widget's look, so it happens only when the style differs.
void useStyle(const QString& name)
{
    // Case is ignored because Qt may report the name as fusion where the key is Fusion.
    if (QApplication::style()->name().compare(name, Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStyleFactory::create(name));
    }
}

}  // namespace

// Needs a QApplication, and must run before the first change of style or palette, or that change
// would count as the startup look.
QtAppearanceApplier::QtAppearanceApplier()
    : startupStyle_(QApplication::style()->name()), startupPalette_(QApplication::palette())
{}

void QtAppearanceApplier::apply(WindowAppearance appearance)
{
    current_ = appearance;
    switch (appearance) {
    case WindowAppearance::system:
        useStyle(startupStyle_);
        QApplication::setPalette(startupPalette_);
        break;
    case WindowAppearance::light:
        useStyle(fusion);
        // Asks the style that is active now, so useStyle must have run or this would be the former
        // style's palette.
        QApplication::setPalette(QApplication::style()->standardPalette());
        break;
    case WindowAppearance::dark:
        useStyle(fusion);
        QApplication::setPalette(darkPalette());
        break;
    }
}

WindowAppearance QtAppearanceApplier::current() const
{
    return current_;
}

const QPalette& QtAppearanceApplier::startupPalette() const
{
    return startupPalette_;
}

}  // namespace platform
