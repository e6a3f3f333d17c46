#include <platform/OrderlyQuit.h>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

TEST(OrderlyQuit, ATerminationSignalQuitsThroughTheEventLoop)
{
    int argc = 1;
    char name[] = "orderly-quit";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    platform::quitOnTerminationSignals();
    platform::quitOnTerminationSignals();

    bool aboutToQuit = false;
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&] { aboutToQuit = true; });
    QTimer::singleShot(0, [] { std::raise(SIGINT); });
    // Bounds the test should the signal be lost: the loop then ends with another status.
    QTimer::singleShot(10'000, [] { QCoreApplication::exit(2); });

    EXPECT_EQ(application.exec(), 0);
    EXPECT_TRUE(aboutToQuit);
}
