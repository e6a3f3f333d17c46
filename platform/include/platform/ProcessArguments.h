#pragma once

#include <QStringList>

namespace platform {

// The arguments this process was started with, the program name first, read from
// /proc/self/cmdline so that they are available before any application object exists.
QStringList processArguments();

// Whether the switch stands among the arguments as a whole element, exactly as written:
// "--switch=1", "--SWITCH" or " --switch" is not "--switch".
bool hasSwitch(const QStringList& arguments, const QString& name);

// The argument right after the first whole-element name; empty when the name is missing or
// the last argument.
QString switchValue(const QStringList& arguments, const QString& name);

}  // namespace platform
