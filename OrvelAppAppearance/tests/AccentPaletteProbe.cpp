// A process of its own over the user's standard settings: selects the palette named by its
// argument, if any, and prints the selection.
#include <OrvelAppAppearance/OrvelAppAppearance.h>

#include <platform/StandardDefaults.h>

#include <iostream>

int main(int argc, char** argv)
{
    using OrvelAppAppearance::OrvelAccentPalette;
    OrvelAppAppearance::OrvelAppAppearance store(OrvelAccentPalette::ocean, OrvelAccentPalette::standardDefaultsKey(),
                                                 platform::standardDefaults(),
                                                 [](OrvelAccentPalette) { return QImage(); });
    if (argc > 1) {
        const auto palette = OrvelAccentPalette::fromRawValue(QString::fromLocal8Bit(argv[1]));
        if (!palette) {
            return 2;
        }
        store.select(*palette);
    }
    std::cout << store.selection().rawValue().toStdString() << std::endl;
    return 0;
}
