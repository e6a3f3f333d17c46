#pragma once

#include <string>
#include <string_view>

// The Unicode text rules of the switcher (ICU). Every ICU object is made once per thread
// and reused: sessions rebuild their entries on every switch.
namespace ZintorCore::nameText {

// The first ASCII letter or digit of the name after transliteration to Latin script and
// case and diacritic folding, upper-cased; empty when there is none. Chinese names give the
// first letter of their pinyin.
std::string shortcutOf(std::string_view name);

// Upper case by the root locale, never the user's: "i" gives "I" under Turkish too.
std::string upperCased(std::string_view text);

// True when the text is exactly one of A-Z or 0-9.
bool isShortcutCharacter(std::string_view text);

// The localised standard order of two names (numbers inside compared by value), made total:
// names the collator calls equal are ordered by case and accents, then by code points.
// Zero only for equal strings, so sorting with it is deterministic.
int compareNames(std::string_view a, std::string_view b);

}  // namespace ZintorCore::nameText
