#include "remote/RemoteClients.h"

#include <gtest/gtest.h>

using cindral::RemoteClients;
using Check = RemoteClients::Check;

namespace
{
juce::String address (int n)
{
    return "10." + juce::String ((n >> 16) & 255) + "." + juce::String ((n >> 8) & 255) + "." + juce::String (n & 255);
}

/** One request with a wrong PIN, the way the server handles it. */
Check guess (RemoteClients& clients, const juce::String& from, juce::uint32 now)
{
    const auto check = clients.check (from, now);
    if (check == Check::mayTry)
        clients.noteWrongPin (from, now);
    return check;
}
} // namespace

TEST (RemoteClients, WrongPinsAcrossAddressesAreLimitedTogetherForAMinute)
{
    RemoteClients clients;
    juce::uint32 t = 5000000;

    int compared = 0;
    for (int n = 0; n < 100; ++n)
        compared += guess (clients, address (n), t + (juce::uint32) n) == Check::mayTry ? 1 : 0;
    EXPECT_EQ (compared, RemoteClients::maxWrongPinsOverall);
    EXPECT_EQ (clients.check (address (500), t + 100), Check::everyoneLocked);

    // The shared window starts at its first wrong PIN, like an address's own.
    EXPECT_EQ (clients.check (address (500), t + RemoteClients::windowMs), Check::everyoneLocked);
    EXPECT_EQ (clients.check (address (500), t + RemoteClients::windowMs + 1), Check::mayTry);
}

TEST (RemoteClients, AnAddressThatGaveTheRightPinIsExemptFromTheSharedLimitOnly)
{
    RemoteClients clients;
    const juce::uint32 t = 5000000;
    const juce::String phone = "192.168.1.20";
    clients.noteRightPin (phone, t);

    for (int n = 0; n < 50; ++n)
        guess (clients, address (n), t + 1);
    EXPECT_EQ (clients.check (address (99), t + 2), Check::everyoneLocked);
    EXPECT_EQ (clients.check (phone, t + 2), Check::mayTry);

    // Its own wrong PINs (an old PIN after a change) lock it as before, and
    // do not add to the shared count.
    RemoteClients fresh;
    fresh.noteRightPin (phone, t);
    for (int i = 0; i < RemoteClients::maxWrongPinsPerAddress; ++i)
        EXPECT_EQ (guess (fresh, phone, t + 1), Check::mayTry);
    EXPECT_EQ (fresh.check (phone, t + 2), Check::addressLocked);
    for (int n = 0; n < RemoteClients::maxWrongPinsOverall - 1; ++n)
        guess (fresh, address (n), t + 3);
    EXPECT_EQ (fresh.check (address (999), t + 4), Check::mayTry) << "the phone's wrong PINs were counted for everyone";

    // The exemption lasts trustedForMs from the last right PIN.
    for (int n = 0; n < 50; ++n)
        guess (clients, address (1000 + n), t + RemoteClients::trustedForMs - 10);
    EXPECT_EQ (clients.check (phone, t + RemoteClients::trustedForMs - 1), Check::mayTry);
    EXPECT_EQ (clients.check (phone, t + RemoteClients::trustedForMs), Check::everyoneLocked);
}

TEST (RemoteClients, EntriesThatDecideNothingAnyMoreAreDropped)
{
    // Before pruning, 60,000 addresses held 7 MB for as long as the server ran.
    RemoteClients clients;
    juce::uint32 t = 5000000;
    constexpr int addresses = 60000;

    for (int n = 0; n < addresses; ++n, t += 1)
    {
        const auto from = address (n);
        if (n % 2 == 0)
        {
            clients.check (from, t);
            clients.noteRightPin (from, t);
            clients.noteStateRead (from, t);
        }
        else
        {
            guess (clients, from, t);
        }
    }
    EXPECT_GE (clients.entries(), (size_t) addresses) << "right PINs and state reads are all still recent";
    EXPECT_EQ (clients.countSeenWithin (RemoteClients::trustedForMs, t), addresses / 2);

    t += RemoteClients::trustedForMs + 1000;
    clients.check ("192.168.1.20", t);
    EXPECT_EQ (clients.entries(), 0u);
    EXPECT_EQ (clients.countSeenWithin (4000, t), 0);
}
