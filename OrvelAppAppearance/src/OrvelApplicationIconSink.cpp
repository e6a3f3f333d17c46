/*
 * Provides the process-wide sink that makes an image the application's window icon and remembers
 * it for current().
 */
#include <OrvelAppAppearance/OrvelApplicationIconSink.h>

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

namespace OrvelAppAppearance {
namespace {

class WindowIconSink final : public OrvelApplicationIconSink {
public:
    void set(const QImage& image) override
    {
        // Pixmaps need a GUI application; a command-line mode may run without one.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
            // Leaves before storing, so without a GUI application current() stays a null image.
            return;
        }
        current_ = image;
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
    }

    QImage current() const override { return current_; }

private:
    QImage current_;
};

}  // namespace

OrvelApplicationIconSink& OrvelApplicationIconSink::application()
{
    // Built on the first call; every caller shares it.
    static WindowIconSink sink;
    return sink;
}

}  // namespace OrvelAppAppearance
