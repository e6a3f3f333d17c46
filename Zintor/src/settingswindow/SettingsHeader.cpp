#include "SettingsHeader.h"

#include "SettingsText.h"
#include "SettingsTheme.h"

#include <Zintor/Localization.h>

#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppUpdater/OrvelAppVersion.h>

#include <platform/BundleInfo.h>
#include <platform/TextFormat.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

namespace Zintor {
namespace {

constexpr int iconSide = 88;
constexpr int iconSpacing = 18;
constexpr int capsuleHeight = 23;
constexpr int capsulePadding = 9;
constexpr qreal capsuleFillOpacity = 0.1;

// The version on a faint accent capsule, in the accent colour of the screen's palette.
class VersionCapsule final : public QWidget {
public:
    VersionCapsule(const QString& version, QWidget* parent) : QWidget(parent), version_(version)
    {
        setObjectName(QStringLiteral("versionCapsule"));
        setFont(settingsFont(font(), 11, QFont::Medium));
        setFixedSize(QFontMetrics(font()).horizontalAdvance(version_) + 2 * capsulePadding, capsuleHeight);
        setAccessibleName(
            platform::formatText(localized(QT_TRANSLATE_NOOP("Localizable", "Pellix 当前%@")), {version_}));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QColor accent = Theme::of(*this).accent();
        QColor fill = accent;
        fill.setAlphaF(capsuleFillOpacity);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        const qreal radius = height() / 2.0;
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.setPen(accent);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, version_);
    }

private:
    QString version_;
};

}  // namespace

SettingsHeader::SettingsHeader(OrvelAppAppearance::OrvelAppAppearance& appearance, int leadingClearance,
                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("header"));
    icon_ = appearance.applicationIcon();
    connect(&appearance, &OrvelAppAppearance::OrvelAppAppearance::selectionChanged, this, [this, &appearance] {
        icon_ = appearance.applicationIcon();
        update();
    });
    iconPlace_ = new QSpacerItem(iconSide, iconSide, QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addWidget(
        settingsLabel(localized(QT_TRANSLATE_NOOP("Localizable", "Pellix")), 30, QFont::Bold, TextTone::primary, this));
    texts->addWidget(settingsLabel(localized(QT_TRANSLATE_NOOP("Localizable", "一个字母，即刻抵达。")), 14,
                                   QFont::Normal, TextTone::secondary, this));
    texts->addWidget(
        new VersionCapsule(OrvelAppUpdater::OrvelAppVersion::displayText(platform::BundleInfo::main()), this), 0,
        Qt::AlignLeft);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(leadingClearance, 0, 0, 0);
    // A box layout puts no spacing beside a spacer item, so the gap is one of its own.
    layout->setSpacing(0);
    layout->addSpacerItem(iconPlace_);
    layout->addSpacing(iconSpacing);
    layout->addLayout(texts);
    layout->setAlignment(texts, Qt::AlignVCenter);
    layout->addStretch(1);
}

void SettingsHeader::paintEvent(QPaintEvent*)
{
    // The row may be taller than the icon: it sits in the middle, at whatever pixel ratio the
    // screen has. The painter's smooth drawing samples only the nearest pixels, which leaves a
    // large icon's rounded corners jagged when it is shown this small; the image is reduced
    // over all of its pixels once, and drawn pixel for pixel.
    const QRect place =
        QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, QSize(iconSide, iconSide), iconPlace_->geometry());
    const qreal ratio = devicePixelRatioF();
    const int pixels = qRound(iconSide * ratio);
    if (!icon_.isNull() && (shownIcon_.width() != pixels || shownIconKey_ != icon_.cacheKey())) {
        shownIcon_ = icon_.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shownIcon_.setDevicePixelRatio(ratio);
        shownIconKey_ = icon_.cacheKey();
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(place), icon_.isNull() ? icon_ : shownIcon_);
}

}  // namespace Zintor
