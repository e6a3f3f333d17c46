// The entry point: the updater's two command-line modes take over before any application
// object exists; otherwise Pellix starts as a tray application around its controller.

#include <Zintor/AppController.h>
#include <Zintor/Localization.h>
#include <Zintor/X11DesktopServices.h>

#include <OrvelAppUpdater/OrvelUpdateArchiveVerification.h>
#include <OrvelAppUpdater/OrvelUpdateConfiguration.h>
#include <OrvelAppUpdater/OrvelUpdateHelper.h>
#include <platform/AccessibilityTrust.h>
#include <platform/LoginItem.h>
#include <platform/OrderlyQuit.h>
#include <platform/ProcessArguments.h>
#include <platform/XdgPaths.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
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

// The value of a toolkit switch ("-name value" or "--name value"), the last one winning as
// in Qt; null when it is not given.
std::optional<QByteArray> toolkitSwitch(int argc, char** argv, const char* name)
{
    std::optional<QByteArray> value;
    for (int index = 1; index + 1 < argc; ++index) {
        QByteArray argument(argv[index]);
        if (argument.startsWith("--")) {
            argument.remove(0, 1);
        }
        if (argument == name) {
            value = argv[++index];
        }
    }
    return value;
}

// Qt draws its windows' cursors through libXcursor, which opens the cursor themes' files
// with a blocking open on the main thread, from the user's own icon folders first: a FIFO there
// would hang each window as it is shown, the switcher's panel too. Pellix's windows take their
// cursors from the system's folders only.
void takeCursorsFromSystemFolders()
{
    const QString home = QDir::homePath() + u'/';
    QStringList folders;
    for (const QString& data : platform::xdgDataDirectories().mid(1)) {  // past the user's own
        if (!(data + u'/').startsWith(home)) {
            folders << data + QStringLiteral("/icons");
        }
    }
    folders << QStringLiteral("/usr/share/pixmaps");
    qputenv("XCURSOR_PATH", QFile::encodeName(folders.join(u':')));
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
    const OrvelAppUpdater::OrvelUpdateConfiguration configuration = OrvelAppUpdater::OrvelUpdateConfiguration::pellix();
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
        toolkitSwitch(argc, argv, "-platform").value_or(qgetenv("QT_QPA_PLATFORM")).split(':').front();
    if (platformName != "xcb") {
        std::fprintf(stderr, "Pellix needs Qt's xcb platform plugin, not \"%s\".\n", platformName.constData());
        return 1;
    }
    // Pellix's own connections go where Qt's goes.
    if (const std::optional<QByteArray> display = toolkitSwitch(argc, argv, "-display")) {
        qputenv("DISPLAY", *display);
    }
    // Qt aborts without its display; say what is missing instead.
    if (!platform::x11DisplayAvailable()) {
        std::fprintf(stderr, "Pellix needs an X11 display: none answers at DISPLAY=\"%s\".\n",
                     qgetenv("DISPLAY").constData());
        return 1;
    }

    takeCursorsFromSystemFolders();
    toolkitMessages = qInstallMessageHandler(refuseToolkitFailure);
    QApplication application(argc, argv);
    qInstallMessageHandler(toolkitMessages);
    // Qt's own icon loader reads theme indexes with a blocking open, on the main thread; an
    // outside file there (a FIFO) would hang Pellix. Its icons come from elsewhere, and the
    // toolkit's standard icons fall back to the ones built into it.
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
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
