#include <OrvelAppUpdater/OrvelUpdateAlertPresenter.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <utility>

namespace OrvelAppUpdater {
namespace {

void showCentredUnderCursor(QWidget& window)
{
    window.adjustSize();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace

OrvelUpdateAlertPresenter::~OrvelUpdateAlertPresenter()
{
    if (alert_) {
        disconnect(alert_, nullptr, this, nullptr);
        delete alert_;
    }
}

void OrvelUpdateAlertPresenter::present(const OrvelUpdatePrompt& prompt, OrvelUpdateAlertStyle style,
                                        Completion completion)
{
    // The completion of the alert being replaced may itself present one; that one is
    // finished as well before the new alert is stored, so no window is left without an
    // owner and no completion is lost.
    while (alert_) {
        finish(false);
    }
    OrvelUpdateAlert* alert = orvelUpdateAlert(prompt, style).release();
    alert_ = alert;
    completion_ = std::move(completion);
    connect(alert, &OrvelUpdateAlert::buttonClicked, this, [this](int index) { respond(index); });
    connect(alert, &QDialog::rejected, this, [this, alert] { windowWillClose(alert); });
    showCentredUnderCursor(*alert);
}

void OrvelUpdateAlertPresenter::respond(int tag)
{
    finish(tag == 0);
}

void OrvelUpdateAlertPresenter::windowWillClose(const OrvelUpdateAlert* window)
{
    if (window == alert_) {
        finish(false);
    }
}

void OrvelUpdateAlertPresenter::finish(bool answer)
{
    OrvelUpdateAlert* alert = std::exchange(alert_, nullptr);
    const Completion completion = std::exchange(completion_, nullptr);
    if (alert) {
        // Disconnected first, so closing does not come back here. Deleted later, because
        // this may run inside one of the alert's own signals.
        disconnect(alert, nullptr, this, nullptr);
        alert->close();
        alert->hide();
        alert->deleteLater();
    }
    // Last: the completion may present again or even destroy this presenter.
    if (completion) {
        completion(answer);
    }
}

}  // namespace OrvelAppUpdater
