// The remote listens on every interface of a venue network that anyone with
// a phone can join. These tests attack it the way such a guest could, over
// real sockets on loopback, from many 127.x source addresses, and check that
// the phone on 127.0.0.1 keeps being served.

#include "tests/remote/RemoteServerFixture.h"

#include "remote/HttpRequest.h"

#include <atomic>
#include <iostream>
#include <poll.h>
#include <sys/socket.h>
#include <thread>

using namespace remote_test;

namespace
{
const std::string wrongPin = "x-halvo-pin: 1111";

/** Keeps `count` connections from one address open without sending a byte,
    opening a new one as soon as the server closes one, like an attacker
    holding on to the server's connection slots. */
class IdleFlood
{
public:
    IdleFlood (int port, const char* from, int count)
        : thread ([this, port, from, count] { run (port, from, count); }) {}

    ~IdleFlood()
    {
        stopping = true;
        thread.join();
    }

    int closedAtOnce() const { return closedAtOnceCount.load(); }
    /** Stops opening new connections; the ones held stay open until the server closes them. */
    void stopRefilling() { refilling = false; }
    int stillOpen() const { return openCount.load(); }

private:
    void run (int port, const char* from, int count)
    {
        struct Held { std::unique_ptr<Connection> connection; juce::uint32 openedAt; };
        std::vector<Held> held;

        while (! stopping)
        {
            while (refilling && (int) held.size() < count)
                held.push_back ({ std::make_unique<Connection> (port, from), juce::Time::getMillisecondCounter() });

            for (auto it = held.begin(); it != held.end();)
            {
                pollfd entry { it->connection->handle(), POLLIN, 0 };
                char byte;
                const bool closed = ! it->connection->isOpen()
                                 || (poll (&entry, 1, 0) > 0 && ::recv (entry.fd, &byte, 1, MSG_DONTWAIT) <= 0);
                if (! closed)
                {
                    ++it;
                    continue;
                }
                if (juce::Time::getMillisecondCounter() - it->openedAt < 500)
                    ++closedAtOnceCount;
                it = held.erase (it);
            }
            openCount = (int) held.size();
            juce::Thread::sleep (2);
        }
    }

    std::atomic<bool> stopping { false }, refilling { true };
    std::atomic<int> openCount { 0 }, closedAtOnceCount { 0 };
    std::thread thread;
};

double minimumMsOf (int runs, const std::function<void()>& work)
{
    double best = 1.0e9;
    for (int i = 0; i < runs; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        best = std::min (best, juce::Time::getMillisecondCounterHiRes() - start);
    }
    return best;
}

/** 127.0.x.y for the n-th attacking address, clear of the phone on 127.0.0.1. */
std::string attackerAddress (int n)
{
    return "127.0." + std::to_string (1 + n / 250) + "." + std::to_string (1 + n % 250);
}
} // namespace

using RemoteAttacks = RemoteServerFixture;

TEST_F (RemoteAttacks, OneAddressHoldingIdleConnectionsLeavesThePhoneServed)
{
    // The product's time limits: an idle connection holds its slot for 3 s.
    startServer (cindral::RemoteServer::Limits {});

    IdleFlood flood (port, "127.0.0.2", cindral::RemoteServer::maxJobs);
    ASSERT_TRUE (waitUntil ([&]
    {
        return server->connectionsWaiting() == cindral::RemoteServer::maxConnectionsPerAddress && flood.closedAtOnce() > 0;
    })) << "the flood never took the address's share";

    int answered = 0;
    double slowestMs = 0;
    for (int poll = 0; poll < 40; ++poll)
    {
        const auto reply = exchange (port, getRequest ("/api/state", pinHeader), Pump::none, "127.0.0.1", 3000);
        if (reply.status == 200)
            ++answered;
        slowestMs = std::max (slowestMs, reply.elapsedMs);
        juce::Thread::sleep (25);
    }

    // Before the per-address share, 32 idle connections from one address
    // kept every slot: 0 of 40 polls were answered, and 8 of them already
    // made the phone wait 2.5 s.
    EXPECT_EQ (answered, 40);
    EXPECT_LT (slowestMs, 1000.0) << "the phone waited behind the flooding address";
    EXPECT_GT (flood.closedAtOnce(), 0) << "connections beyond the address's share are closed at once";

    // Within the 3 s read time-out, only the address's share is still open:
    // the rest were closed at once.
    flood.stopRefilling();
    const auto stopped = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (waitUntil ([&] { return flood.stillOpen() <= cindral::RemoteServer::maxConnectionsPerAddress; }, 2500))
        << "connections beyond the address's share were kept waiting";
    EXPECT_LT ((int) (juce::Time::getMillisecondCounter() - stopped), cindral::RemoteServer::Limits{}.readTimeoutMs);
}

