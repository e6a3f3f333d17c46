#pragma once

#include <QByteArray>
#include <QTemporaryDir>

// Points XDG_CONFIG_HOME at a fresh temporary folder for one test and puts it back after.
class ScopedConfigHome {
public:
    ScopedConfigHome()
        : hadPrevious_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        , previous_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("XDG_CONFIG_HOME", folder_.path().toLocal8Bit());
    }
    ~ScopedConfigHome()
    {
        if (hadPrevious_) {
            qputenv("XDG_CONFIG_HOME", previous_);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    bool hadPrevious_;
    QByteArray previous_;
};
