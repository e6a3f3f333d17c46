#pragma once

#include <QString>

namespace OrvelAppUpdater {

// Where the update controller stands; the payload is a version text or, when failed, the
// complete user text.
struct OrvelUpdateState {
    enum class Case { available, downloading, ready, failed, idle, checking, current };

    Case kind = Case::idle;
    QString payload;

    static OrvelUpdateState available(const QString& version) { return {Case::available, version}; }
    static OrvelUpdateState downloading(const QString& version) { return {Case::downloading, version}; }
    static OrvelUpdateState ready(const QString& version) { return {Case::ready, version}; }
    static OrvelUpdateState failed(const QString& message) { return {Case::failed, message}; }
    static OrvelUpdateState idle() { return {}; }
    static OrvelUpdateState checking() { return {Case::checking, {}}; }
    static OrvelUpdateState current() { return {Case::current, {}}; }

    friend bool operator==(const OrvelUpdateState&, const OrvelUpdateState&) = default;
};

}  // namespace OrvelAppUpdater
