// Writes count keys "<prefix>.<i>" = i into a JSON defaults file, one write at a time, once a
// line arrives on standard input, so that a test can start two writers together.
#include <platform/JsonDefaultsStore.h>

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: defaults_writer FILE PREFIX COUNT\n";
        return 2;
    }
    platform::JsonDefaultsStore store(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = std::stoi(argv[3]);
    std::string go;
    std::getline(std::cin, go);
    for (int i = 0; i < count; ++i) {
        store.setValue(prefix + u'.' + QString::number(i), i);
    }
    return 0;
}
