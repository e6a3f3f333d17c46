/*
 * Shows frames by keeping them in a pixmap that serves as the window's background.
 * makeBackgroundSurface() first checks that the window's pixels have the frame's layout, so that
 * present() can upload bytes without converting them. Each upload goes through a shared memory
 * segment where the server accepts one, and through put() otherwise. Segment and pixmap are reused
 * from frame to frame, so finishUpload() has to collect the server's answer before the segment is
 * overwritten or dropped.
 */
#include "X11WindowSurface.h"

#include "XcbConnection.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::x11 {
namespace {

// The result points into the setup data, which belongs to the connection and must not be freed.
const xcb_visualtype_t* visualOf(const xcb_setup_t* setup, xcb_visualid_t id)
{
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem > 0; xcb_screen_next(&screens)) {
        for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem > 0; xcb_depth_next(&depths)) {
            for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                 xcb_visualtype_next(&visuals)) {
                if (visuals.data->visual_id == id)
                    return visuals.data;
            }
        }
    }
    return nullptr;
}

// Whether the server lays out an image of this depth as a frame lies in memory: four bytes per
// pixel, low byte first, no padding. At 32 bits per pixel each row already ends on a 32-bit
// boundary, so 5 pixels take exactly 20 bytes.
bool storesPixelsAsFrames(const xcb_setup_t* setup, std::uint8_t depth)
{
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == depth)
            return formats.data->bits_per_pixel == 32 && formats.data->scanline_pad == 32;
    }
    return false;
}

// Memory the server reads frames from: one copy on this side and none through the socket.
class SharedSegment {
public:
    // Null when the server cannot share memory with us (another machine, no extension).
    static std::unique_ptr<SharedSegment> attach(xcb_connection_t* connection, std::size_t bytes)
    {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
        if (!shm || !shm->present)
            return nullptr;
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        void* address = shmat(id, nullptr, 0);
        const xcb_shm_seg_t segment = xcb_generate_id(connection);
        // A failed shmat() returns -1, not null, and then nothing is sent. Otherwise the check
        // waits until the server has attached, read-only, or refused. The removal mark must come
        // after that, since attaching to a segment already marked is not portable.
        xcb_generic_error_t* error =
            address == reinterpret_cast<void*>(-1)
                ? nullptr
                : xcb_request_check(connection,
                                    xcb_shm_attach_checked(connection, segment, static_cast<std::uint32_t>(id), 1));
        // Marked for removal at once: it goes when both sides have let go, however we end.
        shmctl(id, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            return nullptr;
        if (error) {
            std::free(error);
            shmdt(address);
            return nullptr;
        }
        return std::unique_ptr<SharedSegment>(
            new SharedSegment(connection, segment, static_cast<std::uint8_t*>(address), bytes));
    }

    ~SharedSegment()
    {
        xcb_shm_detach(connection_, segment_);
        xcb_flush(connection_);
        shmdt(data_);
    }

    xcb_shm_seg_t id() const { return segment_; }
    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    SharedSegment(xcb_connection_t* connection, xcb_shm_seg_t segment, std::uint8_t* data, std::size_t size)
        : connection_(connection), segment_(segment), data_(data), size_(size)
    {}

    xcb_connection_t* connection_;
    xcb_shm_seg_t segment_;
    std::uint8_t* data_;
    std::size_t size_;
};

class BackgroundSurface final : public WindowSurface {
public:
    BackgroundSurface(xcb_connection_t* connection, xcb_window_t window, std::uint8_t depth)
        : connection_(connection), window_(window), depth_(depth), gc_(xcb_generate_id(connection))
    {
        // Made for the window but used on the pixmap, which works because both have the same depth
        // and root.
        xcb_create_gc(connection_, gc_, window_, 0, nullptr);
    }

