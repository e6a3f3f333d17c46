// Whether every Super+Tab is whole beside clients that change their windows flat out: the built
// application on the test desktop, beside a client flipping its windows' type, one flipping
// their icons and one flipping an icon at the size limit, with a fixture window focused. Each session types Super+Tab, waits for the panel,
// types Escape and releases Super, then a plain letter as a marker: whatever of the session
// reached the focused window has arrived before the marker. A session is counted as opened
// (panel shown, no key through), passed whole (no panel, Tab and Escape both through) or half
// (anything else: the panel with a key through, or keys swallowed without a panel).
//   sessions_beside_hostile_clients [--sessions N]   (default 300)
// Run it under load to see what a busy machine does. Ends with status 0 when no session was half.
#include <FixtureClient.h>
#include <PellixProcess.h>
#include <SwitcherPanelProbe.h>
#include <XTestKeyboard.h>

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using pellix::testing::FixtureClient;

constexpr xcb_keysym_t superL = 0xffeb, tab = 0xff09, escape = 0xff1b, marker = 'z';

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    int sessions = 300;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--sessions") == 0) {
            sessions = std::atoi(argv[index + 1]);
        }
    }

    auto target = FixtureClient::start({"--class", "Target", "--title", "Target"});
    auto flipper = FixtureClient::start({"--windows", "2", "--flip-types", "--class", "Flip"});
    auto icons = FixtureClient::start({"--windows", "2", "--flip-icons", "--class", "Icons"});
    // Icons at the size limit, rewritten as fast: the X server itself becomes the busy part.
    auto hugeIcons =
        FixtureClient::start({"--flip-icons", "--hostile-icon", "2000:16384", "--class", "HugeIcons"}, 30s);
    if (!target || !flipper || !icons || !hugeIcons) {
        std::fprintf(stderr, "the fixture applications did not start\n");
        return 2;
    }
    pellix::testing::Sandbox sandbox;
    pellix::testing::Pellix pellix(sandbox, {QStringLiteral("--launched-as-login-item")});
    const pid_t pid = static_cast<pid_t>(pellix.pid());
    pellix::testing::XTestKeyboard keyboard;
    const std::uint32_t window = target->windows().front();
    keyboard.focus(window);
    if (!pellix::testing::switchOnceListening(keyboard, pid, 10s)) {
        std::fprintf(stderr, "Pellix never listened\n");
        return 2;
    }
    const std::string prefix = "key " + std::to_string(window) + " ";
    const std::string tabLine = prefix + std::to_string(keyboard.keycode(tab));
    const std::string escapeLine = prefix + std::to_string(keyboard.keycode(escape));
    const std::string markerLine = prefix + std::to_string(keyboard.keycode(marker));

    int opened = 0, passed = 0, half = 0, lost = 0;
    for (int session = 0; session < sessions && pellix.running(); ++session) {
        keyboard.focus(window);
        target->forgetLines();
        keyboard.press(superL);
        keyboard.type(tab);
        const bool shown = pellix::testing::waitForPanel(keyboard, pid, true, 2s);
        keyboard.type(escape);
        keyboard.release(superL);
        const bool closed = pellix::testing::waitForPanel(keyboard, pid, false, 2s);
        keyboard.type(marker);
        if (!target->waitForLine(markerLine, 5s)) {
            ++lost;
            std::printf("session %d: the marker never reached the focused window\n", session);
            continue;
        }
        const auto lines = target->lines();
        const bool tabThrough = std::find(lines.begin(), lines.end(), tabLine) != lines.end();
        const bool escapeThrough = std::find(lines.begin(), lines.end(), escapeLine) != lines.end();
        if (shown && closed && !tabThrough && !escapeThrough) {
            ++opened;
        } else if (!shown && tabThrough && escapeThrough) {
            ++passed;
        } else {
            ++half;
            std::printf("session %d half: panel %s%s, Tab %s, Escape %s\n", session, shown ? "shown" : "not shown",
                        shown && !closed ? " and left open" : "", tabThrough ? "through" : "swallowed",
                        escapeThrough ? "through" : "swallowed");
        }
        std::fflush(stdout);
    }
    std::printf("sessions %d: opened %d, passed whole %d, half %d, marker lost %d%s\n", sessions, opened, passed, half,
                lost, pellix.running() ? "" : " (Pellix ended)");
    return half == 0 && lost == 0 && pellix.running() ? 0 : 1;
}
