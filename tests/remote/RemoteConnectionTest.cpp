#include "tests/remote/RemoteServerFixture.h"

#include <arpa/inet.h>
#include <csignal>
#include <iterator>
#include <netinet/in.h>
#include <sys/socket.h>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

using namespace remote_test;

namespace
{
double processCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

cindral::RemoteServer::Limits withReadTimeout (int ms)
{
    auto limits = shortLimits();
    limits.readTimeoutMs = ms;
    return limits;
}
} // namespace

using RemoteConnections = RemoteServerFixture;

TEST_F (RemoteConnections, AHeadThatNeverCompletesGetsNoReplyAtAll)
{
    Connection connection (port);
    connection.send ("GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n");

    const auto started = juce::Time::getMillisecondCounter();
    bool closed = false;
    const auto received = connection.readAll (3000, &closed);

    EXPECT_TRUE (received.empty()) << received;
    EXPECT_TRUE (closed);
    EXPECT_GE ((int) (juce::Time::getMillisecondCounter() - started), shortLimits().readTimeoutMs - 50);
}

TEST_F (RemoteConnections, AnOversizedHeadIsClosedWithoutWaitingForTheTimeOut)
{
    startServer (withReadTimeout (5000));
    Connection connection (port);
    connection.send ("GET / HTTP/1.1\r\nX-Filler: " + std::string (70000, 'a'));

    const auto started = juce::Time::getMillisecondCounter();
    bool closed = false;
    const auto received = connection.readAll (4000, &closed);

    EXPECT_TRUE (received.empty());
    EXPECT_TRUE (closed);
    EXPECT_LT ((int) (juce::Time::getMillisecondCounter() - started), 2500);
}

TEST_F (RemoteConnections, ALengthThatIsNoNumberOrCanNeverArriveIsRefusedAtOnce)
{
    startServer (withReadTimeout (5000));
    const char* lengths[] = { "-1", "-9223372036854775808", "99999999999999999999999999", "9223372036854775807",
                              "65536", "65500", "12abc", "0x10", "", "1 2" };

    for (const char* length : lengths)
    {
        const auto request = std::string ("POST /api/action HTTP/1.1\r\nx-halvo-pin: 4821\r\nContent-Length: ") + length + "\r\n\r\n[]";
        const auto reply = exchange (port, request);

        ASSERT_TRUE (reply.answered) << length;
        EXPECT_EQ (reply.status, 400) << length;
        EXPECT_EQ (reply.reason, "Error") << length;
        EXPECT_NE (reply.body.find ("\"ok\""), std::string::npos) << length;
        EXPECT_LT (reply.elapsedMs, 2500) << length;
    }
    EXPECT_EQ (host.actionCount(), 0);

    // Later Content-Length lines win; a plain one is accepted.
    const auto fine = exchange (port, "POST /api/action HTTP/1.1\r\nx-halvo-pin: 4821\r\ncontent-length: -5\r\nCONTENT-LENGTH: 2\r\n\r\n[]");
    EXPECT_EQ (fine.status, 200);
    EXPECT_LT (fine.elapsedMs, 2500);
}

TEST_F (RemoteConnections, The33rdConnectionIsDroppedWhile32AreQueuedOrHandled)
{
    startServer (withReadTimeout (8000));

    // Eight addresses holding their full share each, so that only the cap
    // on the whole server is in play.
    const char* addresses[] = { "127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4",
                                "127.0.0.5", "127.0.0.6", "127.0.0.7", "127.0.0.8" };
    static_assert ((int) std::size (addresses) * cindral::RemoteServer::maxConnectionsPerAddress == cindral::RemoteServer::maxJobs);

    std::vector<std::unique_ptr<Connection>> held;
    for (auto* from : addresses)
        for (int i = 0; i < cindral::RemoteServer::maxConnectionsPerAddress; ++i)
        {
            held.push_back (std::make_unique<Connection> (port, from));
            ASSERT_TRUE (held.back()->isOpen());
        }
    juce::Thread::sleep (200);   // all 32 accepted: 8 workers reading, 24 queued

    Connection extra (port, "127.0.0.9");
    bool closed = false;
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (extra.readAll (3000, &closed).empty());
    EXPECT_TRUE (closed) << "dropped at once, not after a read time-out";
    EXPECT_LT ((int) (juce::Time::getMillisecondCounter() - started), 1500);

    // The 32 kept connections are all served once they send their requests.
    for (auto& c : held)
        c->send (getRequest ("/api/ping"));
    for (auto& c : held)
        EXPECT_EQ (parseReply (c->readAll (5000)).status, 200);
}

