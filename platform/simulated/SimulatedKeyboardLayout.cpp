/*
 * Answers which text a key code produces from a fixed table instead of asking the system. The
 * German layout starts as a copy of the US one and changes only the keys that differ, so an edit
 * to the US table carries over to the rest.
 */
#include "platform/simulated/SimulatedKeyboardLayout.h"

namespace platform {

SimulatedKeyboardLayout::SimulatedKeyboardLayout(std::map<std::uint16_t, std::string> keys) : keys_(std::move(keys)) {}

SimulatedKeyboardLayout SimulatedKeyboardLayout::us()
{
    return SimulatedKeyboardLayout({
        {0, "a"},  {1, "s"},  {2, "d"},   {3, "f"},  {4, "h"},  {5, "g"},     {6, "z"},  {7, "x"},  {8, "c"},
        {9, "v"},  {11, "b"}, {12, "q"},  {13, "w"}, {14, "e"}, {15, "r"},    {16, "y"}, {17, "t"}, {18, "1"},
        {19, "2"}, {20, "3"}, {21, "4"},  {22, "6"}, {23, "5"}, {24, "="},    {25, "9"}, {26, "7"}, {27, "-"},
        {28, "8"}, {29, "0"}, {30, "]"},  {31, "o"}, {32, "u"}, {33, "["},    {34, "i"}, {35, "p"}, {36, "\r"},
        {37, "l"}, {38, "j"}, {39, "'"},  {40, "k"}, {41, ";"}, {42, "\\"},   {43, ","}, {44, "/"}, {45, "n"},
        {46, "m"}, {47, "."}, {48, "\t"}, {49, " "}, {50, "`"}, {53, "\x1b"},
    });
}

SimulatedKeyboardLayout SimulatedKeyboardLayout::german()
{
    SimulatedKeyboardLayout layout = us();
    std::map<std::uint16_t, std::string>& keys = layout.keys_;
    const std::pair<std::uint16_t, const char*> german[] = {
        {6, "y"},       {16, "z"}, {27, "\u00df"}, {33, "\u00fc"}, {41, "\u00f6"},
        {39, "\u00e4"}, {30, "+"}, {42, "#"},      {44, "-"},
    };
    // Plain insert would keep the US entry; here code 6 goes from "z" to "y" and code 16 from "y"
    // to "z".
    for (const auto& [code, text] : german)
        keys.insert_or_assign(code, std::string(text));
    // Dead keys are removed rather than mapped to an empty text, so a lookup reports nullopt for
    // them.
    keys.erase(24);  // dead ´
    keys.erase(50);  // dead ^
    return layout;
}

// The result has one entry per code in the order asked, so callers can match by index: codes 0 and
// 10 on the US layout give "a" and nullopt.
std::vector<std::optional<std::string>> SimulatedKeyboardLayout::keyTexts(std::span<const std::uint16_t> keyCodes)
{
    std::vector<std::optional<std::string>> texts;
    texts.reserve(keyCodes.size());
    for (std::uint16_t code : keyCodes) {
        const auto found = keys_.find(code);
        texts.push_back(found == keys_.end() ? std::nullopt : std::optional(found->second));
    }
    return texts;
}

}  // namespace platform
