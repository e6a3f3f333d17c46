/*
 * Builds the row of appearance segments and paints both the groove and the segments on it. A
 * segment never checks itself: its click leaves through segmentClicked(), and the checked state
 * changes only when setSelection() is called with the value to show. segments_ is indexed by the
 * appearance's numeric value, which ties the enum to the array.
 */
#include "AppearanceSegments.h"

#include "settingswindow/CardLook.h"
#include "settingswindow/SettingsCardsState.h"
#include "settingswindow/SettingsTheme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QPainter>

namespace Zintor {
namespace {

constexpr qreal outerRadius = 7;
constexpr qreal inset = 2;
constexpr int textPixelSize = 12;

// Serves as the index into segments_, so the enum's values must stay within 0 to
// allAppAppearances.size() - 1.
std::size_t indexOf(AppAppearance appearance)
{
    return static_cast<std::size_t>(appearance);
}

// One segment: its text, on the selection's raised fill when checked. Not self-toggling.
class Segment final : public QAbstractButton {
public:
    Segment(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        QFont labelFont = font();
        labelFont.setPixelSize(textPixelSize);
        setFont(labelFont);
    }

protected:
    // Left empty so that a click emits clicked() without changing the check mark; setChecked()
    // still works.
    void nextCheckState() override {}

    void focusInEvent(QFocusEvent* event) override
    {
        keyboardFocus_.focusIn(event->reason(), *this);
        QAbstractButton::focusInEvent(event);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fill sits 2 pixels inside the groove, and its radius shrinks by the same amount, 7 -
        // 2 = 5, so both curves share a centre.
        const QRectF shape = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
        const qreal radius = outerRadius - inset;
        const Theme theme = Theme::of(*this);
        const bool dark = theme.scheme() == OrvelAppAppearance::OrvelColorScheme::dark;
        // Checked is tested first, so pressing the selected segment does not change its fill.
        if (isChecked()) {
            const QColor fill = dark ? theme.primary(0.22) : QColor(Qt::white);
            theme.paintSurface(painter, shape, radius, fill, 0.08);
        } else if (isDown()) {
            theme.paintSurface(painter, shape, radius, theme.primary(0.08), 0);
        }
        if (keyboardFocus_.showsRing(*this)) {
            paintFocusRing(painter, shape, radius, *this);
        }
        QFont textFont = font();
        // The weight is set on a copy while painting, so the widget's own font stays the same.
        textFont.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        painter.setFont(textFont);
        painter.setPen(theme.primary(isChecked() ? 1 : 0.8));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    KeyboardFocus keyboardFocus_;
};

}  // namespace

AppearanceSegments::AppearanceSegments(const QString& accessibleName, QWidget* parent) : QWidget(parent)
{
    setFixedSize(width, height);
    setAccessibleName(accessibleName);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const AppAppearance appearance : allAppAppearances) {
        auto* segment = new Segment(appearanceSegmentTitle(appearance), this);
        layout->addWidget(segment);
        segments_[indexOf(appearance)] = segment;
        // The appearance is captured by value, since the loop variable is gone when the click
        // comes.
        connect(segment, &QAbstractButton::clicked, this, [this, appearance] { emit segmentClicked(appearance); });
    }
    // Shows the default selection before the owner has called setSelection().
    segments_[indexOf(selection_)]->setChecked(true);
}

void AppearanceSegments::setSelection(AppAppearance appearance)
{
    selection_ = appearance;
    for (const AppAppearance each : allAppAppearances) {
        // setChecked() does not emit clicked(), so showing a value cannot come back as a request.
        segments_[indexOf(each)]->setChecked(each == appearance);
    }
}

QAbstractButton* AppearanceSegments::segment(AppAppearance appearance) const
{
    return segments_[indexOf(appearance)];
}

void AppearanceSegments::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Theme theme = Theme::of(*this);
    theme.paintSurface(painter, QRectF(rect()), outerRadius, theme.primary(0.07), 0);
}

}  // namespace Zintor
