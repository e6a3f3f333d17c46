#pragma once

#include "settingswindow/SettingsCardsState.h"
#include "settingswindow/UpdateControls.h"

#include <QWidget>

#include <array>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace Zintor {

class AppearanceSegments;
class Preferences;
class SettingSwitch;

// The content of the settings card: seven rows of a symbol, a title, a subtitle and a
// control, bound to the settings store and the self-updater. A control asks the store or the
// updater for a change and then shows what they hold; following their changes never writes
// a setting back. Both must outlive the card.
class SettingsRowsCard final : public QWidget {
    Q_OBJECT

public:
    SettingsRowsCard(Preferences& preferences, UpdateControls updater, QWidget* parent = nullptr);

    // The row's widget, its subtitle and the switch it carries, if any.
    QWidget* row(SettingRow row) const { return rows_[index(row)].widget; }
    QLabel* subtitle(SettingRow row) const { return rows_[index(row)].subtitle; }
    QLabel* unsavedLine(SettingRow row) const { return rows_[index(row)].unsavedLine; }
    SettingSwitch* rowSwitch(SettingRow row) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Row {
        QWidget* widget = nullptr;
        QLabel* title = nullptr;
        QLabel* subtitle = nullptr;
        // Says that the row's setting could not be stored; hidden otherwise.
        QLabel* unsavedLine = nullptr;
    };

    static std::size_t index(SettingRow row) { return static_cast<std::size_t>(row); }
    void addRow(SettingRow row, QWidget* control);
    SettingSwitch* makeSwitch(SettingRow row, std::function<void()> flip);
    void refresh();
    void tintStatusLabels();

    Preferences& preferences_;
    UpdateControls updater_;
    std::array<Row, settingRowCount> rows_{};
    SettingSwitch* enabledSwitch_;
    SettingSwitch* loginSwitch_;
    SettingSwitch* menuBarIconSwitch_;
    SettingSwitch* cloudSyncSwitch_;
    SettingSwitch* automaticUpdatesSwitch_;
    QLabel* approvalBadge_;
    QAbstractButton* loginItemsLink_;
    QLabel* loginErrorLine_;
    AppearanceSegments* appearanceSegments_;
    QPushButton* updateAction_;
    QPushButton* updateHistory_;
};

}  // namespace Zintor
