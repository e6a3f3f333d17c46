/*
 * Test doubles for the two interfaces through which an update reaches the user and the disk. Both
 * record a call before they answer or run a hook, so a test can count calls that ended in an
 * exception.
 */
#pragma once

#include <OrvelAppUpdater/OrvelUpdateAlertPresenter.h>
#include <OrvelAppUpdater/OrvelUpdateInstallation.h>
#include <OrvelAppUpdater/OrvelUpdateInstaller.h>
#include <OrvelAppUpdater/OrvelUpdatePrompt.h>

#include <QList>

#include <functional>
#include <optional>
#include <stdexcept>

// Records every prompt; answers at once when told to, else keeps the completion for the test.
class FakePresenter final : public OrvelAppUpdater::OrvelUpdatePromptPresenting {
public:
    struct Shown {
        OrvelAppUpdater::OrvelUpdatePrompt prompt;
        OrvelAppUpdater::OrvelUpdateAlertStyle style;
    };

    // Empty means no answer yet, while false is an answer that is given at once.
    std::optional<bool> immediateAnswer;
    QList<Shown> shown;
    // Completions stay here after the test calls them, so indexes remain stable but one could be
    // called twice.
    QList<Completion> open;

    void present(const OrvelAppUpdater::OrvelUpdatePrompt& prompt, OrvelAppUpdater::OrvelUpdateAlertStyle style,
                 Completion completion) override
    {
        // Recorded before the completion runs, because the completion may present another prompt
        // and shown must keep the order of appearance.
        shown.append({prompt, style});
        if (immediateAnswer) {
            completion(*immediateAnswer);
        } else {
            open.append(std::move(completion));
        }
    }

    QStringList titles() const
    {
        QStringList titles;
        for (const Shown& item : shown) {
            titles.append(item.prompt.title);
        }
        return titles;
    }
};

// Stands in for the installer; each step can be made to throw.
class FakeInstallation final : public OrvelAppUpdater::OrvelUpdateInstallation {
public:
    std::filesystem::path staged = "/staged/Pellix.app";
    // The hooks may be left empty; a hook that throws makes its step fail.
    std::function<void()> onPrepare;
    std::function<void()> onLaunch;
    QList<QByteArray> prepared;
    int launches = 0;

    std::filesystem::path prepare(const QByteArray& data, const OrvelAppUpdater::OrvelUpdateManifest&,
                                  const OrvelAppUpdater::OrvelUpdateConfiguration&) override
    {
        // Makes a deep copy instead of sharing the caller's buffer, so the record does not change
        // with it.
        prepared.append(QByteArray(data.constData(), data.size()));
        if (onPrepare) {
            onPrepare();
        }
        return staged;
    }
    // Accepts every target, so replaceability never stops a test that uses this fake.
    void checkReplaceable(const std::filesystem::path&, const OrvelAppUpdater::OrvelUpdateConfiguration&) override {}
    void launchHelper(const std::filesystem::path&, const std::filesystem::path&,
                      const OrvelAppUpdater::OrvelUpdateConfiguration&) override
    {
        ++launches;
        if (onLaunch) {
            onLaunch();
        }
    }
};
