#include "PermissionCard.h"

#include "settingswindow/CardLook.h"
#include "settingswindow/SettingsCardsState.h"
#include "settingswindow/SettingsSymbols.h"
#include "settingswindow/SettingsText.h"
#include "settingswindow/SettingsTheme.h"

#include <Zintor/Localization.h>
#include <Zintor/Preferences.h>

#include <OrvelAppAppearance/OrvelSoftButtonStyle.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace Zintor {
namespace {

constexpr int spacing = 12;
constexpr int textSpacing = 4;
constexpr qreal iconPointSize = 21;
constexpr int titlePixelSize = 13;
constexpr int subtitlePixelSize = 11;
constexpr int dotDiameter = 7;

}  // namespace

PermissionCard::PermissionCard(Preferences& preferences, std::function<void()> requestPermission, QWidget* parent)
    : QWidget(parent), preferences_(preferences),
      icon_(new SettingsSymbolView(SettingsSymbol::handRaised, iconPointSize, QSize(24, 24), accentColor)),
      title_(wrapping(settingsLabel({}, titlePixelSize, QFont::DemiBold, TextTone::primary))),
      subtitle_(wrapping(settingsLabel({}, subtitlePixelSize, QFont::Normal, TextTone::secondary))),
      grantButton_(new OrvelAppAppearance::OrvelSoftButtonStyle(accentColor(*this),
                                                                localized(QT_TRANSLATE_NOOP("Localizable", "去授权")))),
      dot_(new SettingsSymbolView(SettingsSymbol::dot, dotDiameter, QSize(dotDiameter, dotDiameter), secondaryColor))
{
    setObjectName(QStringLiteral("permissionCard"));
    icon_->setObjectName(QStringLiteral("permissionIcon"));
    title_->setObjectName(QStringLiteral("permissionTitle"));
    subtitle_->setObjectName(QStringLiteral("permissionSubtitle"));
    grantButton_->setObjectName(QStringLiteral("grantPermissionButton"));
    dot_->setObjectName(QStringLiteral("permissionDot"));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(textSpacing);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addLayout(texts, 1);
    layout->addWidget(grantButton_, 0, Qt::AlignVCenter);
    layout->addWidget(dot_, 0, Qt::AlignVCenter);

    connect(grantButton_, &QAbstractButton::clicked, this, [request = std::move(requestPermission)] {
        if (request) {
            request();
        }
    });
    for (auto signal : {&Preferences::trustedChanged, &Preferences::listeningChanged,
                        &Preferences::conflictingAppChanged, &Preferences::runtimeErrorChanged}) {
        connect(&preferences_, signal, this, &PermissionCard::refresh);
    }
    refresh();
}

void PermissionCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        grantButton_->setAccent(accentColor(*this));
    }
}

void PermissionCard::refresh()
{
    const PermissionCardState state = permissionCardState(PreferencesSnapshot::of(preferences_));
    icon_->setSymbol(state.symbol);
    icon_->setColorSource(state.ready ? readyColor : accentColor);
    title_->setText(state.title);
    subtitle_->setText(state.subtitle);
    grantButton_->setVisible(state.trailing == PermissionTrailing::grantButton);
    dot_->setVisible(state.trailing != PermissionTrailing::grantButton);
    dot_->setColorSource(state.trailing == PermissionTrailing::readyDot ? readyColor : secondaryColor);
}

}  // namespace Zintor
