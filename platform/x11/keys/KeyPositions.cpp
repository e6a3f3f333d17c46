/*
 * Maps virtual key codes to XKB position names through one constant table, which callers can also
 * walk as a whole. The table and the names in it last as long as the program, so the returned
 * views may be kept.
 */
#include "KeyPositions.h"

#include <algorithm>
#include <iterator>

namespace platform {
namespace {

// The codes have a gap at 52, so from ESC on an entry's index is no longer its code; search the
// table, do not index it.
constexpr KeyPosition positions[] = {
    {"AC01", 0},  {"AC02", 1},  {"AC03", 2},  {"AC04", 3},  {"AC06", 4},  {"AC05", 5},  {"AB01", 6},  {"AB02", 7},
    {"AB03", 8},  {"AB04", 9},  {"LSGT", 10}, {"AB05", 11}, {"AD01", 12}, {"AD02", 13}, {"AD03", 14}, {"AD04", 15},
    {"AD06", 16}, {"AD05", 17}, {"AE01", 18}, {"AE02", 19}, {"AE03", 20}, {"AE04", 21}, {"AE06", 22}, {"AE05", 23},
    {"AE12", 24}, {"AE09", 25}, {"AE07", 26}, {"AE11", 27}, {"AE08", 28}, {"AE10", 29}, {"AD12", 30}, {"AD09", 31},
    {"AD07", 32}, {"AD11", 33}, {"AD08", 34}, {"AD10", 35}, {"RTRN", 36}, {"AC09", 37}, {"AC07", 38}, {"AC11", 39},
    {"AC08", 40}, {"AC10", 41}, {"BKSL", 42}, {"AB08", 43}, {"AB10", 44}, {"AB06", 45}, {"AB07", 46}, {"AB09", 47},
    {"TAB", 48},  {"SPCE", 49}, {"TLDE", 50}, {"BKSP", 51}, {"ESC", 53},  {"RWIN", 54}, {"LWIN", 55}, {"LFSH", 56},
    {"CAPS", 57}, {"LALT", 58}, {"LCTL", 59}, {"RTSH", 60}, {"RALT", 61}, {"RCTL", 62},
};

}  // namespace

std::span<const KeyPosition> keyPositions()
{
    return positions;
}

std::optional<std::string_view> xkbNameOfVirtualKeyCode(std::uint16_t virtualKeyCode)
{
    const auto found = std::find_if(std::begin(positions), std::end(positions),
                                    [&](const KeyPosition& p) { return p.virtualKeyCode == virtualKeyCode; });
    // A code without an entry, such as 52 or anything above 62, gives none.
    if (found == std::end(positions))
        return std::nullopt;
    return found->xkbName;
}

}  // namespace platform
