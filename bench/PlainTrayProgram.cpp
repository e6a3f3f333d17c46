// The peer of the idle measurement: a Qt tray program that does nothing but show its icon.
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QSystemTrayIcon tray(QIcon(QPixmap::fromImage(image)));
    tray.show();
    return QApplication::exec();
}
