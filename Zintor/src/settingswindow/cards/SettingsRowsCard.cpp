#include "SettingsRowsCard.h"

#include "settingswindow/controls/AppearanceSegments.h"
#include "settingswindow/CardLook.h"
#include "settingswindow/controls/SettingSwitch.h"
#include "settingswindow/SettingsDivider.h"
#include "settingswindow/SettingsSymbols.h"
#include "settingswindow/SettingsText.h"
#include "settingswindow/SettingsTheme.h"

#include <Zintor/Localization.h>
#include <Zintor/Preferences.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace Zintor {
namespace {

constexpr int rowPadding = 16;
constexpr int rowSpacing = 12;
constexpr int textSpacing = 4;
constexpr qreal symbolPointSize = 16;
constexpr int symbolFrameWidth = 24;
constexpr int titlePixelSize = 13;
constexpr int subtitlePixelSize = 11;
constexpr int captionPixelSize = 10;
constexpr int dividerLeading = 54;
constexpr int badgeSpacing = 8;
constexpr int updateControlsSpacing = 12;
constexpr int linkBottomPadding = 12;
constexpr int errorPadding = 14;

// A button that reads as a link: its text in the accent, no frame.
class LinkButton final : public QAbstractButton {
public:
    explicit LinkButton(const QString& text)
    {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Underlined while the pointer is over it.
        setAttribute(Qt::WA_Hover);
        setFont(settingsFont(font(), titlePixelSize, QFont::Normal));
    }

