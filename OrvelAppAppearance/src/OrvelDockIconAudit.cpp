/*
 * Under --verify-dock-icon, checks the live application icon for three palettes and then ends the
 * process. For each palette the run selects it, waits, measures the icon's opaque bounds, saves
 * the icon as a PNG, shows it in a window, waits again and saves a grab of that window. The
 * delayed steps go through one step runner, which is given fail() as its handler. Both pass() and
 * fail() put the starting palette back, since selecting a palette writes it to the user's
 * settings.
 */
#include <OrvelAppAppearance/OrvelDockIconAudit.h>

#include "AuditSteps.h"
#include "DockIconBitmap.h"
#include "DockIconWindow.h"

#include <OrvelAppAppearance/OrvelAppAppearance.h>
#include <OrvelAppAppearance/OrvelApplicationIconSink.h>

#include <platform/PngFile.h>
#include <platform/ProcessArguments.h>
#include <platform/Scheduler.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace OrvelAppAppearance {
namespace {

constexpr std::array<OrvelAccentPalette, 3> kPalettes{OrvelAccentPalette::terracotta, OrvelAccentPalette::ocean,
                                                      OrvelAccentPalette::violet};
// Long enough for the icon change to reach the windows and the taskbar, and the window to be
// mapped and painted.
constexpr double kPause = 0.2;
// Left, top, right and bottom, the last two exclusive: 924 - 100 = 824 pixels each way.
constexpr std::array<int, 4> kArtworkBounds{100, 100, 924, 924};

// A step that cannot go on; the text is what the failure line says.
class AuditFailure : public std::runtime_error {
public:
    explicit AuditFailure(const QString& description) : std::runtime_error(description.toStdString()) {}
};

void writeLine(std::FILE* stream, const QByteArray& line)
{
    // Flushed line by line, so that a reader on a pipe sees progress at once and nothing is left
    // in the buffer if the process ends abruptly.
    std::fputs((line + '\n').constData(), stream);
    std::fflush(stream);
}

void makeFolder(const QString& path)
{
    std::error_code error;
    // Creates missing parents too, and an existing folder is no error. The error_code overload
    // does not throw for a file system failure, which lets the message name the path.
    std::filesystem::create_directories(QFile::encodeName(path).toStdString(), error);
    if (error) {
        throw AuditFailure(QStringLiteral("Cannot create the folder %1: %2")
                               .arg(path, QString::fromLocal8Bit(error.message().c_str())));
    }
}

QString listed(const std::array<int, 4>& numbers)
{
    return QStringLiteral("[%1, %2, %3, %4]").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
}

// One run of the audit, from the first palette to the end of the process. Lives as long as the
// application object.
class DockIconAuditRun final : public QObject {
public:
    DockIconAuditRun(OrvelAppAppearance& appearance, const QString& output, platform::Scheduler& scheduler)
        : QObject(QCoreApplication::instance()), appearance_(appearance), output_(QDir(output).absolutePath()),
          startingPalette_(appearance.selection())
          // Quitting midway (a termination signal, a session ending) would otherwise leave the
          // user on whichever palette the audit had reached.
          ,
          steps_(scheduler, [this](const QString& message) { fail(message); })
    {
        // A window must go while the application object still stands.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { window_.reset(); });
    }

    void start()
    {
        steps_.run([this] {
            makeFolder(output_);
            selectPalette();
        });
    }

private:
    OrvelAccentPalette palette() const { return kPalettes[index_]; }
    QString outputFile(const char* prefix) const
    {
        return QDir(output_).filePath(QLatin1String(prefix) + palette().rawValue() + QStringLiteral(".png"));
    }

    void selectPalette()
    {
        // The store ignores a palette that is already selected. If the run starts on the first
        // palette, no icon is set here, and the check relies on one applied earlier.
        appearance_.select(palette());
        steps_.after(kPause, [this] { checkIcon(); });
    }

    void checkIcon()
    {
        const QImage icon = OrvelApplicationIconSink::application().current();
        const QImage bitmap = dockIconBitmap(icon);
        const std::array<int, 4> extremes = opaqueExtremes(bitmap);
        // The extremes are the last opaque pixels themselves, so 1 is added to make right and
        // bottom exclusive: 923 becomes 924. The failure text lists the extremes without that
        // addition, where a correct icon would read [100, 100, 923, 923].
        const std::array<int, 4> bounds{extremes[0], extremes[1], extremes[2] + 1, extremes[3] + 1};
        if (bounds != kArtworkBounds) {
            throw AuditFailure(QStringLiteral("Unexpected bounds: ") + listed(extremes));
        }
        platform::writePngFile(bitmap, outputFile("runtime-"));

        window_ = makeDockIconWindow(icon, palette().rawValue());
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Subtracting the window's own centre puts its middle, not its corner, at the middle
            // of the screen. Without a primary screen the window stays where it is.
            window_->move(screen->availableGeometry().center() - window_->rect().center());
        }
        window_->show();
        window_->raise();
        window_->activateWindow();
        steps_.after(kPause, [this] { captureWindow(); });
    }

    void captureWindow()
    {
        const QString path = outputFile("dock-");
        // grab() renders the widget itself, so windows lying over it do not show in the picture.
        platform::writePngFile(window_->grab().toImage(), path);
        writeLine(stdout, "SCREENSHOT: " + QFile::encodeName(path));
        window_->hide();
        window_.reset();

        // After the last palette the index equals the array's size, so palette() and outputFile()
        // must not be called from here on.
        if (++index_ < kPalettes.size()) {
            selectPalette();
        } else {
            pass();
        }
    }

    void pass()
    {
        steps_.end();
        writeLine(
            stdout,
            QStringLiteral("VERIFY PASS: live Dock icon bounds 100,100–924,924 for three accent palettes").toUtf8());
        // Selecting also writes the setting, so the starting palette is stored again before the
        // application quits.
        appearance_.select(startingPalette_);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    [[noreturn]] void fail(const QString& description)
    {
        steps_.end();
        // The palette is written through at once, so nothing is lost by not unwinding.
        appearance_.select(startingPalette_);
        writeLine(stderr, "Dock icon verification failed: " + description.toUtf8());
        // _Exit runs no destructors and need not flush streams, so output still buffered has to be
        // written out first.
        std::fflush(stdout);
        std::_Exit(1);
    }

    OrvelAppAppearance& appearance_;
    QString output_;
    // Taken at construction, before the first step changes the selection; read any later, it would
    // hold one of the audit's own palettes.
    OrvelAccentPalette startingPalette_;
    std::size_t index_ = 0;
    std::unique_ptr<QWidget> window_;
    AuditSteps steps_;
};

}  // namespace

bool OrvelDockIconAudit::runIfRequested(OrvelAppAppearance& appearance, const QString& output,
                                        platform::Scheduler& scheduler)
{
    if (!platform::hasSwitch(platform::processArguments(), QStringLiteral("--verify-dock-icon"))) {
        return false;
    }
    auto* run = new DockIconAuditRun(appearance, output, scheduler);
    // The application object owns the run. The QPointer turns null if the run is destroyed before
    // the posted task gets its turn, and the task then does nothing.
    scheduler.post([run = QPointer<DockIconAuditRun>(run)] {
        if (run) {
            run->start();
        }
    });
    return true;
}

}  // namespace OrvelAppAppearance
