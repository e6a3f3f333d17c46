/*
 * Builds an entry whose shortcut is derived once from its name.
 */
#include "ZintorCore/AppEntry.h"

#include "NameText.h"

namespace ZintorCore {

AppEntry::AppEntry(ProcessID id, std::string name)
    : id_(id), name_(std::move(name)), shortcut_(nameText::shortcutOf(name_))
{}

}  // namespace ZintorCore
