#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// A _NET_WM_ICON property is a list of icons, each a width, a height and width x height
// ARGB pixels, all 32-bit CARDINALs. It comes from any client, so nothing in it is trusted.
inline constexpr int kMaxWindowIconSide = 1024;
// What a reader should fetch at most (as the property request's long_length): a few
// large icons with room to spare.
inline constexpr std::uint32_t kMaxWindowIconCardinals = 4 * 1024 * 1024;
inline constexpr int kPreferredWindowIconSide = 256;

// The largest icon of the property no larger than preferredSide a side; when every icon
// is larger, the smallest, scaled down to preferredSide. Null when the data holds no
// well-formed icon. The walk stops at the first entry whose sizes are 0, above
// kMaxWindowIconSide or larger than the data left.
QImage windowIconImage(std::span<const std::uint32_t> cardinals, int preferredSide = kPreferredWindowIconSide);

}  // namespace platform
