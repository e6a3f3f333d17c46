/*
 * Builds the window that shows an update prompt: an icon, a bold message, a detail text, one
 * optional view below them and a row of buttons. The factory fills a new alert from a prompt with
 * its texts, then its release notes, then its buttons. The order of the buttons carries meaning,
 * since a click reports only the index at which the button was added. The alert does not close
 * itself on a click; that is left to whoever listens to the signal.
 */
#include <OrvelAppUpdater/OrvelUpdateAlert.h>

#include <OrvelAppUpdater/OrvelReleaseNotes.h>
#include <OrvelAppUpdater/OrvelUpdatePrompt.h>

#include "channel/NonBlankText.h"
#include "channel/WebLink.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace OrvelAppUpdater {
namespace {

constexpr int textWidth = 300;
constexpr QSize releaseNotesSize(420, 220);
constexpr int releaseNotesMargin = 8;

QLabel* plainLabel()
{
    auto* label = new QLabel;
    // Without this a QLabel guesses the format, and a text that looks like HTML would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMinimumWidth(textWidth);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QPixmap styleIcon(const QStyle& style, OrvelUpdateAlertStyle alertStyle)
{
    const QStyle::StandardPixmap icon =
        alertStyle == OrvelUpdateAlertStyle::warning ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation;
    const int size = style.pixelMetric(QStyle::PM_MessageBoxIconSize);
    return style.standardIcon(icon).pixmap(size, size);
}

}  // namespace

OrvelUpdateAlert::OrvelUpdateAlert(OrvelUpdateAlertStyle style)
    : message_(plainLabel()), informative_(plainLabel()), texts_(new QVBoxLayout), buttonBox_(new QDialogButtonBox)
{
    setWindowModality(Qt::NonModal);
    auto* icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    // The parameter hides QWidget::style(), hence the explicit this.
    icon->setPixmap(styleIcon(*this->style(), style));
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    // Hidden until setInformativeText gets some text, so an alert without detail leaves no gap.
    informative_->hide();
    texts_->addWidget(message_);
    texts_->addWidget(informative_);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addLayout(texts_, 0, 1);
    layout->addWidget(buttonBox_, 1, 0, 1, 2);
    // The window follows its size hint: it grows when the detail appears or notes are added, and
    // the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString OrvelUpdateAlert::messageText() const
{
    return message_->text();
}

void OrvelUpdateAlert::setMessageText(const QString& text)
{
    message_->setText(text);
    setWindowTitle(text);
}

QString OrvelUpdateAlert::informativeText() const
{
    return informative_->text();
}

void OrvelUpdateAlert::setInformativeText(const QString& text)
{
    informative_->setText(text);
    informative_->setHidden(text.isEmpty());
}

QWidget* OrvelUpdateAlert::accessoryView() const
{
    return accessory_;
}

void OrvelUpdateAlert::setAccessoryView(QWidget* view)
{
    // Deleting the old view also takes it out of the layout. It goes before the new one is stored,
    // so pass a different widget, or null to leave the place empty.
    delete accessory_;
    accessory_ = view;
    if (view) {
        texts_->addWidget(view);
    }
}

QPushButton* OrvelUpdateAlert::addButton(const QString& title)
{
    // The count before adding is the new button's index: 0 for the first, 1 for the second. The
    // click handler keeps its own copy.
    const int index = int(buttons_.size());
    // "&" would otherwise mark a mnemonic and vanish from the title.
    QPushButton* button =
        buttonBox_->addButton(QString(title).replace(u'&', QStringLiteral("&&")),
                              index == 0 ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
    // Return means the first button, whichever button has the focus.
    button->setAutoDefault(false);
    button->setDefault(index == 0);
    connect(button, &QPushButton::clicked, this, [this, index] { emit buttonClicked(index); });
    buttons_.append(button);
    return button;
}

const QList<QPushButton*>& OrvelUpdateAlert::buttons() const
{
    return buttons_;
}

std::unique_ptr<OrvelUpdateAlert> orvelUpdateAlert(const OrvelUpdatePrompt& prompt, OrvelUpdateAlertStyle style)
{
    auto alert = std::make_unique<OrvelUpdateAlert>(style);
    alert->setMessageText(prompt.title);
    alert->setInformativeText(prompt.detail);
    addOrvelReleaseNotes(*alert, prompt.releaseNotes);
    alert->addButton(prompt.primary);
    // Without a secondary text only index 0 exists, and closing the window is the other way out.
    if (prompt.secondary) {
        alert->addButton(*prompt.secondary);
    }
    return alert;
}

void addOrvelReleaseNotes(OrvelUpdateAlert& alert, const std::optional<QString>& markdown)
{
    if (!nonBlank(markdown)) {
        return;
    }
    auto* notes = new QTextBrowser;
    notes->setFixedSize(releaseNotesSize);
    notes->setFrameShape(QFrame::NoFrame);
    notes->viewport()->setAutoFillBackground(false);
    notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes->setLineWrapMode(QTextEdit::WidgetWidth);
    // Otherwise the browser would load a clicked link itself, in place of the notes. The click
    // still arrives as anchorClicked, where the address is checked before the desktop opens it.
    notes->setOpenLinks(false);
    // Parented to the view, because setDocument does not take ownership.
    QTextDocument* document = orvelReleaseNotes(*markdown, notes);
    document->setDocumentMargin(releaseNotesMargin);
    notes->setDocument(document);
    QObject::connect(notes, &QTextBrowser::anchorClicked, notes, [](const QUrl& url) {
        if (isWebLink(url)) {
            QDesktopServices::openUrl(url);
        }
    });
    alert.setAccessoryView(notes);
}

}  // namespace OrvelAppUpdater
