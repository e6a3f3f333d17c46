/*
 * Turns actions into row contents and layout facts, and paints a row from such contents. Measuring
 * and drawing go through the same fonts and the same title cleaning, so a width computed for the
 * layout matches what paintMenuRow later draws. The row's title area comes from menuRowTitleRect,
 * while the check mark, icon, chevron and key text are placed here with fixed offsets that have to
 * agree with it.
 */
#include "MenuRowPainter.h"

#include "ControlPainting.h"

#include <OrvelAppAppearance/KeyEquivalents.h>
#include <OrvelAppAppearance/MenuLayout.h>

#include <QAction>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace OrvelAppAppearance {
namespace {

constexpr double kTitlePixelSize = 13;
constexpr double kKeyPixelSize = 11;
constexpr double kHighlightAlpha = 0.14;
constexpr double kHighlightRadius = 7;
constexpr double kSecondaryAlpha = 0.55;
constexpr double kDisabledImageOpacity = 0.35;

QFont fontOfSize(double pixelSize)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(static_cast<int>(pixelSize));
    return font;
}

}  // namespace

QFont menuTitleFont()
{
    return fontOfSize(kTitlePixelSize);
}

double menuTitleWidth(const QString& title)
{
    return QFontMetricsF(menuTitleFont()).horizontalAdvance(title);
}

double menuKeyTextWidth(const QString& keyText)
{
    return keyText.isEmpty() ? 0 : QFontMetricsF(fontOfSize(kKeyPixelSize)).horizontalAdvance(keyText);
}

QColor secondaryLabelColor(const QPalette& palette)
{
    return withOpacity(palette.color(QPalette::Active, QPalette::WindowText), kSecondaryAlpha);
}

// The highlight is left false, since it depends on focus and not on the action; the caller sets
// it.
MenuRowContent menuRowContent(const QAction& action, bool selected)
{
    MenuRowContent content;
    content.title = visibleMenuTitle(action.text());
    content.keyText = keyEquivalentText(action.shortcut());
    content.icon = action.icon();
    content.enabled = action.isEnabled();
    // A selected row gets the check mark even when its action is not checkable.
    content.checked = selected || (action.isCheckable() && action.isChecked());
    content.hasSubmenu = action.menu() != nullptr;
    return content;
}

std::vector<MenuItemFacts> menuItemFacts(const QList<QAction*>& actions)
{
    std::vector<MenuItemFacts> facts;
    facts.reserve(static_cast<std::size_t>(actions.size()));
    // Hidden actions and separators keep their entries, so facts and actions share the same
    // indexes.
    for (const QAction* action : actions) {
        // A row with a submenu shows its chevron instead of a key text.
        const double keyTextWidth = action->menu() ? 0 : menuKeyTextWidth(keyEquivalentText(action->shortcut()));
        facts.push_back({visibleMenuTitle(action->text()), action->isVisible(), action->isSeparator(), keyTextWidth});
    }
    return facts;
}

// Leaves its font and pen set on the painter; paintMenuRow undoes them with its own save and
// restore.
void drawMenuTitle(QPainter& painter, const QRectF& rect, const QString& title, const QPalette& palette, bool enabled)
{
    const QFont font = menuTitleFont();
    painter.setFont(font);
    painter.setPen(enabled ? palette.color(QPalette::Active, QPalette::WindowText)
                           : palette.color(QPalette::Disabled, QPalette::WindowText));
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(title, Qt::ElideRight, rect.width()));
}

void drawMenuSymbol(QPainter& painter, MenuSymbol symbol, const QRectF& rect, const QColor& color)
{
    // Maps fractions of the rectangle to painter coordinates, so a symbol scales with its
    // rectangle: in one 15 wide starting at 10, x = 0.92 lands at 23.8.
    const auto at = [&rect](double x, double y) {
        return QPointF(rect.left() + x * rect.width(), rect.top() + y * rect.height());
    };
    QPainterPath path;
    switch (symbol) {
    case MenuSymbol::Checkmark:
        path.moveTo(at(0.08, 0.55));
        path.lineTo(at(0.38, 0.85));
        path.lineTo(at(0.92, 0.15));
        break;
    case MenuSymbol::ChevronRight:
        path.moveTo(at(0.2, 0.08));
        path.lineTo(at(0.8, 0.5));
        path.lineTo(at(0.2, 0.92));
        break;
    case MenuSymbol::ChevronUpDown:
        path.moveTo(at(0.2, 0.38));
        path.lineTo(at(0.5, 0.1));
        path.lineTo(at(0.8, 0.38));
        // A second moveTo starts a separate stroke, so the two arrowheads are not joined by a
        // line.
        path.moveTo(at(0.2, 0.62));
        path.lineTo(at(0.5, 0.9));
        path.lineTo(at(0.8, 0.62));
        break;
    }
    // Callers go on drawing with the same painter, so the pen, brush and hint set here must not
    // leak out.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 1.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
    painter.restore();
}

void paintMenuRow(QPainter& painter, const QRect& bounds, const MenuRowContent& content, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are relative to the row's top left corner; the final restore takes
    // the shift back.
    painter.translate(bounds.topLeft());
    const double width = bounds.width();
    const double height = bounds.height();

    // A disabled row stays plain even when it is marked as highlighted.
    if (content.highlighted && content.enabled) {
        QPainterPath highlight;
        highlight.addRoundedRect(QRectF(1, 1, width - 2, height - 2), kHighlightRadius, kHighlightRadius);
        painter.fillPath(highlight, withOpacity(palette.color(QPalette::Active, QPalette::Highlight), kHighlightAlpha));
    }

    // The chevron and the key text share the trailing edge, and the chevron wins. The title then
    // gets a key width of 0 and keeps its full area.
    const bool showsKeyText = !content.hasSubmenu && !content.keyText.isEmpty();
    const double keyWidth = showsKeyText ? menuKeyTextWidth(content.keyText) : 0;
    drawMenuTitle(painter, menuRowTitleRect(QSizeF(width, height), keyWidth), content.title, palette, content.enabled);

    // The leading slot spans 10 to 25, left of the title's start at 32. The check mark and the
    // icon share it, so a checked row does not show its icon.
    const QRectF leading(10, (height - 15) / 2, 15, 15);
    if (content.checked) {
        drawMenuSymbol(painter, MenuSymbol::Checkmark, leading, palette.color(QPalette::Active, QPalette::Highlight));
    } else if (!content.icon.isNull()) {
        painter.setOpacity(content.enabled ? 1.0 : kDisabledImageOpacity);
        content.icon.paint(&painter, leading.toRect());
        // Opacity is put back before the trailing part, which would otherwise fade along with a
        // disabled row's icon.
        painter.setOpacity(1.0);
    }

    if (content.hasSubmenu) {
        drawMenuSymbol(painter, MenuSymbol::ChevronRight, QRectF(width - 23, (height - 11) / 2, 9, 11),
                       secondaryLabelColor(palette));
    } else if (showsKeyText) {
        painter.setFont(fontOfSize(kKeyPixelSize));
        painter.setPen(secondaryLabelColor(palette));
        // The 12 at the trailing edge must match kKeyTextTrailing in the layout, from which the
        // title's end is computed. With a row of 284 and a key text of 30, the text runs from 242
        // to 272.
        painter.drawText(QRectF(width - keyWidth - 12, (height - 14) / 2, keyWidth, 14),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, content.keyText);
    }
    painter.restore();
}

}  // namespace OrvelAppAppearance
