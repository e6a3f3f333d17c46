/*
 * Drives the appearance audit as a chain of delayed steps on the host's scheduler. The outer loop
 * walks the entries of kSchemes through beginScheme(), the inner one walks the scenes through
 * showScene(), and scheme_ and scene_ hold the position between steps. A scene answers through a
 * callback, gets time to settle, and is then checked and rendered to a PNG before nextScene()
 * moves on. After the last scheme the system appearance is applied and verified. The run finishes
 * in pass() or fail(), and both put back the appearance saved at the start before telling the host
 * to end.
 */
#include "AppearanceAuditRun.h"

#include "EvidenceFolder.h"

#include <OrvelAppAppearance/OrvelMenu.h>
#include <OrvelAppAppearance/OrvelMenuRow.h>
#include <OrvelAppAppearance/OrvelStatusMenu.h>

#include <platform/PngFile.h>
#include <platform/Scheduler.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QWindow>

#include <array>
#include <stdexcept>

namespace OrvelAppAppearance {
namespace {

struct Scheme {
    const char* name;
    platform::WindowAppearance appearance;
};

// Light comes twice to show that going back from dark works too. The third entry needs its own
// name because the name becomes part of the capture's file name: a scene "main" gives
// "main-light.png" and "main-light-restored.png".
constexpr std::array<Scheme, 3> kSchemes{{
    {"light", platform::WindowAppearance::light},
    {"dark", platform::WindowAppearance::dark},
    {"light-restored", platform::WindowAppearance::light},
}};

// Long enough for a shown window to be mapped and painted in the new palette.
constexpr double kSceneSettles = 0.5;
constexpr double kMenuSettles = 0.3;
constexpr double kSystemSettles = 0.2;
constexpr int kPixelRatio = 2;
// Where the status menu opens, in the first scene's window.
const QRect kMenuAnchor(20, 20, 24, 24);

[[noreturn]] void failWith(const QString& message)
{
    // The checks leave their step by this exception, so the code after a failed check can rely on
    // the condition it tested.
    throw std::runtime_error(message.toStdString());
}

bool isDark(const QWidget& window)
{
    // Judges the palette the window really has, not the one requested: a white window colour has
    // lightness 1.0 and counts as light, a black one 0.0 and counts as dark.
    return window.palette().color(QPalette::Window).lightnessF() < 0.5;
}

// The tray icon's window is a visible top-level widget docked in the tray host: hiding it would
// take the icon out of the tray.
bool isTrayIconWindow(const QWidget& widget)
{
    return widget.inherits("QSystemTrayIconSys");
}

void orderOutEveryWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && !isTrayIconWindow(*widget)) {
            widget->hide();
        }
    }
}

void orderFront(QWidget& window)
{
    window.show();
    window.raise();
    if (!window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        window.activateWindow();
    }
}

bool isOnScreen(const QWidget& window)
{
    // A widget has no window handle until its native window exists, so the handle is tested before
    // it is asked whether it is exposed.
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed();
}

bool holdsMenuRow(const QWidget& content)
{
    for (const QObject* child : content.children()) {
        if (qobject_cast<const OrvelMenuRow*>(child)) {
            return true;
        }
    }
    return false;
}

QString schemeName(std::size_t scheme)
{
    return QString::fromLatin1(kSchemes[scheme].name);
}

}  // namespace

// steps_ is built from the member host_, since the parameter has been moved from by then; host_
// must therefore be declared before steps_ in the class.
AppearanceAuditRun::AppearanceAuditRun(std::vector<Scene> scenes, Host host)
    : scenes_(std::move(scenes)), host_(std::move(host)),
      steps_(host_.scheduler, [this](const QString& message) { fail(message); })
{}

void AppearanceAuditRun::start()
{
    steps_.run([this] {
        // Saved before any scheme is applied, because pass() and fail() both restore this value.
        saved_ = host_.appearance.current();
        folder_ = prepareEvidenceFolder(host_.arguments, host_.processIdentifier);
        if (!host_.hasScreen()) {
            failWith(QStringLiteral("Window capture requires a screen"));
        }
        beginScheme();
    });
}

void AppearanceAuditRun::beginScheme()
{
    // Past the last scheme, the audit checks that following the system gives the original palette
    // again. With no scenes at all the schemes run straight through to this point.
    if (scheme_ == kSchemes.size()) {
        host_.appearance.apply(platform::WindowAppearance::system);
        steps_.after(kSystemSettles, [this] { checkRestored(); });
        return;
    }
    host_.appearance.apply(kSchemes[scheme_].appearance);
    scene_ = 0;
    showScene();
}

void AppearanceAuditRun::showScene()
{
    if (scene_ == scenes_.size()) {
        ++scheme_;
        beginScheme();
        return;
    }
    orderOutEveryWindow();
    // The number ties an answer to its request. If this scene gets number 1, its first answer
    // finds 1 and raises the counter to 2, so a second answer no longer matches and is dropped;
    // the next scene then gets 3. The weak pointer lets a scene keep its callbacks after the run
    // is gone.
    const std::size_t showing = ++showing_;
    const std::weak_ptr<AppearanceAuditRun> weak = weak_from_this();
    // Only the scene asked last may answer, and only once.
    const auto current = [weak, showing]() -> std::shared_ptr<AppearanceAuditRun> {
        auto run = weak.lock();
        return run && !run->steps_.ended() && run->showing_ == showing ? run : nullptr;
    };
    Scene::Shown shown = [current](QWidget* window) {
        if (auto run = current()) {
            ++run->showing_;
            run->steps_.run([&] { run->sceneShown(window); });
        }
    };
    Scene::Failed failed = [current](const QString& message) {
        if (auto run = current()) {
            run->fail(message);
        }
    };
    scenes_[scene_].show(std::move(shown), std::move(failed));
}

