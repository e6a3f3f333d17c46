#pragma once

#include <OrvelAppUpdater/OrvelUpdateAlert.h>

#include <QObject>
#include <QPointer>

#include <functional>

namespace OrvelAppUpdater {

// Shows an update prompt and reports the answer: true for the first button, false for every
// other ending.
class OrvelUpdatePromptPresenting {
public:
    using Completion = std::function<void(bool answer)>;

    virtual ~OrvelUpdatePromptPresenting() = default;
    virtual void present(const OrvelUpdatePrompt& prompt, OrvelUpdateAlertStyle style, Completion completion) = 0;
};

// Shows one update alert at a time, without blocking the application, and reports how it
// ended: true for the first button, false for every other ending (another button, the
// window closed, Escape, or the next prompt replacing it). Every completion runs exactly
// once, except for an alert still open when the presenter goes away: it disappears unanswered.
class OrvelUpdateAlertPresenter : public QObject, public OrvelUpdatePromptPresenting {
public:
    OrvelUpdateAlertPresenter() = default;
    ~OrvelUpdateAlertPresenter() override;
    OrvelUpdateAlertPresenter(const OrvelUpdateAlertPresenter&) = delete;
    OrvelUpdateAlertPresenter& operator=(const OrvelUpdateAlertPresenter&) = delete;

    // An alert still open counts as declined and closes first.
    void present(const OrvelUpdatePrompt& prompt, OrvelUpdateAlertStyle style, Completion completion) override;

private:
    void respond(int tag);
    void windowWillClose(const OrvelUpdateAlert* window);
    void finish(bool answer);

    QPointer<OrvelUpdateAlert> alert_;
    Completion completion_;
};

}  // namespace OrvelAppUpdater
