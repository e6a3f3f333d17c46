#pragma once

#include <QDialog>
#include <QList>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QDialogButtonBox;
class QVBoxLayout;

namespace OrvelAppUpdater {

struct OrvelUpdatePrompt;

enum class OrvelUpdateAlertStyle { informational, warning };

// A non-modal alert window: the style's icon, a message, an informative text, an optional
// accessory below the texts and a row of buttons. Every text is shown as plain text.
class OrvelUpdateAlert : public QDialog {
    Q_OBJECT

public:
    explicit OrvelUpdateAlert(OrvelUpdateAlertStyle style);

    QString messageText() const;
    void setMessageText(const QString& text);

    // Hidden while empty.
    QString informativeText() const;
    void setInformativeText(const QString& text);

    QWidget* accessoryView() const;
    // The alert takes the view over.
    void setAccessoryView(QWidget* view);

    // Buttons keep the order they are added in; the first answers Return.
    QPushButton* addButton(const QString& title);
    const QList<QPushButton*>& buttons() const;

signals:
    // The pressed button's position among the buttons.
    void buttonClicked(int index);

private:
    QLabel* message_;
    QLabel* informative_;
    QVBoxLayout* texts_;
    QDialogButtonBox* buttonBox_;
    QWidget* accessory_ = nullptr;
    QList<QPushButton*> buttons_;
};

// The alert for a prompt: its texts, its release notes and its buttons in order.
std::unique_ptr<OrvelUpdateAlert> orvelUpdateAlert(const OrvelUpdatePrompt& prompt, OrvelUpdateAlertStyle style);

// Adds the rendered notes as a scrollable accessory, unless nothing remains of them after
// trimming; the notes are rendered as written, untrimmed.
void addOrvelReleaseNotes(OrvelUpdateAlert& alert, const std::optional<QString>& markdown);

}  // namespace OrvelAppUpdater
