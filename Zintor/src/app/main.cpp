// The entry point: the updater's two command-line modes take over before any application
// object exists; otherwise Pellix starts as a tray application around its controller.

#include <Zintor/AppController.h>
#include <Zintor/Localization.h>
#include <Zintor/PellixUpdateConfiguration.h>
#include <Zintor/X11DesktopServices.h>

#include "ToolkitGuards.h"

#include <OrvelAppUpdater/OrvelUpdateArchiveVerification.h>
#include <OrvelAppUpdater/OrvelUpdateHelper.h>
#include <platform/AccessibilityTrust.h>
#include <platform/LoginItem.h>
#include <platform/OrderlyQuit.h>
#include <platform/ProcessArguments.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

namespace {

// Takes the login item's mark out of argv too, so that not even the toolkit sees it.
void dropLoginMark(int& argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], platform::launchedAsLoginItemArgument) == 0) {
        for (int index = 1; index < argc; ++index) {
            argv[index] = argv[index + 1];
        }
        --argc;
    }
}

QtMessageHandler toolkitMessages = nullptr;

// Qt ends the process with an abort when its platform plugin or display cannot be had; the
// rest of what it says goes on as before.
void refuseToolkitFailure(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fputs("Pellix needs an X11 display: Qt could not start its xcb platform plugin.\n", stderr);
        std::_Exit(1);
    }
    if (toolkitMessages) {
        toolkitMessages(type, context, message);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QStringList arguments = platform::processArguments();
    const bool launchedAsLoginItem = platform::takeLoginLaunchMark(arguments);
    if (launchedAsLoginItem) {
        dropLoginMark(argc, argv);
    }

    if (OrvelAppUpdater::OrvelUpdateHelper::runIfRequested(arguments)) {
        return 0;
    }
    const OrvelAppUpdater::OrvelUpdateConfiguration configuration = Zintor::pellixUpdateConfiguration();
    if (const std::optional<int> status =
            OrvelAppUpdater::OrvelUpdateArchiveVerification::runIfRequested(configuration, arguments)) {
        return *status;
    }

    // Everything of Pellix but its windows talks to the X server itself, so another platform
    // plugin would leave those pieces without a connection of Qt's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    const QByteArray platformName =
        Zintor::toolkitSwitch(argc, argv, "-platform").value_or(qgetenv("QT_QPA_PLATFORM")).split(':').front();
    if (platformName != "xcb") {
        std::fprintf(stderr, "Pellix needs Qt's xcb platform plugin, not \"%s\".\n", platformName.constData());
        return 1;
    }
    // Pellix's own connections go where Qt's goes.
    if (const std::optional<QByteArray> display = Zintor::toolkitSwitch(argc, argv, "-display")) {
        qputenv("DISPLAY", *display);
    }
    // Qt aborts without its display; say what is missing instead.
    if (!platform::x11DisplayAvailable()) {
        std::fprintf(stderr, "Pellix needs an X11 display: none answers at DISPLAY=\"%s\".\n",
                     qgetenv("DISPLAY").constData());
        return 1;
    }

    Zintor::keepToolkitFromOutsideFiles();
    toolkitMessages = qInstallMessageHandler(refuseToolkitFailure);
    QApplication application(argc, argv);
    qInstallMessageHandler(toolkitMessages);
    Zintor::keepIconLoaderFromOutsideFiles();
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setOrganizationDomain(QStringLiteral("corvane.com"));
    QApplication::setApplicationName(QStringLiteral("Pellix"));
    QApplication::setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(QStringLiteral("com.corvane.zintor"));
    Zintor::loadBundleTranslations();
    platform::quitOnTerminationSignals();

    std::optional<Zintor::X11DesktopServices> desktop;
    try {
        desktop.emplace();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Pellix cannot use this display: %s.\n", error.what());
        return 1;
    }
    int status = 0;
    {
        Zintor::AppController controller(desktop->services(), {arguments, launchedAsLoginItem});
        QObject::connect(&application, &QCoreApplication::aboutToQuit, &controller,
                         [&controller] { controller.applicationWillTerminate(); });
        QObject::connect(&application, &QGuiApplication::applicationStateChanged, &controller,
                         [&controller](Qt::ApplicationState state) {
                             if (state == Qt::ApplicationActive) {
                                 controller.applicationDidBecomeActive();
                             }
                         });
        // From the event loop, so that a quit during the launch is heard.
        QTimer::singleShot(0, &controller, [&controller] { controller.applicationDidFinishLaunching(); });
        status = QApplication::exec();
    }
    return status;
}