TEST_F (RemoteAttacks, IdleConnectionsFromManyAddressesLeaveThePhoneServed)
{
    // The product's time limits: an idle connection may wait 3 s for its request.
    startServer (cindral::RemoteServer::Limits {});

    // Addresses x idle connections each; the last case holds more than the
    // server keeps waiting at once.
    struct Case { int addresses, each; };
    const Case cases[] = { { 8, 4 }, { 32, 1 }, { 40, 4 } };
    const int polls = juce::jmax (20, juce::SystemStats::getEnvironmentVariable ("PONDERA_REMOTE_POLLS", "20").getIntValue());

    for (const auto& c : cases)
    {
        std::vector<std::string> from;
        std::vector<std::unique_ptr<IdleFlood>> floods;
        for (int a = 0; a < c.addresses; ++a)
            from.push_back (attackerAddress (a));
        for (const auto& address : from)
            floods.push_back (std::make_unique<IdleFlood> (port, address.c_str(), c.each));
        const int expected = juce::jmin (c.addresses * c.each, cindral::RemoteServer::maxWaiting);
        ASSERT_TRUE (waitUntil ([&] { return server->connectionsWaiting() >= expected - 1; }))
            << server->connectionsWaiting() << " idle connections waiting";

        // The phone polls every 300 ms, as the page does.
        int answered = 0, withinASecond = 0;
        double slowestMs = 0;
        for (int poll = 0; poll < polls; ++poll)
        {
            const auto reply = exchange (port, getRequest ("/api/state", pinHeader), Pump::none, "127.0.0.1", 5000);
            answered += reply.status == 200 ? 1 : 0;
            withinASecond += reply.status == 200 && reply.elapsedMs < 1000.0 ? 1 : 0;
            slowestMs = std::max (slowestMs, reply.elapsedMs);
            juce::Thread::sleep (300);
        }
        std::cout << c.addresses << " x " << c.each << " idle: " << answered << " of " << polls << " answered, "
                  << withinASecond << " within 1 s, slowest " << slowestMs << " ms\n";

        // Before connections waited for their requests without a worker,
        // 8 x 4 idle connections left 0 of 196 polls answered within 1 s.
        EXPECT_EQ (answered, polls) << c.addresses << " x " << c.each;
        EXPECT_GE (withinASecond, polls - polls / 20) << c.addresses << " x " << c.each;
        EXPECT_TRUE (waitUntil ([&] { return server->requestsInHand() == 0; }, 5000)) << "idle connections hold no worker";
    }
}

TEST_F (RemoteAttacks, AHeadOfBareLineEndsCostsNoMoreThanANormalHeadOfItsSize)
{
    constexpr size_t headBytes = 64000;
    const std::string requestLine = "GET /api/ping HTTP/1.1\r\n";

    // Bare line ends first, then short header lines: each empty line removed
    // moved every line after it.
    auto lineEnds = requestLine + std::string (headBytes / 2, '\n');
    while (lineEnds.size() + 5 <= headBytes)
        lineEnds += "X:a\n";
    lineEnds += std::string (headBytes - lineEnds.size(), '\n');
    std::string normal = requestLine;
    for (int i = 0; normal.size() + 64 < headBytes; ++i)
        normal += "X-Header-" + std::to_string (i) + ": " + std::string (40, 'v') + "\r\n";
    normal += std::string (headBytes - normal.size(), ' ');
    ASSERT_EQ (lineEnds.size(), normal.size());

    // Parsing alone, without the network: the empty lines used to be removed
    // one at a time, about 2 s of CPU for a head like this before any PIN check.
    const auto parse = [] (const std::string& head)
    {
        return [&head]
        {
            const auto request = cindral::parseHttpHead (head.data(), head.size());
            EXPECT_EQ (request.path, "/api/ping");
            EXPECT_EQ (cindral::contentLengthOf (head.data(), head.size()), 0);
        };
    };
    // Its many short lines cost a little more each than the normal head's
    // fewer long ones; a cost that grows with the square of the line count
    // is a hundred times more.
    const auto normalMs = minimumMsOf (9, parse (normal));
    const auto lineEndsMs = minimumMsOf (9, parse (lineEnds));
    EXPECT_LT (lineEndsMs, 5.0 * normalMs + 1.0)
        << "line ends " << lineEndsMs << " ms, a normal head of the same size " << normalMs << " ms";

    // And over the socket: the request is answered as quickly as the normal one.
    const auto viaSocket = [this] (const std::string& head)
    {
        return minimumMsOf (5, [&] { EXPECT_EQ (exchange (port, head + "\r\n\r\n", Pump::none).status, 200); });
    };
    const auto normalSocketMs = viaSocket (normal);
    const auto lineEndsSocketMs = viaSocket (lineEnds);
    EXPECT_LT (lineEndsSocketMs, 3.0 * normalSocketMs + 50.0)
        << "line ends " << lineEndsSocketMs << " ms, a normal head " << normalSocketMs << " ms";
}

