// A host of the appearance audit as the application hosts it: settings in the audit's own
// suite, two widget scenes and, with --with-tray, a tray icon bound to a status menu, docked
// before the audit starts. After the audit it says whether the icon is still in the tray.
//   --with-tray              dock a tray icon first (a tray host must be running)
//   --fail-second-in-dark    the second scene cannot be shown in the dark scheme
#include "AppearanceAuditHost.h"

#include <OrvelAppAppearance/OrvelAppearanceAudit.h>
#include <OrvelAppAppearance/OrvelStatusMenu.h>

#include <EventLoopWait.h>

#include <platform/OrderlyQuit.h>
#include <platform/ProcessArguments.h>
#include <platform/QtAppearanceApplier.h>
#include <platform/QtScheduler.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

using OrvelAppAppearance::OrvelAppearanceAudit;
using Scene = OrvelAppearanceAudit::Scene;

namespace {

std::unique_ptr<QWidget> makeWindow(const QString& title, QSize size)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    window->setFixedSize(size);
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(title));
    layout->addWidget(new QLineEdit(QStringLiteral("Pellix")));
    return window;
}

Scene widgetScene(const QString& name, QSize size, bool failInDark)
{
    auto window = std::shared_ptr<QWidget>(makeWindow(name, size));
    auto shows = std::make_shared<int>(0);
    return Scene{name, [window, shows, failInDark, name](const Scene::Shown& shown, const Scene::Failed& failed) {
                     // The schemes come in the order light, dark, light again.
                     if (++*shows == 2 && failInDark) {
                         failed(name + QStringLiteral(" cannot be shown"));
                         return;
                     }
                     shown(window.get());
                 }};
}

// The icon's own window is a top-level widget that the tray host embeds; once hidden, it is
// out of the tray.
bool trayIconDocked(const QSystemTrayIcon& tray)
{
    const QRect geometry = tray.geometry();
    if (geometry.isEmpty() || !QGuiApplication::primaryScreen()->geometry().contains(geometry)) {
        return false;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* window) {
        return window->inherits("QSystemTrayIconSys") && window->isVisible();
    });
}

class TrayAtQuit final : public QObject {
public:
    explicit TrayAtQuit(const QSystemTrayIcon* tray) : tray_(tray) {}

    bool docked = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit && tray_) {
            docked = trayIconDocked(*tray_);
        }
        return false;
    }

private:
    const QSystemTrayIcon* tray_;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    platform::quitOnTerminationSignals();
    const QStringList arguments = QCoreApplication::arguments();

    // As the application does: its settings go to the audit's suite.
    OrvelAppearanceAudit::defaults()->setValue(QStringLiteral("switchingEnabled"), false);

    QMenu statusMenu;
    statusMenu.addAction(QStringLiteral("Settings…"));
    statusMenu.addSeparator();
    statusMenu.addAction(QStringLiteral("Quit Pellix"));
    std::unique_ptr<QSystemTrayIcon> tray;
    if (platform::hasSwitch(arguments, QStringLiteral("--with-tray"))) {
        QPixmap pixmap(22, 22);
        pixmap.fill(Qt::darkCyan);
        tray = std::make_unique<QSystemTrayIcon>(QIcon(pixmap));
        OrvelAppAppearance::OrvelStatusMenu::attach(tray.get(), &statusMenu);
        tray->show();
        if (!pellix::testing::processEventsUntil([&tray] { return trayIconDocked(*tray); }, 10'000)) {
            std::cerr << "The tray icon did not dock" << std::endl;
            return 2;
        }
    }

    const bool failSecond = platform::hasSwitch(arguments, QStringLiteral("--fail-second-in-dark"));
    std::vector<Scene> scenes{
        widgetScene(QStringLiteral("first"), AppearanceAuditHost::kFirstSceneSize, false),
        widgetScene(QStringLiteral("second"), AppearanceAuditHost::kSecondSceneSize, failSecond),
    };
    platform::QtAppearanceApplier appearance;
    platform::QtScheduler scheduler;
    if (!OrvelAppearanceAudit::runIfRequested(std::move(scenes), appearance, scheduler)) {
        return 0;
    }
    // Quitting closes every window, the icon's among them, so it is looked at when the audit
    // asks to quit.
    TrayAtQuit trayAtQuit(tray.get());
    application.installEventFilter(&trayAtQuit);
    const int status = application.exec();
    if (trayAtQuit.docked) {
        std::cout << AppearanceAuditHost::kTrayDocked << std::endl;
    }
    return status;
}