TEST_F (RemoteConnections, AnAddressHoldsAFewSlotsAndGetsThemBackAsItsConnectionsEnd)
{
    startServer (withReadTimeout (8000));

    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < cindral::RemoteServer::maxConnectionsPerAddress; ++i)
        held.push_back (std::make_unique<Connection> (port, "127.0.0.2"));
    juce::Thread::sleep (200);

    Connection beyond (port, "127.0.0.2");
    bool closed = false;
    EXPECT_TRUE (beyond.readAll (3000, &closed).empty());
    EXPECT_TRUE (closed) << "a connection beyond the address's share is closed at once";
    EXPECT_EQ (get ("/api/ping", "", "127.0.0.3").status, 200) << "another address is served meanwhile";

    // Served connections give their slots back.
    for (auto& c : held)
    {
        c->send (getRequest ("/api/ping"));
        EXPECT_EQ (parseReply (c->readAll (5000)).status, 200);
    }
    juce::Thread::sleep (100);
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ (get ("/api/ping", "", "127.0.0.2").status, 200);
}

TEST_F (RemoteConnections, AClientThatNeverReadsItsReplyFreesTheWorker)
{
    host.setState ("{\"pad\":\"" + juce::String::repeatedString ("x", 2 * 1024 * 1024) + "\"}");

    // As many clients as workers, each with a tiny receive window and never
    // reading, from addresses of their own so that no address's share stops them.
    std::vector<std::unique_ptr<Connection>> stalled;
    for (int i = 0; i < cindral::RemoteServer::poolThreads; ++i)
    {
        const auto from = "127.0.1." + std::to_string (i + 1);
        stalled.push_back (std::make_unique<Connection> (port, from.c_str(), 4096));
        stalled.back()->send (getRequest ("/api/state", pinHeader));
    }
    juce::Thread::sleep (100);

    const auto reply = exchange (port, getRequest ("/api/ping"), Pump::none, "127.0.0.1", 4000);
    EXPECT_EQ (reply.status, 200);
    EXPECT_LT (reply.elapsedMs, 2000);
}

TEST_F (RemoteConnections, AClientThatLeavesMidReplyDoesNotHarmTheProcess)
{
    // Even with the default action for a broken pipe, which kills the process.
    server.reset();
    std::signal (SIGPIPE, SIG_DFL);
    startServer (shortLimits());

    host.setState ("{\"pad\":\"" + juce::String::repeatedString ("x", 1024 * 1024) + "\"}");

    for (int i = 0; i < 16; ++i)
    {
        Connection connection (port, "127.0.0.1", 4096);
        connection.send (getRequest ("/api/state", pinHeader));
        juce::Thread::sleep (5);
        if (i % 2 == 0)
            connection.abort();   // a reset while the reply is being written
    }
    juce::Thread::sleep (300);

    EXPECT_EQ (get ("/api/ping", "").status, 200);
    EXPECT_EQ (get ("/api/state").body.size(), (size_t) host.remoteState().getNumBytesAsUTF8());
}

TEST_F (RemoteConnections, AFailingAcceptPausesInsteadOfSpinning)
{
    // Long enough that the connection is still waiting for its request however early it is accepted.
    startServer (withReadTimeout (5000));

    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &original), 0);

    // The client's socket is made first; then no new file handle can be made,
    // so every accept fails while the connection waits in the backlog.
    const int client = ::socket (AF_INET, SOCK_STREAM, 0);
    ASSERT_GE (client, 0);
    const int lowestFree = dup (0);
    ASSERT_GE (lowestFree, 0);
    close (lowestFree);
    rlimit tight = original;
    tight.rlim_cur = (rlim_t) lowestFree;
    ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &tight), 0);

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons ((uint16_t) port);
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    const bool connected = ::connect (client, (sockaddr*) &address, sizeof (address)) == 0;

    const auto cpuBefore = processCpuMs();
    juce::Thread::sleep (500);
    const auto cpuUsed = processCpuMs() - cpuBefore;

    ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &original), 0);
    ASSERT_TRUE (connected);
    EXPECT_LT (cpuUsed, 150.0) << "the accept thread spun on its failing accept";

    // Once handles are back, the waiting connection is served.
    const auto request = getRequest ("/api/ping");
    ASSERT_EQ (::send (client, request.data(), request.size(), MSG_NOSIGNAL), (ssize_t) request.size());
    std::string received;
    char chunk[4096];
    for (ssize_t got; (got = ::recv (client, chunk, sizeof (chunk), 0)) > 0;)
        received.append (chunk, (size_t) got);
    ::close (client);
    EXPECT_EQ (parseReply (received).status, 200);
}