    QSize sizeHint() const override { return fontMetrics().size(Qt::TextSingleLine, text()) + QSize(4, 4); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QFont textFont = font();
        textFont.setUnderline(hasFocus() || underMouse());
        painter.setFont(textFont);
        QColor color = accentColor(*this);
        if (isDown()) {
            color.setAlphaF(0.6);
        }
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// A widget around content that keeps the given margins free.
QWidget* padded(QWidget* content, QMargins margins, Qt::Alignment alignment)
{
    auto* wrapper = new QWidget;
    auto* layout = new QVBoxLayout(wrapper);
    layout->setContentsMargins(margins);
    layout->addWidget(content, 0, alignment);
    return wrapper;
}

QWidget* controlStack(int spacing, std::initializer_list<QWidget*> controls)
{
    auto* stack = new QWidget;
    auto* layout = new QHBoxLayout(stack);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* control : controls) {
        layout->addWidget(control);
    }
    return stack;
}

// Only the text colour is the label's own; everything else follows the card.
void tint(QLabel& label, const QColor& color)
{
    QPalette palette;
    palette.setResolveMask(0);
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

// A red caption under a row, centred, that says what went wrong.
QLabel* errorLine()
{
    QLabel* line = wrapping(settingsLabel({}, captionPixelSize, QFont::Normal, TextTone::primary));
    line->setAlignment(Qt::AlignHCenter);
    return line;
}

void showChecked(QAbstractButton& button, bool on)
{
    const QSignalBlocker blocker(button);
    button.setChecked(on);
}

}  // namespace

SettingsRowsCard::SettingsRowsCard(Preferences& preferences, UpdateControls updater, QWidget* parent)
    : QWidget(parent), preferences_(preferences), updater_(std::move(updater))
{
    setObjectName(QStringLiteral("settingsCard"));
    enabledSwitch_ = makeSwitch(SettingRow::enabled, [this] { preferences_.setEnabled(!preferences_.enabled()); });
    loginSwitch_ =
        makeSwitch(SettingRow::launchAtLogin, [this] { preferences_.setLoginEnabled(!preferences_.loginEnabled()); });
    menuBarIconSwitch_ = makeSwitch(SettingRow::menuBarIcon,
                                    [this] { preferences_.setShowsMenuBarIcon(!preferences_.showsMenuBarIcon()); });
    cloudSyncSwitch_ =
        makeSwitch(SettingRow::cloudSync, [this] { preferences_.setICloudSync(!preferences_.iCloudSyncEnabled()); });
    automaticUpdatesSwitch_ = makeSwitch(SettingRow::updates, [this] {
        updater_.setAutomaticallyChecksForUpdates(!updater_.snapshot().automaticallyChecksForUpdates);
    });

    approvalBadge_ = settingsLabel(localized(QT_TRANSLATE_NOOP("Localizable", "等待批准")), captionPixelSize,
                                   QFont::Normal, TextTone::primary);
    approvalBadge_->setObjectName(QStringLiteral("loginApprovalBadge"));

    appearanceSegments_ = new AppearanceSegments(settingRowTitle(SettingRow::appearance));
    connect(appearanceSegments_, &AppearanceSegments::segmentClicked, this, [this](AppAppearance appearance) {
        // Choosing what is chosen already is no change: the setting is not written again.
        if (appearance != preferences_.appearance()) {
            preferences_.setAppearance(appearance);
        }
        refresh();
    });

    updateAction_ = new QPushButton;
    updateAction_->setObjectName(QStringLiteral("updateActionButton"));
    connect(updateAction_, &QPushButton::clicked, this, [this] { updater_.performPrimaryAction(); });
    updateHistory_ = new QPushButton(localized(QT_TRANSLATE_NOOP("Localizable", "查看完整更新日志")));
    updateHistory_->setObjectName(QStringLiteral("updateHistoryButton"));
    connect(updateHistory_, &QPushButton::clicked, this, [this] { updater_.openUpdateHistory(); });

    loginItemsLink_ = new LinkButton(localized(QT_TRANSLATE_NOOP("Localizable", "打开登录项设置")));
    loginItemsLink_->setObjectName(QStringLiteral("loginItemsLink"));
    connect(loginItemsLink_, &QAbstractButton::clicked, this, [this] { preferences_.openLoginItemSettings(); });
    loginErrorLine_ = errorLine();
    loginErrorLine_->setObjectName(QStringLiteral("loginErrorLine"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setLayout(layout);
    addRow(SettingRow::enabled, enabledSwitch_);
    addRow(SettingRow::launchAtLogin, controlStack(badgeSpacing, {approvalBadge_, loginSwitch_}));
    layout->addWidget(padded(loginItemsLink_, QMargins(0, 0, 0, linkBottomPadding), Qt::AlignHCenter));
    layout->addWidget(padded(loginErrorLine_, QMargins(errorPadding, 0, errorPadding, errorPadding), {}));
    addRow(SettingRow::menuBarIcon, menuBarIconSwitch_);
    addRow(SettingRow::cloudSync, cloudSyncSwitch_);
    addRow(SettingRow::appearance, appearanceSegments_);
    addRow(SettingRow::updates, controlStack(updateControlsSpacing, {updateAction_, automaticUpdatesSwitch_}));
    addRow(SettingRow::updateHistory, updateHistory_);

    for (auto signal :
         {&Preferences::enabledChanged, &Preferences::loginEnabledChanged, &Preferences::loginNeedsApprovalChanged,
          &Preferences::loginErrorChanged, &Preferences::showsMenuBarIconChanged,
          &Preferences::iCloudSyncEnabledChanged, &Preferences::syncStatusChanged, &Preferences::appearanceChanged,
          &Preferences::unsavedSettingChanged}) {
        connect(&preferences_, signal, this, &SettingsRowsCard::refresh);
    }
    if (updater_.observe) {
        updater_.observe(this, [this] { refresh(); });
    }
    tintStatusLabels();
    refresh();
}

SettingSwitch* SettingsRowsCard::rowSwitch(SettingRow row) const
{
    return rows_[index(row)].widget ? rows_[index(row)].widget->findChild<SettingSwitch*>() : nullptr;
}

SettingSwitch* SettingsRowsCard::makeSwitch(SettingRow row, std::function<void()> flip)
{
    auto* control = new SettingSwitch(settingRowTitle(row));
    // The store may refuse, and then publishes nothing: show what it holds after asking.
    connect(control, &QAbstractButton::clicked, this, [this, flip = std::move(flip)] {
        flip();
        refresh();
    });
    return control;
}

void SettingsRowsCard::addRow(SettingRow row, QWidget* control)
{
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    if (row != SettingRow::enabled) {
        layout->addWidget(padded(new SettingsDivider, QMargins(dividerLeading, 0, 0, 0), {}));
    }
    Row& entry = rows_[index(row)];
    entry.widget = new QWidget;
    entry.title = wrapping(settingsLabel({}, titlePixelSize, QFont::Medium, TextTone::primary));
    entry.subtitle = wrapping(settingsLabel({}, subtitlePixelSize, QFont::Normal, TextTone::secondary));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(textSpacing);
    texts->addWidget(entry.title);
    texts->addWidget(entry.subtitle);

    auto* rowLayout = new QHBoxLayout(entry.widget);
    rowLayout->setContentsMargins(rowPadding, rowPadding, rowPadding, rowPadding);
    rowLayout->setSpacing(rowSpacing);
    rowLayout->addWidget(new SettingsSymbolView(settingRowSymbol(row), symbolPointSize,
                                                QSize(symbolFrameWidth, symbolFrameWidth), secondaryColor),
                         0, Qt::AlignVCenter);
    rowLayout->addLayout(texts, 1);
    rowLayout->addWidget(control, 0, Qt::AlignVCenter);
    layout->addWidget(entry.widget);

    entry.unsavedLine = errorLine();
    entry.unsavedLine->setObjectName(QStringLiteral("unsavedSettingLine"));
    layout->addWidget(padded(entry.unsavedLine, QMargins(errorPadding, 0, errorPadding, errorPadding), {}));
    entry.unsavedLine->parentWidget()->setVisible(false);
}

void SettingsRowsCard::refresh()
{
    const SettingsRowsState state = settingsRowsState(PreferencesSnapshot::of(preferences_), updater_.snapshot());
    for (std::size_t i = 0; i < settingRowCount; ++i) {
        rows_[i].title->setText(state.rows[i].title);
        rows_[i].subtitle->setText(state.rows[i].subtitle);
    }
    showChecked(*enabledSwitch_, state.enabled);
    showChecked(*loginSwitch_, state.loginEnabled);
    showChecked(*menuBarIconSwitch_, state.showsMenuBarIcon);
    showChecked(*cloudSyncSwitch_, state.iCloudSyncEnabled);
    showChecked(*automaticUpdatesSwitch_, state.automaticallyChecksForUpdates);
    {
        const QSignalBlocker blocker(appearanceSegments_);
        appearanceSegments_->setSelection(state.appearance);
    }

    approvalBadge_->setVisible(state.awaitsLoginApproval);
    loginItemsLink_->parentWidget()->setVisible(state.awaitsLoginApproval);
    loginErrorLine_->setText(state.loginErrorLine.value_or(QString()));
    loginErrorLine_->parentWidget()->setVisible(state.loginErrorLine.has_value());
    for (std::size_t i = 0; i < settingRowCount; ++i) {
        rows_[i].unsavedLine->setText(state.unsaved[i] ? state.unsavedLine : QString());
        rows_[i].unsavedLine->parentWidget()->setVisible(state.unsaved[i]);
    }

    // As written: an ampersand of the title is no shortcut mark.
    updateAction_->setText(QString(state.updateActionTitle).replace(u'&', QStringLiteral("&&")));
    updateAction_->setEnabled(state.updateActionEnabled);
}

void SettingsRowsCard::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        tintStatusLabels();
    }
}

void SettingsRowsCard::tintStatusLabels()
{
    const OrvelAppAppearance::OrvelColorScheme scheme = Theme::of(*this).scheme();
    tint(*approvalBadge_, statusColor(StatusColor::orange, scheme));
    tint(*loginErrorLine_, statusColor(StatusColor::red, scheme));
    for (const Row& row : rows_) {
        tint(*row.unsavedLine, statusColor(StatusColor::red, scheme));
    }
}

}  // namespace Zintor
