// The switcher's main road in a process of its own, for the tests and the harness that
// stop it (SIGSTOP) while they type. Prints one line as each thing happens:
//   "ready"                 the tap listens
//   "session open"          after an input, a switch session is open
//   "session closed"        after an input, none is
//   "activate <pid>"        the switcher asks an application to the front
//   "refused"               the tap could not be installed (then it ends with status 1)
#include "road/SwitcherRoad.h"

#include <QApplication>

#include <cstdio>

namespace {

void say(const char* format, long value = 0)
{
    std::printf(format, value);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    pellix::testing::SwitcherRoad road;
    auto route = road.tap().onInput;
    road.tap().onInput = [&road, route](const Zintor::KeyboardTap::Action& action) {
        const bool routed = route(action);
        say(road.controller().session() ? "session open" : "session closed");
        return routed;
    };
    road.controller().onActivationRequest = [](ZintorCore::ProcessID pid) { say("activate %ld", pid); };
    if (!road.start()) {
        say("refused");
        return 1;
    }
    say("ready");
    return application.exec();
}
