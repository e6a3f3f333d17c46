#pragma once

#include <QImage>
#include <QRegion>

namespace platform {

// Pixels of a window that the window system itself holds: given before the window is
// mapped, they are on screen the moment it is, without waiting for the toolkit to be told
// of the exposure and to paint. Main thread only.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    // frame: premultiplied ARGB32, the window's size in device pixels. changed: the parts of
    // it, in device pixels, that differ from what the surface holds; a frame of another size
    // replaces everything. A mapped window shows the changed parts at once.
    virtual void present(const QImage& frame, const QRegion& changed) = 0;
};

}  // namespace platform
