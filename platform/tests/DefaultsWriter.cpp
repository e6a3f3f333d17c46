// Changes the key KEY COUNT times to values of one length ("v0000", "v0001", ...) and sets
// "KEY.<i>" = i beside it, once a line arrives on standard input, so that a test can start two
// writers together. Before each change it reads KEY back: a value other than the one it wrote
// last means another process undid the change, and it ends with status 3.
#include <platform/JsonDefaultsStore.h>

#include <iostream>
#include <string>

namespace {

QString version(int i)
{
    return QStringLiteral("v%1").arg(i, 4, 10, QLatin1Char('0'));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: defaults_writer FILE KEY COUNT\n";
        return 2;
    }
    platform::JsonDefaultsStore store(QString::fromLocal8Bit(argv[1]));
    const QString key = QString::fromLocal8Bit(argv[2]);
    const int count = std::stoi(argv[3]);
    std::string go;
    std::getline(std::cin, go);
    for (int i = 0; i < count; ++i) {
        if (i > 0 && store.object(key).toString() != version(i - 1)) {
            std::cerr << key.toStdString() << " reverted to " << store.object(key).toString().toStdString() << " after "
                      << version(i - 1).toStdString() << '\n';
            return 3;
        }
        store.setValue(key, version(i));
        store.setValue(key + u'.' + QString::number(i), i);
    }
    return 0;
}
