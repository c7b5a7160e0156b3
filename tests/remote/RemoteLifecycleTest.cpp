#include "tests/remote/RemoteServerFixture.h"

#include <arpa/inet.h>
#include <atomic>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace remote_test;

namespace
{
bool canConnect (int port)
{
    Connection connection (port);
    return connection.isOpen();
}
} // namespace

TEST (RemoteLifecycle, ANewServerIsStoppedWithAFreshFourDigitPin)
{
    ScriptedHost host;
    cindral::RemoteServer server (host);

    EXPECT_FALSE (server.isRunning());
    EXPECT_EQ (server.getPort(), 0);
    EXPECT_EQ (server.getPin().length(), 4);
    EXPECT_TRUE (server.getPin().containsOnly ("0123456789"));

    server.stop();   // a never-started server: nothing to do
    EXPECT_FALSE (server.isRunning());
}

TEST (RemoteLifecycle, TheFirstFreePortFrom8420To8429IsUsedAndAllBusyIsAFailure)
{
    ScriptedHost host;
    cindral::RemoteServer server (host);

    // The product's range, and the way the server walks it, on ten ports the
    // test holds itself: another program holding some of 8420-8429 must not
    // decide the result.
    static_assert (cindral::RemoteServer::firstPort == 8420 && cindral::RemoteServer::lastPort == 8429);
    OwnedPorts ports (10);
    ASSERT_TRUE (ports.ok()) << "no ten consecutive ports could be held on this machine";
    server.setPortRange (ports.first(), ports.last());

    ports.release (ports.last());
    ASSERT_TRUE (server.start());
    EXPECT_EQ (server.getPort(), ports.last());
    server.stop();

    ASSERT_TRUE (ports.hold (ports.last()));
    EXPECT_FALSE (server.start());
    EXPECT_FALSE (server.isRunning());
    EXPECT_EQ (server.getPort(), 0);

    ports.release (ports.first() + 3);
    ASSERT_TRUE (server.start());
    EXPECT_EQ (server.getPort(), ports.first() + 3);
}

TEST (RemoteLifecycle, StartWhileRunningKeepsThePortAndStopReleasesIt)
{
    ScriptedHost host;
    cindral::RemoteServer server (host, shortLimits());
    server.setPin (testPin);
    server.setPortRange (0, 0);

    ASSERT_TRUE (server.start());
    const int port = server.getPort();
    EXPECT_GT (port, 0);
    EXPECT_TRUE (server.isRunning());
    EXPECT_TRUE (server.start());
    EXPECT_EQ (server.getPort(), port);

    server.stop();
    EXPECT_FALSE (server.isRunning());
    EXPECT_EQ (server.getPort(), 0);
    EXPECT_FALSE (canConnect (port));

    // The PIN survives a stop and start.
    ASSERT_TRUE (server.start());
    EXPECT_EQ (server.getPin(), testPin);
    EXPECT_EQ (exchange (server.getPort(), getRequest ("/api/state", pinHeader), Pump::none).status, 200);
}

TEST (RemoteLifecycle, StopWaitsForARequestInFlight)
{
    ScriptedHost host;
    // The server reads its clock first when it checks a request's PIN: from
    // then on the request is in flight, however slowly this machine runs.
    std::atomic<bool> inFlight { false };
    cindral::RemoteServer server (host, shortLimits(), [&inFlight]
    {
        inFlight = true;
        return juce::Time::getMillisecondCounter();
    });
    server.setPin (testPin);
    server.setPortRange (0, 0);
    ASSERT_TRUE (server.start());
    const int port = server.getPort();

    // The action waits for a message thread that is busy stopping the server.
    auto reply = std::async (std::launch::async, [port] { return exchange (port, postAction ("{\"action\":\"go\"}", testPin), Pump::none); });
    for (const auto deadline = juce::Time::getMillisecondCounter() + 10000;
         ! inFlight && juce::Time::getMillisecondCounter() < deadline;)
        juce::Thread::sleep (5);
    ASSERT_TRUE (inFlight) << "the server never took the request";

    const auto started = juce::Time::getMillisecondCounter();
    server.stop();
    const auto took = (int) (juce::Time::getMillisecondCounter() - started);

    const auto answered = reply.get();
    EXPECT_TRUE (answered.answered) << "the request in flight still got its reply";
    EXPECT_EQ (answered.status, 200);
    EXPECT_LT (took, 5000);
    pumpFor (100);
    EXPECT_EQ (host.actionCount(), 0);
}
