// Prints, one per line, what a user of this process's languages reads: a text of the
// application, the updater's status line and Qt's own OK button. Its argument is a built
// bundle, whose Info.json and catalogues it uses.
#include <Zintor/Localization.h>
#include <Zintor/PellixUpdateConfiguration.h>

#include <OrvelAppUpdater/OrvelUpdater.h>

#include <platform/BundleInfo.h>
#include <platform/simulated/ManualScheduler.h>
#include <platform/MemoryDefaultsStore.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        return 2;
    }
    const QString bundle = QString::fromLocal8Bit(argv[1]);
    const std::optional<platform::BundleInfo> info = platform::BundleInfo::load(bundle);
    if (!info) {
        return 2;
    }
    platform::BundleInfo::setMain(*info);
    Zintor::loadTranslations(bundle + QStringLiteral("/share/translations"));

    platform::ManualScheduler scheduler;
    const OrvelAppUpdater::OrvelUpdater updater(Zintor::pellixUpdateConfiguration(),
                                                std::make_shared<platform::MemoryDefaultsStore>(), scheduler);
    for (const QString& line : {Zintor::localized(QT_TRANSLATE_NOOP("Localizable", "仅保存在本机")),
                                updater.statusText(), QCoreApplication::translate("QPlatformTheme", "OK")}) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}
