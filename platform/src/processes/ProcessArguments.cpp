/*
 * Reads this process's own command line from /proc and looks up switches in such a list.
 */
#include <platform/ProcessArguments.h>

#include <QFile>

namespace platform {

QStringList processArguments()
{
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Every argument, the last included, ends with a NUL.
    QByteArray bytes = cmdline.readAll();
    // Only one NUL goes, so an empty last argument survives as an empty string.
    if (bytes.endsWith('\0')) {
        bytes.chop(1);
    }
    QStringList arguments;
    for (const QByteArray& argument : bytes.split('\0')) {
        arguments.append(QString::fromLocal8Bit(argument));
    }
    return arguments;
}

bool hasSwitch(const QStringList& arguments, const QString& name)
{
    return arguments.contains(name, Qt::CaseSensitive);
}

// The argument after the first match is the value, whatever it looks like; a missing or last
// switch gives a null string.
QString switchValue(const QStringList& arguments, const QString& name)
{
    const qsizetype at = arguments.indexOf(name);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

}  // namespace platform
