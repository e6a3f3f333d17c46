#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace platform {
class BundleInfo;
}

namespace Zintor {

// "Pellix <version> · …" with the bundle's short version; a bundle without one as a text
// leaves the version out and keeps the spaces around it.
QString settingsVersionLine(const platform::BundleInfo& bundle);

// The bottom of the settings screen, outside its scrolling part: the version line and the
// quit button, which calls terminate.
class SettingsFooter final : public QWidget {
    Q_OBJECT

public:
    SettingsFooter(std::function<void()> terminate, QWidget* parent = nullptr);
};

}  // namespace Zintor
