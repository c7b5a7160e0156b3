#include "tests/remote/RemoteServerFixture.h"

#include "tests/common/TestSupport.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <sstream>
#include <thread>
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
/** What the kernel tells of one thread of this process: its CPU time and how
    often it went to sleep of its own accord. Its files are opened while file
    handles can still be made and read again from the start each time. */
class ThreadWatch
{
public:
    /** Looks for the thread; false while there is none of that name yet
        (a thread names itself once it runs). */
    bool find (const char* threadName)
    {
        if (found())
            return true;
        if (DIR* tasks = opendir ("/proc/self/task"))
        {
            while (dirent* entry = readdir (tasks))
            {
                const auto folder = std::string ("/proc/self/task/") + entry->d_name;
                if (entry->d_name[0] == '.' || readAll (folder + "/comm") != std::string (threadName) + "\n")
                    continue;
                stat = open ((folder + "/stat").c_str(), O_RDONLY);
                status = open ((folder + "/status").c_str(), O_RDONLY);
            }
            closedir (tasks);
        }
        return found();
    }
    ~ThreadWatch() { close (stat); close (status); }

    bool found() const { return stat >= 0 && status >= 0; }

    double cpuMs() const
    {
        const auto text = readFrom (stat);
        std::istringstream fields (text.substr (text.rfind (')') + 2));   // from the third field on
        std::string field;
        double ticks = 0;
        for (int n = 3; n <= 15 && fields >> field; ++n)
            if (n == 14 || n == 15)   // user and system time
                ticks += std::stod (field);
        return ticks * 1000.0 / (double) sysconf (_SC_CLK_TCK);
    }

    long sleeps() const
    {
        const auto text = readFrom (status);
        const auto at = text.find ("\nvoluntary_ctxt_switches:");
        return at == std::string::npos ? -1 : std::stol (text.substr (at + 26));
    }

private:
    static std::string readAll (const std::string& path)
    {
        const int fd = open (path.c_str(), O_RDONLY);
        auto text = readFrom (fd);
        close (fd);
        return text;
    }

    static std::string readFrom (int fd)
    {
        char buffer[4096];
        const auto got = fd < 0 ? -1 : pread (fd, buffer, sizeof (buffer) - 1, 0);
        return got > 0 ? std::string (buffer, (size_t) got) : std::string();
    }

    int stat = -1, status = -1;
};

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

    // Two Content-Length lines leave open where the body ends, even when
    // they agree: refused at once. A plain one, in any case and spacing, is accepted.
    const char* heads[] = { "content-length: -5\r\nCONTENT-LENGTH: 2", "Content-Length: 2\r\nContent-Length: 2",
                            "Content-Length: 2\r\nX-Other: 1\r\ncontent-length:2" };
    for (const char* head : heads)
    {
        const auto request = std::string ("POST /api/action HTTP/1.1\r\nx-halvo-pin: 4821\r\n") + head + "\r\n\r\n[]";
        const auto reply = exchange (port, request);
        EXPECT_EQ (reply.status, 400) << head;
        EXPECT_LT (reply.elapsedMs, 2500) << head;
    }
    EXPECT_EQ (host.actionCount(), 0);

    const auto fine = exchange (port, "POST /api/action HTTP/1.1\r\nx-halvo-pin: 4821\r\nCONTENT-LENGTH:   2 \r\n\r\n[]");
    EXPECT_EQ (fine.status, 200);
    EXPECT_LT (fine.elapsedMs, 2500);
}

TEST_F (RemoteConnections, The33rdRequestIsDroppedWhile32AreQueuedOrHandled)
{
    // Actions wait for a message thread that the test keeps busy: each
    // request holds its worker or its place in the queue.
    auto limits = shortLimits();
    limits.readTimeoutMs = 8000;
    limits.actionTimeoutMs = 20000;
    startServer (limits);

    // Eight addresses sending their full share each, so that only the cap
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
            held.back()->send (postAction ("{\"action\":\"go\"}", testPin));
        }
    ASSERT_TRUE (waitUntil ([this] { return server->requestsInHand() == cindral::RemoteServer::maxJobs; }))
        << server->requestsInHand() << " requests in hand";

    Connection extra (port, "127.0.0.9");
    extra.send (getRequest ("/api/ping"));
    bool closed = false;
    EXPECT_TRUE (extra.readAll (5000, &closed).empty());
    EXPECT_TRUE (closed) << "dropped at once, not after a read time-out";

    // The 32 kept requests are all answered once the message thread is free.
    std::atomic<int> answered { 0 };
    std::thread readers ([&]
    {
        for (auto& c : held)
            answered += parseReply (c->readAll (20000)).status == 200 ? 1 : 0;
    });
    testing_support::pumpMessagesUntil ([&] { return host.actionCount() == cindral::RemoteServer::maxJobs; }, 20000);
    readers.join();
    EXPECT_EQ (answered.load(), cindral::RemoteServer::maxJobs);
}

