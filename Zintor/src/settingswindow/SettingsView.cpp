#include "SettingsView.h"

#include "settingswindow/cards/PermissionCard.h"
#include "settingswindow/cards/CardSurface.h"
#include "SettingsDivider.h"
#include "SettingsFooter.h"
#include "SettingsHeader.h"
#include "settingswindow/cards/SettingsRowsCard.h"
#include "SettingsTheme.h"
#include "settingswindow/cards/ShortcutsCard.h"
#include "UpdateControls.h"

#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppAppearance/OrvelAppearancePicker.h>

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace Zintor {
namespace {

constexpr int contentSpacing = 22;
constexpr int contentSideMargin = 28;
constexpr int contentTopMargin = 20;
constexpr int contentBottomMargin = 20;
constexpr int accentCardPadding = 16;
constexpr int permissionCardPadding = 16;

QVBoxLayout* stack(int spacing)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

SettingsView::SettingsView(Preferences& preferences, OrvelAppUpdater::OrvelUpdater& updater,
                           OrvelAppAppearance::OrvelAppAppearance& appearance, std::function<void()> requestPermission,
                           std::function<void()> terminate, int titlebarControlsClearance, QWidget* parent)
    : QWidget(parent), appearance_(appearance)
{
    auto* accentCard = new CardSurface(accentCardPadding);
    accentCard->layout()->addWidget(
        new OrvelAppAppearance::OrvelAppearancePicker(appearance, QStringLiteral("system")));

    auto* content = new QWidget;
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(contentSideMargin, contentTopMargin, contentSideMargin, contentBottomMargin);
    contentLayout->setSpacing(contentSpacing);
    // Content shorter than the scroll area stays at its top instead of being spread out.
    contentLayout->setAlignment(Qt::AlignTop);
    contentLayout->addWidget(new SettingsHeader(appearance, titlebarControlsClearance));
    contentLayout->addWidget(accentCard);

    auto* scrollArea = new QScrollArea;
    scrollArea->setObjectName(QStringLiteral("settingsScrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setWidgetResizable(true);
    scrollArea->setWidget(content);

    auto* layout = stack(0);
    setLayout(layout);
    layout->addWidget(scrollArea, 1);
    layout->addWidget(new SettingsDivider);
    layout->addWidget(new SettingsFooter(std::move(terminate)));

    // The cards come last into the focus chain, after the footer.
    auto* permissionCard = new CardSurface(permissionCardPadding);
    permissionCard->layout()->addWidget(new PermissionCard(preferences, std::move(requestPermission)));
    contentLayout->addWidget(permissionCard);
    auto* settingsCard = new CardSurface(0);
    settingsCard->layout()->addWidget(new SettingsRowsCard(preferences, UpdateControls::of(updater)));
    contentLayout->addWidget(settingsCard);
    contentLayout->addWidget(new ShortcutsCard);

    applyTheme();
    connect(&appearance, &OrvelAppAppearance::OrvelAppAppearance::selectionChanged, this, &SettingsView::applyTheme);
}

void SettingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The application palette changed (light or dark): the secondary colour derives from it.
    if (event->type() == QEvent::PaletteChange) {
        applyTheme();
    }
}

void SettingsView::applyTheme()
{
    if (applyingTheme_) {
        return;
    }
    applyingTheme_ = true;
    // Setting the palette resolves it against the application's, which may have changed since
    // palette() was read (its change is told through posted events): a second round derives
    // the secondary colour from the text colour now in force.
    for (int round = 0; round < 2; ++round) {
        const QPalette themed = Theme::screenPalette(palette(), appearance_.accent());
        if (themed.resolve(palette()) == palette()) {
            break;
        }
        setPalette(themed);
    }
    applyingTheme_ = false;
}

}  // namespace Zintor
