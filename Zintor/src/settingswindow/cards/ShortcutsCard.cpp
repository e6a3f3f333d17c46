/*
 * Lays out the shortcut reminder card and paints it. The constructor stacks a heading and one row
 * for each entry of shortcutReminders(); a row puts the entry's key caps beside its wrapping
 * description. Texts and caps are fixed at construction, while the colours are taken from the
 * theme on each paint.
 */
#include "ShortcutsCard.h"

#include "settingswindow/CardLook.h"
#include "settingswindow/SettingsCardsState.h"
#include "settingswindow/SettingsText.h"
#include "settingswindow/SettingsTheme.h"

#include <Zintor/Localization.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Zintor {
namespace {

constexpr int cardPadding = 18;
constexpr int cardSpacing = 15;
constexpr int headingPixelSize = 13;
constexpr int rowSpacing = 12;
constexpr int keyCapSpacing = 4;
constexpr int keyCapsWidth = 74;
constexpr int descriptionPixelSize = 12;
constexpr int keyCapPixelSize = 12;
constexpr int keyCapSidePadding = 7;
constexpr int keyCapHeight = 25;

// The row and its inner widgets start without a parent. Adding them to a layout hands them over,
// so the caller must put the returned row into a layout or own it.
QWidget* shortcutRow(const ShortcutReminder& reminder)
{
    auto* keyCaps = new QWidget;
    keyCaps->setObjectName(QStringLiteral("keyCaps"));
    // The fixed width makes the descriptions of all rows start at the same x, however many caps a
    // row has.
    keyCaps->setFixedWidth(keyCapsWidth);
    auto* capsLayout = new QHBoxLayout(keyCaps);
    capsLayout->setContentsMargins(0, 0, 0, 0);
    capsLayout->setSpacing(keyCapSpacing);
    for (const QString& cap : reminder.keyCaps) {
        capsLayout->addWidget(new KeyCap(cap));
    }
    // The stretch takes the spare width, which keeps the caps together at the left.
    capsLayout->addStretch(1);

    QLabel* description =
        wrapping(settingsLabel(reminder.description, descriptionPixelSize, QFont::Normal, TextTone::secondary));
    description->setObjectName(QStringLiteral("shortcutDescription"));

    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(rowSpacing);
    layout->addWidget(keyCaps, 0, Qt::AlignVCenter);
    layout->addWidget(description, 1, Qt::AlignVCenter);
    return row;
}

}  // namespace

ShortcutsCard::ShortcutsCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("shortcutsCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(cardPadding, cardPadding, cardPadding, cardPadding);
    layout->setSpacing(cardSpacing);
    layout->addWidget(wrapping(settingsLabel(localized(QT_TRANSLATE_NOOP("Localizable", "指尖捷径")), headingPixelSize,
                                             QFont::DemiBold, TextTone::secondary)));
    for (const ShortcutReminder& reminder : shortcutReminders()) {
        layout->addWidget(shortcutRow(reminder));
    }
}

void ShortcutsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Theme theme = Theme::of(*this);
    QColor fill = theme.accent();
    // The dark scheme gets the stronger tint, 12% of the accent against 4.5%.
    fill.setAlphaF(theme.scheme() == OrvelAppAppearance::OrvelColorScheme::dark ? 0.12 : 0.045);
    theme.paintSurface(painter, QRectF(rect()), Theme::cardRadius, fill, 0);
}

KeyCap::KeyCap(const QString& text, QWidget* parent) : QWidget(parent), text_(text)
{
    setFont(settingsFont(font(), keyCapPixelSize, QFont::Medium));
    // This must follow setFont(), because sizeHint() measures the text in the current font.
    setFixedSize(sizeHint());
    setAccessibleName(text);
}

QSize KeyCap::sizeHint() const
{
    // Only the width follows the text: a text 10 pixels wide gives 10 + 2 * 7 = 24 by 25.
    return {fontMetrics().horizontalAdvance(text_) + 2 * keyCapSidePadding, keyCapHeight};
}

void KeyCap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Theme theme = Theme::of(*this);
    theme.paintSurface(painter, QRectF(rect()), Theme::keyCapRadius, theme.surfaceFill(), Theme::keyCapStrokeOpacity);
    painter.setPen(theme.primary());
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace Zintor
