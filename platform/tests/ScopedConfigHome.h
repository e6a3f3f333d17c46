#pragma once

#include <QByteArray>
#include <QTemporaryDir>

// Points one XDG folder variable at a fresh temporary folder for one test and puts it back after.
class ScopedXdgHome {
public:
    explicit ScopedXdgHome(const char* variable)
        : variable_(variable), hadPrevious_(qEnvironmentVariableIsSet(variable)), previous_(qgetenv(variable))
    {
        qputenv(variable_, folder_.path().toLocal8Bit());
    }
    ~ScopedXdgHome()
    {
        if (hadPrevious_) {
            qputenv(variable_, previous_);
        } else {
            qunsetenv(variable_);
        }
    }
    ScopedXdgHome(const ScopedXdgHome&) = delete;
    ScopedXdgHome& operator=(const ScopedXdgHome&) = delete;

    QString path() const { return folder_.path(); }

private:
    const char* variable_;
    QTemporaryDir folder_;
    bool hadPrevious_;
    QByteArray previous_;
};

class ScopedConfigHome : public ScopedXdgHome {
public:
    ScopedConfigHome() : ScopedXdgHome("XDG_CONFIG_HOME") {}
};
