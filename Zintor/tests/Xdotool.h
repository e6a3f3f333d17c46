#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// Runs xdotool with arguments, for at most five seconds: what it printed, trimmed, when it
// succeeded.
inline std::optional<QString> xdotoolOutput(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Runs xdotool with arguments, for at most five seconds; true when it succeeded.
inline bool xdotool(const QStringList& arguments)
{
    return xdotoolOutput(arguments).has_value();
}