void AppearanceAuditRun::sceneShown(QWidget* window)
{
    if (window) {
        orderFront(*window);
    }
    // A null window is not rejected here: it fails in checkScene(), exactly like a window
    // destroyed while settling, which the QPointer turns into null.
    steps_.after(kSceneSettles, [this, window = QPointer<QWidget>(window)] { checkScene(window); });
}

void AppearanceAuditRun::checkScene(const QPointer<QWidget>& window)
{
    const Scene& scene = scenes_[scene_];
    if (!window || isDark(*window) != (kSchemes[scheme_].appearance == platform::WindowAppearance::dark)) {
        failWith(QStringLiteral("Appearance did not update: ") + scene.name);
    }
    capture(window, scene.name);
    // The status menu is captured once per scheme, over the first scene's window. When no menu is
    // bound the audit goes on without it; otherwise checkStatusMenu() takes over the call to
    // nextScene().
    if (scene_ == 0 &&
        OrvelStatusMenu::presentForAudit(QRect(window->mapToGlobal(kMenuAnchor.topLeft()), kMenuAnchor.size()))) {
        steps_.after(kMenuSettles, [this] { checkStatusMenu(); });
        return;
    }
    nextScene();
}

void AppearanceAuditRun::checkStatusMenu()
{
    OrvelMenu& menu = OrvelMenu::shared();
    QWidget* content = menu.contentView();
    QWidget* popover = menu.popover();
    if (!content || !popover || !holdsMenuRow(*content)) {
        failWith(QStringLiteral("Custom status menu did not open"));
    }
    capture(popover, QStringLiteral("status-menu"));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the content, so the result does not depend on which widget has the keyboard
    // focus. Delivery is synchronous, which is why the menu can be checked on the next line.
    QCoreApplication::sendEvent(content, &escape);
    if (menu.contentView()) {
        failWith(QStringLiteral("Escape did not close menu"));
    }
    nextScene();
}

void AppearanceAuditRun::nextScene()
{
    ++scene_;
    showScene();
}

void AppearanceAuditRun::checkRestored()
{
    if (host_.appearance.current() != platform::WindowAppearance::system ||
        QGuiApplication::palette() != host_.systemPalette) {
        failWith(QStringLiteral("System appearance was not restored"));
    }
    // Written before pass(), so that an exception while writing keeps the run from being reported
    // as a success.
    report(QStringLiteral("passed"), QString());
    pass();
}

void AppearanceAuditRun::capture(QWidget* window, const QString& sceneName)
{
    if (!isOnScreen(*window)) {
        failWith(QStringLiteral("Window is missing from the screen"));
    }
    QImage image(window->size() * kPixelRatio, QImage::Format_ARGB32_Premultiplied);
    // Without the ratio the window would be drawn at single size into the top left quarter. A 400
    // × 300 window gives an 800 × 600 image, and the summary records those pixel sizes.
    image.setDevicePixelRatio(kPixelRatio);
    // A new QImage holds uninitialised pixels, which would show wherever the window paints
    // nothing.
    image.fill(Qt::transparent);
    window->render(&image);

    const QString scheme = schemeName(scheme_);
    const QString path = evidenceFile(*folder_, sceneName + u'-' + scheme + QStringLiteral(".png"));
    platform::writePngFile(image, path);
    host_.printOutput(QStringLiteral("SCREENSHOT: ") + path);
    captures_.append(QJsonObject{
        {QStringLiteral("scene"), sceneName},
        {QStringLiteral("scheme"), scheme},
        {QStringLiteral("screenshot"), path},
        {QStringLiteral("width"), image.width()},
        {QStringLiteral("height"), image.height()},
    });
}

void AppearanceAuditRun::report(const QString& status, const QString& error) const
{
    QJsonArray cycle;
    for (const Scheme& scheme : kSchemes) {
        cycle.append(QString::fromLatin1(scheme.name));
    }
    // The object keeps its keys sorted, which is the order the file lists them in.
    const QJsonObject summary{
        {QStringLiteral("status"), status},
        {QStringLiteral("environment"), QStringLiteral("orvel-linux")},
        {QStringLiteral("systemAppearanceChanged"), false},
        {QStringLiteral("liveAppearanceCycle"), cycle},
        {QStringLiteral("captures"), captures_},
        {QStringLiteral("error"), error},
    };
    writeEvidenceFile(evidenceFile(*folder_, QStringLiteral("summary.json")),
                      QJsonDocument(summary).toJson(QJsonDocument::Indented));
}

void AppearanceAuditRun::pass()
{
    steps_.end();
    host_.appearance.apply(saved_);
    host_.succeed();
}

void AppearanceAuditRun::fail(const QString& message)
{
    steps_.end();
    host_.appearance.apply(saved_);
    // The folder is unset when the failure came before or while preparing it; then there is
    // nowhere to write a summary. Otherwise the summary lists the captures made so far.
    if (folder_) {
        try {
            report(QStringLiteral("failed"), message);
        } catch (const std::exception&) {
            // The failure line below is the outcome either way.
        }
    }
    host_.printError(QStringLiteral("Appearance audit failed: ") + message);
    host_.fail();
}

}  // namespace OrvelAppAppearance
