#include "remote/RemoteClients.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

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

TEST (RemoteClients, WrongPinsAcrossAddressesAreLimitedTogetherAndComeBackOneAtATime)
{
    RemoteClients clients;
    const juce::uint32 t = 5000000;
    constexpr auto refillMs = RemoteClients::windowMs / (juce::uint32) RemoteClients::maxWrongPinsOverall;

    int compared = 0;
    for (int n = 0; n < 100; ++n)
        compared += guess (clients, address (n), t + (juce::uint32) n) == Check::mayTry ? 1 : 0;
    EXPECT_EQ (compared, RemoteClients::maxWrongPinsOverall);
    EXPECT_EQ (clients.check (address (500), t + 100), Check::everyoneLocked);

    // One guess comes back every refill interval after the burst, not all
    // twenty a minute later.
    EXPECT_EQ (clients.check (address (500), t + refillMs - 2), Check::everyoneLocked);
    EXPECT_EQ (guess (clients, address (500), t + refillMs), Check::mayTry);
    EXPECT_EQ (clients.check (address (501), t + refillMs + 1), Check::everyoneLocked);
    EXPECT_EQ (clients.check (address (501), t + 2 * refillMs + 1), Check::mayTry);
}

TEST (RemoteClients, GuessingAsFastAsAllowedGainsNothingOverTheMinuteWindow)
{
    // An attacker with endless addresses who tries every millisecond: within
    // any minute at most twice the shared limit (as with a window per
    // minute: a full one ending and the next beginning), and over ten
    // minutes the limit once a minute plus one burst.
    RemoteClients clients;
    const juce::uint32 start = 7000000;
    std::vector<juce::uint32> compared;
    for (juce::uint32 ms = 0; ms < 10 * RemoteClients::windowMs; ms += 10)
        if (guess (clients, address ((int) compared.size()), start + ms) == Check::mayTry)
            compared.push_back (ms);

    const auto perMinute = (size_t) RemoteClients::maxWrongPinsOverall;
    EXPECT_LE (compared.size(), 10 * perMinute + perMinute);
    EXPECT_GE (compared.size(), 10 * perMinute);
    size_t mostInAMinute = 0;
    for (size_t a = 0, b = 0; a < compared.size(); ++a)
    {
        while (b < compared.size() && compared[b] - compared[a] < RemoteClients::windowMs)
            ++b;
        mostInAMinute = std::max (mostInAMinute, b - a);
    }
    EXPECT_LE (mostInAMinute, 2 * perMinute);
}

TEST (RemoteClients, ABurstOfWrongPinsEachMinuteLeavesNewPhonesAWayIn)
{
    // 20 wrong PINs a minute from fresh addresses, sent in one burst or
    // spread over the minute, while 90 new phones arrive at random moments
    // over 90 minutes and each tries its (right) PIN once.
    struct Case { const char* name; bool burst; int atLeast; };
    const Case cases[] = { { "burst", true, 84 }, { "spread", false, 88 } };

    for (const auto& c : cases)
    {
        RemoteClients clients;
        const juce::uint32 start = 9000000;
        constexpr int phones = 90;
        constexpr juce::uint32 minutes = phones;
        juce::Random random (42);
        std::vector<juce::uint32> arrivals;
        for (int p = 0; p < phones; ++p)
            arrivals.push_back ((juce::uint32) random.nextInt ((int) (minutes * RemoteClients::windowMs)));
        std::sort (arrivals.begin(), arrivals.end());

        int attacker = 0, admitted = 0;
        size_t next = 0;
        // Each burst slightly more than a minute after the last, so that each
        // one opens a fresh window.
        const juce::uint32 period = RemoteClients::windowMs + 500;
        for (juce::uint32 ms = 0; ms < minutes * RemoteClients::windowMs; ms += 50)
        {
            const auto inPeriod = ms % period;
            for (int k = 0; k < RemoteClients::maxWrongPinsOverall; ++k)
            {
                const auto due = c.burst ? (juce::uint32) k : (juce::uint32) k * (period / (juce::uint32) RemoteClients::maxWrongPinsOverall);
                if (inPeriod / 50 == due / 50)
                {
                    guess (clients, "10.1." + juce::String (attacker / 250) + "." + juce::String (attacker % 250), start + ms);
                    ++attacker;
                }
            }
            for (; next < arrivals.size() && arrivals[next] <= ms; ++next)
            {
                const auto phone = "192.168." + juce::String (next / 250) + "." + juce::String (next % 250 + 1);
                if (clients.check (phone, start + ms) == Check::mayTry)
                {
                    clients.noteRightPin (phone, start + ms);
                    ++admitted;
                }
            }
        }
        std::cout << c.name << ": " << admitted << " of " << phones << " new phones got in\n";
        EXPECT_GE (admitted, c.atLeast) << c.name;
    }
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
