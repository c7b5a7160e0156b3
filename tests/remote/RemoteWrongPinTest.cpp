/*
 * Exercises the server's per-address limit on wrong PINs and its count of clients that read the
 * state. Requests arrive with the right PIN, a wrong one or none, from several loopback addresses,
 * so one machine can play several clients. The clock is moved by hand, which lets a test stand
 * exactly on a time limit without sleeping. Within a test, each status depends on the requests
 * sent before it, so their order matters.
 */
#include "tests/remote/RemoteServerFixture.h"

using namespace remote_test;

namespace
{
const std::string wrong = "x-halvo-pin: 1111";
const std::string tooMany = "Too many wrong PINs. Wait a minute and try again.";
}

using RemoteWrongPins = RemoteServerFixture;

TEST_F (RemoteWrongPins, FiveWrongPinsLockTheAddressForAMinuteFromTheFirst)
{
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (get ("/api/state", wrong).status, 401) << "wrong PIN " << i + 1;
        clock.advance (1000);
    }

    const auto locked = get ("/api/state");
    EXPECT_EQ (locked.status, 429) << "even the right PIN is refused";
    EXPECT_EQ (locked.reason, "Too Many Requests");
    EXPECT_EQ (juce::JSON::parse (juce::String (locked.body))["message"].toString().toStdString(), tooMany);
    EXPECT_EQ (get ("/api/action", pinHeader, "127.0.0.1").status, 429) << "every protected path";
    EXPECT_EQ (get ("/api/ping", "").status, 200) << "the ping is not protected";
    EXPECT_EQ (get ("/", "").status, 200) << "nor is the page";

    // The loop has already moved the clock 5 x 1000 ms, so 55000 ms more lands on the limit
    // itself, where the lock still holds.
    clock.advance (60000 - 5000);   // exactly 60000 ms after the first wrong PIN
    EXPECT_EQ (get ("/api/state").status, 429);

    clock.advance (1);              // 60001 ms after it
    EXPECT_EQ (get ("/api/state", wrong).status, 401) << "the count restarts";
    // With the 401 just above, these four make five wrong PINs in the new count, so the right PIN
    // is refused again.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (get ("/api/state", wrong).status, 401);
    EXPECT_EQ (get ("/api/state").status, 429);
}

TEST_F (RemoteWrongPins, ALockedOutAttackerDoesNotLockOutAnotherAddress)
{
    for (int i = 0; i < 8; ++i)
        get ("/api/state", wrong, "127.0.0.2");

    EXPECT_EQ (get ("/api/state", pinHeader, "127.0.0.2").status, 429);
    EXPECT_EQ (get ("/api/state", pinHeader, "127.0.0.1").status, 200);
}

TEST_F (RemoteWrongPins, TheRightPinClearsTheCount)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (get ("/api/state", wrong).status, 401);
    EXPECT_EQ (get ("/api/state").status, 200);

    // Had the four earlier failures still counted, the first of these would be the fifth and the
    // second would get 429.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (get ("/api/state", wrong).status, 401) << "wrong PIN " << i + 1 << " after the right one";
    EXPECT_EQ (get ("/api/state").status, 429);
}

TEST_F (RemoteWrongPins, ClientsSeenCountsAddressesThatReadTheStateRecently)
{
    EXPECT_EQ (server->countClientsSeenWithin (4000), 0);

    get ("/api/state", pinHeader, "127.0.0.1");
    clock.advance (3000);
    get ("/api/state", pinHeader, "127.0.0.2");
    // A refused read and a ping don't count as reading the state, so two of the four addresses are
    // seen.
    get ("/api/state", wrong, "127.0.0.3");
    get ("/api/ping", "", "127.0.0.4");
    EXPECT_EQ (server->countClientsSeenWithin (4000), 2);

    // The first address's read is now 4000 ms old and drops out; the second's is 1000 ms old and
    // stays.
    clock.advance (1000);
    EXPECT_EQ (server->countClientsSeenWithin (4000), 1) << "an age of exactly the window is outside it";
}