    ~BackgroundSurface() override
    {
        // No upload may be pending when the segment goes. The background is taken off the window
        // before the pixmap is freed, so later exposures no longer paint the last frame.
        finishUpload();
        shared_.reset();
        if (pixmap_ != XCB_NONE) {
            const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
            xcb_change_window_attributes(connection_, window_, XCB_CW_BACK_PIXMAP, &none);
            xcb_free_pixmap(connection_, pixmap_);
        }
        xcb_free_gc(connection_, gc_);
        xcb_flush(connection_);
    }

    void present(const QImage& frame, const QRegion& changed) override
    {
        if (frame.format() != QImage::Format_ARGB32_Premultiplied || frame.isNull())
            return;
        QRegion upload = changed;
        // A new pixmap has undefined contents, so the first frame and each frame of another size
        // go up whole: from 300x80 to 360x80 with a 10x10 change, all 360x80 pixels are uploaded.
        if (pixmap_ == XCB_NONE || frame.size() != size_) {
            if (pixmap_ != XCB_NONE)
                xcb_free_pixmap(connection_, pixmap_);
            pixmap_ = xcb_generate_id(connection_);
            size_ = frame.size();
            xcb_create_pixmap(connection_, depth_, pixmap_, window_, static_cast<std::uint16_t>(size_.width()),
                              static_cast<std::uint16_t>(size_.height()));
            upload = QRegion(frame.rect());
        }
        // The copying below does not check the rectangles, so they must lie inside the frame.
        upload = upload.intersected(frame.rect());
        if (!shareFrame(frame, upload)) {
            for (const QRect& rect : upload)
                put(frame, rect);
        }
        // Set again after every change: a server may take a copy of a background pixmap.
        xcb_change_window_attributes(connection_, window_, XCB_CW_BACK_PIXMAP, &pixmap_);
        // A mapped window shows the new parts at once, painted by the server from the
        // background: the only drawing of them. Before the map this does nothing; the map
        // paints the whole background.
        for (const QRect& rect : upload)
            xcb_clear_area(connection_, 0, window_, static_cast<std::int16_t>(rect.left()),
                           static_cast<std::int16_t>(rect.top()), static_cast<std::uint16_t>(rect.width()),
                           static_cast<std::uint16_t>(rect.height()));
        xcb_flush(connection_);
    }

private:
    // Copies the changed rows into the shared segment and has the server take them from there.
    bool shareFrame(const QImage& frame, const QRegion& upload)
    {
        const auto bytes = static_cast<std::size_t>(frame.sizeInBytes());
        if (!shared_ || shared_->size() < bytes) {
            finishUpload();
            shared_.reset();
            // A refusal lasts as long as the surface; otherwise every frame would repeat the
            // failing attach before falling back to put().
            if (sharingRefused_)
                return false;
            // Room for a panel as wide as the screen, so a session with more applications
            // does not need a new segment.
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
            // Bytes per pixel times screen width times frame height: a 400x100 frame with 1600
            // bytes per line on a screen 1920 pixels wide gives 4 * 1920 * 100 = 768000 bytes,
            // against 160000 for the frame itself. The larger of the two is taken, so a frame
            // wider than the screen fits as well.
            const std::size_t widest =
                static_cast<std::size_t>(frame.bytesPerLine()) / static_cast<std::size_t>(std::max(1, frame.width())) *
                static_cast<std::size_t>(screen->width_in_pixels) * static_cast<std::size_t>(frame.height());
            shared_ = SharedSegment::attach(connection_, std::max(bytes, widest));
            sharingRefused_ = !shared_;
            if (!shared_)
                return false;
        }
        // The server may still be reading the last frame from the segment.
        finishUpload();
        const auto stride = static_cast<std::size_t>(frame.bytesPerLine());
        for (const QRect& rect : upload) {
            // The segment mirrors the frame, so the offset is the same in both. Whole rows are
            // copied, though the server takes only the rectangle's columns: top 10, height 5 and a
            // stride of 1600 copy bytes 16000 to 23999.
            const std::size_t first = static_cast<std::size_t>(rect.top()) * stride;
            std::memcpy(shared_->data() + first, frame.constBits() + first,
                        static_cast<std::size_t>(rect.height()) * stride);
            // The frame's full size tells the server how long a row in the segment is; the
            // rectangle's corner is both the source and the target position.
            xcb_shm_put_image(connection_, pixmap_, gc_, static_cast<std::uint16_t>(frame.width()),
                              static_cast<std::uint16_t>(frame.height()), static_cast<std::uint16_t>(rect.left()),
                              static_cast<std::uint16_t>(rect.top()), static_cast<std::uint16_t>(rect.width()),
                              static_cast<std::uint16_t>(rect.height()), static_cast<std::int16_t>(rect.left()),
                              static_cast<std::int16_t>(rect.top()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                              shared_->id(), 0);
        }
        // Its answer, collected before the segment is written again, says the server is done.
        uploaded_ = xcb_get_input_focus(connection_);
        uploadPending_ = true;
        return true;
    }

    void finishUpload()
    {
        // A reply can be collected only once, so the flag is cleared with it and further calls
        // return at once.
        if (uploadPending_) {
            std::free(xcb_get_input_focus_reply(connection_, uploaded_, nullptr));
            uploadPending_ = false;
        }
    }

    // In bands of rows that each fit into one request.
    void put(const QImage& frame, const QRect& rect)
    {
        const std::uint32_t rowBytes = static_cast<std::uint32_t>(rect.width()) * 4;
        // The maximum is counted in units of four bytes, and 64 bytes are kept back for the
        // request's header. With 65535 units that leaves 262076 bytes: a rectangle 1000 pixels
        // wide goes out 65 rows at a time, and 200 rows take four requests, the last with 5.
        const std::uint32_t maximumBytes = xcb_get_maximum_request_length(connection_) * 4 - 64;
        const int band = std::max<int>(1, static_cast<int>(maximumBytes / rowBytes));
        std::vector<std::uint8_t> rows;
        for (int top = rect.top(); top <= rect.bottom(); top += band) {
            // QRect's bottom() is the last row itself, hence the + 1.
            const int height = std::min(band, rect.bottom() + 1 - top);
            rows.resize(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height));
            for (int row = 0; row < height; ++row) {
                const uchar* source = frame.constScanLine(top + row) + static_cast<std::ptrdiff_t>(rect.left()) * 4;
                std::copy(source, source + rowBytes, rows.begin() + static_cast<std::ptrdiff_t>(row) * rowBytes);
            }
            xcb_put_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_,
                          static_cast<std::uint16_t>(rect.width()), static_cast<std::uint16_t>(height),
                          static_cast<std::int16_t>(rect.left()), static_cast<std::int16_t>(top), 0, depth_,
                          static_cast<std::uint32_t>(rows.size()), rows.data());
        }
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
    std::uint8_t depth_;
    xcb_gcontext_t gc_;
    xcb_pixmap_t pixmap_ = XCB_NONE;
    QSize size_;
    std::unique_ptr<SharedSegment> shared_;
    bool sharingRefused_ = false;
    // Meaningful only while uploadPending_ is set.
    xcb_get_input_focus_cookie_t uploaded_{};
    bool uploadPending_ = false;
};

}  // namespace

std::unique_ptr<WindowSurface> makeBackgroundSurface(xcb_connection_t* connection, xcb_window_t window)
{
    const auto attributes =
        owned(xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    const auto geometry = owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    if (!attributes || !geometry)
        return nullptr;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_visualtype_t* visual = visualOf(setup, attributes->visual);
    // These masks put blue in the lowest byte and red in the third, as in the frame's 32-bit
    // pixels. The depth itself is not fixed: 24 and 32 both pass if the server stores them in 32
    // bits.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff || !storesPixelsAsFrames(setup, geometry->depth))
        return nullptr;
    return std::make_unique<BackgroundSurface>(connection, window, geometry->depth);
}

}  // namespace platform::x11
