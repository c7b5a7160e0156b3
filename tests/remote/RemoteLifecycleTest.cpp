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
/** Another program holding a port on every interface. */
class PortSquatter
{
public:
    explicit PortSquatter (int port)
    {
        fd = ::socket (AF_INET, SOCK_STREAM, 0);
        // Earlier tests leave closed connections on these ports in TIME_WAIT.
        const int reuse = 1;
        setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof (reuse));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_ANY);
        held = ::bind (fd, (sockaddr*) &address, sizeof (address)) == 0 && ::listen (fd, 4) == 0;
    }
    ~PortSquatter() { ::close (fd); }

    bool held = false;

private:
    int fd = -1;
};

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

    std::vector<std::unique_ptr<PortSquatter>> squatters;
    for (int port = 8420; port <= 8428; ++port)
    {
        squatters.push_back (std::make_unique<PortSquatter> (port));
        ASSERT_TRUE (squatters.back()->held) << port;
    }

    ASSERT_TRUE (server.start());
    EXPECT_EQ (server.getPort(), 8429);
    server.stop();

    squatters.push_back (std::make_unique<PortSquatter> (8429));
    ASSERT_TRUE (squatters.back()->held);

    EXPECT_FALSE (server.start());
    EXPECT_FALSE (server.isRunning());
    EXPECT_EQ (server.getPort(), 0);

    squatters.erase (squatters.begin() + 3);   // 8423 comes free
    ASSERT_TRUE (server.start());
    EXPECT_EQ (server.getPort(), 8423);
}

TEST (RemoteLifecycle, StartWhileRunningKeepsThePortAndStopReleasesIt)
{
    ScriptedHost host;
    cindral::RemoteServer server (host, shortLimits());
    server.setPin (testPin);

    ASSERT_TRUE (server.start());
    const int port = server.getPort();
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
