// Whether every start of the built application becomes ready: on the test desktop, beside two
// fixture applications, Pellix is started again and again, each copy in private folders. A copy
// is ready once its reopen socket exists and a Super+Tab typed through XTEST opens and closes
// its panel, within the time allowed. A copy that is neither ready nor ended by then has the
// stacks of all its threads printed (through gdb, when installed), then it is stopped by pid.
//   start_readiness_loop [--starts N] [--ready-ms MS]   (default: 500 starts, 2000 ms)
// Ends with status 0 when every start became ready.
#include <FixtureClient.h>
#include <PellixProcess.h>
#include <SwitcherPanelProbe.h>
#include <XTestKeyboard.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void printStacks(qint64 pid)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty()) {
        std::printf("  (no gdb for the stacks)\n");
        return;
    }
    QProcess gdb;
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                                      QStringLiteral("-ex"), QStringLiteral("thread apply all bt 30")});
    if (!gdb.waitForFinished(30000)) {
        gdb.kill();
        gdb.waitForFinished(5000);
    }
    for (const QByteArray& line : gdb.readAllStandardOutput().split('\n')) {
        if (line.startsWith('#') || line.startsWith("Thread")) {
            std::printf("  %s\n", line.constData());
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int starts = 500;
    int readyMs = 2000;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--starts") == 0) {
            starts = std::atoi(argv[index + 1]);
        } else if (std::strcmp(argv[index], "--ready-ms") == 0) {
            readyMs = std::atoi(argv[index + 1]);
        }
    }

    std::vector<std::unique_ptr<pellix::testing::FixtureClient>> clients;
    for (const char* name : {"Alpha", "Bravo"}) {
        clients.push_back(pellix::testing::FixtureClient::start({"--class", name, "--title", name}));
        if (!clients.back()) {
            std::fprintf(stderr, "the fixture application %s did not start\n", name);
            return 2;
        }
    }
    pellix::testing::XTestKeyboard keyboard;
    keyboard.focus(clients.back()->windows().front());

    int ready = 0, ended = 0, stuck = 0;
    double slowestMs = 0;
    for (int start = 0; start < starts; ++start) {
        pellix::testing::Sandbox sandbox;
        const auto begun = Clock::now();
        pellix::testing::Pellix pellix(sandbox, {QStringLiteral("--launched-as-login-item")});
        const auto deadline = begun + std::chrono::milliseconds(readyMs);
        const bool listening = pellix::testing::waitUntil(
            [&] { return QFile::exists(sandbox.socket()) || !pellix.running(); }, std::chrono::milliseconds(readyMs));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const bool switched = listening && pellix.running() && left > 0ms &&
                              pellix::testing::switchOnceListening(keyboard, static_cast<pid_t>(pellix.pid()), left);
        const double tookMs = std::chrono::duration<double, std::milli>(Clock::now() - begun).count();
        if (switched) {
            ++ready;
            slowestMs = std::max(slowestMs, tookMs);
        } else if (!pellix.running()) {
            ++ended;
            std::printf("start %d ended before it was ready: status %d, %s\n", start, pellix.waitForExit(0),
                        pellix.errorOutput().toLocal8Bit().constData());
        } else {
            ++stuck;
            std::printf("start %d not ready after %d ms (socket %s); its threads:\n", start, readyMs,
                        QFile::exists(sandbox.socket()) ? "present" : "missing");
            printStacks(pellix.pid());
        }
        std::fflush(stdout);
    }
    std::printf("starts %d, ready %d (slowest %.0f ms), ended early %d, not ready %d\n", starts, ready, slowestMs,
                ended, stuck);
    return ready == starts ? 0 : 1;
}