TEST_F (RemoteAttacks, ManyAddressesGuessingHitTheSharedLimitAndThePhoneStaysIn)
{
    ASSERT_EQ (get ("/api/state").status, 200) << "the phone in use before the attack";

    // 250 addresses, five guesses each, walking through PINs so that the
    // right one comes up at the 600th guess. With the per-address limit alone
    // 249 addresses found the PIN within 120 s (1,800 within 2.8 s).
    constexpr int addresses = 250;
    const int rightPin = juce::String (testPin).getIntValue();
    int guess = rightPin - 600;
    int checked = 0, refused = 0, found = 0, phoneLockedOut = 0;

    for (int a = 0; a < addresses; ++a)
    {
        const auto from = attackerAddress (a);
        for (int i = 0; i < cindral::RemoteServer::maxWrongPins; ++i)
        {
            const auto status = get ("/api/state", "x-halvo-pin: " + std::to_string (guess++), from.c_str()).status;
            checked += status == 401 ? 1 : 0;
            refused += status == 429 ? 1 : 0;
            found += status == 200 ? 1 : 0;
        }
        if (a % 25 == 0 && get ("/api/state").status != 200)
            ++phoneLockedOut;
        clock.advance (20);
    }

    EXPECT_EQ (found, 0) << "an attacker found the PIN";
    // The shared limit, and one more for each refill interval the attack took.
    const int refills = addresses * 20 / (int) (cindral::RemoteClients::windowMs / cindral::RemoteClients::maxWrongPinsOverall);
    EXPECT_LE (checked, cindral::RemoteClients::maxWrongPinsOverall + refills) << "guesses compared with the PIN";
    EXPECT_EQ (checked + refused, addresses * cindral::RemoteServer::maxWrongPins);
    EXPECT_EQ (phoneLockedOut, 0) << "the phone that knows the PIN was locked out";
    EXPECT_EQ (get ("/api/state").status, 200);

    // Even the right PIN from an address not seen before is not compared
    // while the limit holds: otherwise a reply would give the PIN away.
    EXPECT_EQ (get ("/api/state", pinHeader, "127.0.9.9").status, 429);

    clock.advance (cindral::RemoteServer::wrongPinWindowMs + 1);
    EXPECT_EQ (get ("/api/state", pinHeader, "127.0.9.9").status, 200) << "a minute later, a new phone gets in";
}

TEST_F (RemoteAttacks, RequestsWithoutAPinAreRefusedButAreNoGuesses)
{
    // A page elsewhere can make the phone's own browser send these (an image
    // pointing at the server); five of them used to lock the phone out.
    for (int i = 0; i < 12; ++i)
    {
        const auto reply = get ("/api/state", "");
        EXPECT_EQ (reply.status, 401);
        EXPECT_EQ (reply.reason, "Unauthorized");
    }
    EXPECT_EQ (get ("/api/state", "x-halvo-pin:").status, 401) << "an empty value is no PIN either";
    EXPECT_EQ (get ("/api/state").status, 200) << "the phone is not locked out";

    // Nor do they use up the limit shared by all addresses.
    for (int a = 0; a < 30; ++a)
        EXPECT_EQ (get ("/api/state", "", attackerAddress (a).c_str()).status, 401);
    EXPECT_EQ (get ("/api/state", pinHeader, "127.0.9.9").status, 200);

    // A wrong PIN still counts.
    for (int i = 0; i < cindral::RemoteServer::maxWrongPins; ++i)
        EXPECT_EQ (get ("/api/state", wrongPin, "127.0.0.3").status, 401);
    EXPECT_EQ (get ("/api/state", pinHeader, "127.0.0.3").status, 429);
}

TEST_F (RemoteAttacks, NestingIsRefusedWhateverTheQuotingOfTheStringsBeforeIt)
{
    // A single-quoted string holding a double quote once made the guard read
    // the rest of the body as a string: 4,091 levels went to the parser.
    // Each body here is 33 levels or more that the parser would take whole.
    const std::vector<std::string> bodies = {
        "['\"'," + std::string (4091, '[') + std::string (4092, ']'),
        "[\"'\"," + std::string (4091, '[') + std::string (4092, ']'),
        "['\\'\"'," + std::string (32, '[') + std::string (33, ']'),
        "{\"action\":'x',\"a\":" + std::string (32, '[') + std::string (32, ']') + "}",
    };
    for (const auto& body : bodies)
    {
        const auto reply = post (body);
        EXPECT_EQ (reply.status, 400) << body.substr (0, 40);
        EXPECT_NE (reply.body.find ("The action wasn't understood."), std::string::npos);
    }
    EXPECT_EQ (host.actionCount(), 0);

    // Single-quoted strings are no JSON, whatever they hold; brackets inside
    // a string are text.
    EXPECT_EQ (post ("{\"action\":\"go\",\"note\":'" + std::string (100, '[') + "\"'}").status, 400);
    EXPECT_EQ (host.actionCount(), 0);
    const auto fine = post ("{\"action\":\"go\",\"note\":\"" + std::string (100, '[') + "\\\"'\"}");
    EXPECT_EQ (fine.status, 200);
    EXPECT_EQ (host.lastAction()["note"].toString(), juce::String (std::string (100, '[') + "\"'"));
}