TEST_F (RemoteConnections, ConnectionsThatSendNothingHoldNoWorker)
{
    startServer (withReadTimeout (8000));

    // Many more idle connections than workers, and than the queue takes.
    std::vector<std::unique_ptr<Connection>> idle;
    for (int a = 0; a < 20; ++a)
        for (int i = 0; i < cindral::RemoteServer::maxConnectionsPerAddress; ++i)
            idle.push_back (std::make_unique<Connection> (port, ("127.0.2." + std::to_string (a + 1)).c_str()));
    ASSERT_TRUE (waitUntil ([&] { return server->connectionsWaiting() == (int) idle.size(); }))
        << server->connectionsWaiting() << " waiting";
    EXPECT_EQ (server->requestsInHand(), 0);

    const auto reply = get ("/api/state");
    EXPECT_EQ (reply.status, 200);

    // Beyond the room for waiting connections, the one that waited longest
    // makes room, and a newcomer's request is still answered.
    std::vector<std::unique_ptr<Connection>> more;
    for (int a = 0; (int) (idle.size() + more.size()) < cindral::RemoteServer::maxWaiting + 8; ++a)
        for (int i = 0; i < cindral::RemoteServer::maxConnectionsPerAddress; ++i)
            more.push_back (std::make_unique<Connection> (port, ("127.0.3." + std::to_string (a + 1)).c_str()));
    ASSERT_TRUE (waitUntil ([&] { return server->connectionsWaiting() == cindral::RemoteServer::maxWaiting; }));
    bool closed = false;
    EXPECT_TRUE (idle.front()->readAll (5000, &closed).empty());
    EXPECT_TRUE (closed) << "the oldest idle connection made room";
    EXPECT_EQ (get ("/api/state", pinHeader, "127.0.0.2").status, 200);
}

TEST_F (RemoteConnections, AnAddressHoldsAFewSlotsAndGetsThemBackAsItsConnectionsEnd)
{
    startServer (withReadTimeout (8000));

    std::vector<std::unique_ptr<Connection>> held;
    for (int i = 0; i < cindral::RemoteServer::maxConnectionsPerAddress; ++i)
        held.push_back (std::make_unique<Connection> (port, "127.0.0.2"));
    ASSERT_TRUE (waitUntil ([&] { return server->connectionsWaiting() == cindral::RemoteServer::maxConnectionsPerAddress; }));

    Connection beyond (port, "127.0.0.2");
    bool closed = false;
    EXPECT_TRUE (beyond.readAll (3000, &closed).empty());
    EXPECT_TRUE (closed) << "a connection beyond the address's share is closed at once";
    EXPECT_EQ (get ("/api/ping", "", "127.0.0.3").status, 200) << "another address is served meanwhile";

    // Served connections give their slots back, before they are closed.
    for (auto& c : held)
    {
        c->send (getRequest ("/api/ping"));
        EXPECT_EQ (parseReply (c->readAll (5000)).status, 200);
    }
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
    ASSERT_TRUE (waitUntil ([this] { return server->requestsInHand() == cindral::RemoteServer::poolThreads; }))
        << "every worker is writing to a client that does not read";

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
    // Connections are accepted in the order they came, so once this one is
    // answered the sixteen are all taken; then every reply to them is
    // written, to the reset connections too. It comes from an address of
    // its own: replies to the sixteen still being written hold the share of
    // theirs, and a connection beyond the share is closed unanswered.
    EXPECT_EQ (get ("/api/ping", "", "127.0.0.2").status, 200);
    ASSERT_TRUE (waitUntil ([this] { return server->requestsInHand() == 0 && server->connectionsWaiting() == 0; }));
    EXPECT_EQ (get ("/api/state").body.size(), (size_t) host.remoteState().getNumBytesAsUTF8());
}

TEST_F (RemoteConnections, AFailingAcceptPausesInsteadOfSpinning)
{
    // Long enough that the connection is still waiting for its request however early it is accepted.
    startServer (withReadTimeout (5000));

    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &original), 0);
    ThreadWatch acceptThread;
    ASSERT_TRUE (waitUntil ([&] { return acceptThread.find ("Pondera remote"); }));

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

    // Every accept fails now. An accept thread that pauses goes to sleep
    // after each failure; one that spins never does, and burns a core.
    const auto cpuBefore = acceptThread.cpuMs();
    const auto sleepsBefore = acceptThread.sleeps();
    const bool paused = waitUntil ([&] { return acceptThread.sleeps() >= sleepsBefore + 5; });
    const auto cpuUsed = acceptThread.cpuMs() - cpuBefore;

    ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &original), 0);
    ASSERT_TRUE (connected);
    EXPECT_TRUE (paused) << "the accept thread spun on its failing accept";
    EXPECT_LT (cpuUsed, 100.0) << "the accept thread's CPU time over five failed accepts";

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
