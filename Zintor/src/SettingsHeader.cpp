/*
 * Builds the top of the settings screen: the application icon beside the name, a tagline and the
 * version capsule. The icon is pushed into its view once at construction and again at each
 * selection change, while the capsule looks its accent up whenever it paints. The texts are
 * translated only at construction, so translations must be installed before the header is created.
 */
#include "SettingsHeader.h"

#include "SettingsText.h"
#include "SettingsTheme.h"

#include <Zintor/Localization.h>

#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppUpdater/OrvelAppVersion.h>

#include <platform/BundleInfo.h>
#include <platform/TextFormat.h>

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Zintor {
namespace {

constexpr int iconSide = 88;
constexpr int capsuleHeight = 23;
constexpr int capsulePadding = 9;
constexpr qreal capsuleFillOpacity = 0.1;

// The icon drawn smoothly into its square at whatever pixel ratio the screen has.
class ApplicationIconView final : public QWidget {
public:
    explicit ApplicationIconView(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("headerIcon"));
        setFixedSize(iconSide, iconSide);
    }

    void setImage(const QImage& image)
    {
        image_ = image;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Stretches the whole image over the square, so artwork that is not square would be
        // distorted.
        painter.drawImage(QRectF(rect()), image_);
    }

private:
    QImage image_;
};

// The version on a faint accent capsule, in the accent colour of the screen's palette.
class VersionCapsule final : public QWidget {
public:
    VersionCapsule(const QString& version, QWidget* parent)
        : QWidget(parent)
        , version_(version)
    {
        setObjectName(QStringLiteral("versionCapsule"));
        setFont(settingsFont(font(), 11, QFont::Medium));
        // Measured with the font set just above, so that order matters. A version 40 wide gives 40
        // + 2 * 9 = 58; the size is not computed again later.
        setFixedSize(QFontMetrics(font()).horizontalAdvance(version_) + 2 * capsulePadding, capsuleHeight);
        setAccessibleName(platform::formatText(localized(QStringLiteral("Pellix 当前%@")), {version_}));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Read at each paint rather than stored, so a repaint is enough to show a new accent.
        const QColor accent = Theme::of(*this).accent();
        QColor fill = accent;
        fill.setAlphaF(capsuleFillOpacity);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        // Half the height makes the ends full semicircles: 11.5 for a height of 23.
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
    auto* icon = new ApplicationIconView(this);
    // The signal below reports only later changes, so the first image has to be set by hand.
    icon->setImage(appearance.applicationIcon());
    // With the icon view as context, the connection ends when the view is destroyed, and the
    // captured pointer is never used after that.
    connect(&appearance, &OrvelAppAppearance::OrvelAppAppearance::selectionChanged, icon,
            [icon, &appearance] { icon->setImage(appearance.applicationIcon()); });

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(6);
    texts->addWidget(settingsLabel(localized(QStringLiteral("Pellix")), 30, QFont::Bold, TextTone::primary, this));
    texts->addWidget(
        settingsLabel(localized(QStringLiteral("一个字母，即刻抵达。")), 14, QFont::Normal, TextTone::secondary, this));
    // Without the left alignment the layout would centre the fixed-size capsule in the column
    // instead of lining it up with the texts above.
    texts->addWidget(new VersionCapsule(OrvelAppUpdater::OrvelAppVersion::displayText(platform::BundleInfo::main()), this),
                     0, Qt::AlignLeft);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(leadingClearance, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(icon);
    layout->addLayout(texts);
    // Keeps the column at its own height, centred beside the 88 high icon, instead of spreading
    // the texts over that height.
    layout->setAlignment(texts, Qt::AlignVCenter);
    // Takes up the spare width, so the icon and the texts stay together at the leading edge.
    layout->addStretch(1);
}

}  // namespace Zintor
