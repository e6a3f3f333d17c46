#pragma once

#include <QImage>

namespace OrvelAppAppearance {

// Where the application icon goes: the process's windows show it, and a taskbar reads it from
// them. Everything that changes the application icon goes through one sink, so whoever checks
// the icon later (the icon audit, a test) sees what was set.
class OrvelApplicationIconSink {
public:
    virtual ~OrvelApplicationIconSink() = default;

    virtual void set(const QImage& image) = 0;
    // The image last set; null before the first.
    virtual QImage current() const = 0;

    // The process's sink: makes the image the icon of every window of the application. It
    // does nothing while no GUI application object exists.
    static OrvelApplicationIconSink& application();
};

}  // namespace OrvelAppAppearance
