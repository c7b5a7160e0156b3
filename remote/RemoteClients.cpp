/*
 * Decides whether an address may have a PIN compared, from a per-address count of wrong PINs and
 * one bucket shared by all untrusted addresses. The caller asks check first and then reports the
 * outcome through noteWrongPin or noteRightPin, under the same lock, so that the counts cannot
 * move in between. A right PIN clears the address's own count and exempts it from the bucket for a
 * while. Stale entries are dropped from within check, so no timer is needed.
 */
#include "remote/RemoteClients.h"

#include <algorithm>

namespace cindral
{
namespace
{
    // Pruning walks every map; once a second keeps that off the polling path
    // while no entry outlives its use by more than a second.
    constexpr juce::uint32 pruneEveryMs = 1000;

    // Unsigned subtraction stays right across the counter's wrap: since 4294967290 and now 4 give
    // 10.
    juce::uint32 age (juce::uint32 since, juce::uint32 now) { return now - since; }

    template <typename Map, typename IsStale>
    void eraseIf (Map& map, IsStale&& isStale)
    {
        for (auto it = map.begin(); it != map.end();)
            it = isStale (it->second) ? map.erase (it) : std::next (it);
    }
}

bool RemoteClients::expired (const Window& window, juce::uint32 now)
{
    // A count of 0 marks an entry the map has just created, which lets note start its window at
    // the current time. Later wrong PINs leave the start alone, so they do not prolong a lock.
    return window.count == 0 || age (window.start, now) > windowMs;
}

void RemoteClients::note (Window& window, juce::uint32 now)
{
    if (expired (window, now))
        window = { 0, now };
    ++window.count;
}

namespace
{
    // 60000 / 20 makes each wrong PIN cost 3000 ms, and the bucket holds 60000 ms.
    constexpr juce::uint32 refillMs = RemoteClients::windowMs / (juce::uint32) RemoteClients::maxWrongPinsOverall;
    constexpr juce::uint32 capacityMs = refillMs * (juce::uint32) RemoteClients::maxWrongPinsOverall;
}

juce::uint32 RemoteClients::Bucket::owed (juce::uint32 now) const
{
    const auto paid = age (at, now);
    return paid >= owedMs ? 0 : owedMs - paid;
}

bool RemoteClients::Bucket::full (juce::uint32 now) const
{
    // After 20 wrong PINs at once 60000 ms are owed and the bucket is full; 3000 ms later 57000
    // are owed, and 57000 + 3000 is not above the capacity, so one guess fits again.
    return owed (now) + refillMs > capacityMs;   // not one whole guess left
}

void RemoteClients::Bucket::add (juce::uint32 now)
{
    // What is still owed must be worked out from the old time before that time is replaced.
    owedMs = owed (now) + refillMs;
    at = now;
}

bool RemoteClients::trusted (const juce::String& address, juce::uint32 now) const
{
    const auto found = lastRightPin.find (address);
    return found != lastRightPin.end() && age (found->second, now) < trustedForMs;
}

RemoteClients::Check RemoteClients::check (const juce::String& address, juce::uint32 now)
{
    pruneStale (now);

    // Pruning may have been skipped this second, so expiry is tested here as well. This limit
    // comes before the shared one and binds trusted addresses too.
    if (const auto found = wrongPins.find (address); found != wrongPins.end())
    {
        if (expired (found->second, now))
            wrongPins.erase (found);
        else if (found->second.count >= maxWrongPinsPerAddress)
            return Check::addressLocked;
    }

    if (wrongPinsOverall.full (now) && ! trusted (address, now))
        return Check::everyoneLocked;

    return Check::mayTry;
}

void RemoteClients::noteWrongPin (const juce::String& address, juce::uint32 now)
{
    note (wrongPins[address], now);

    // A trusted phone that still sends an old PIN after the PIN was changed
    // is limited by its own count; it must not lock out new phones as well.
    if (! trusted (address, now))
        wrongPinsOverall.add (now);
}

void RemoteClients::noteRightPin (const juce::String& address, juce::uint32 now)
{
    wrongPins.erase (address);
    lastRightPin[address] = now;
}

void RemoteClients::noteStateRead (const juce::String& address, juce::uint32 now)
{
    lastStateRead[address] = now;
}

int RemoteClients::countSeenWithin (juce::uint32 window, juce::uint32 now) const
{
    return (int) std::count_if (lastStateRead.begin(), lastStateRead.end(),
                                [&] (const auto& entry) { return age (entry.second, now) < window; });
}

size_t RemoteClients::entries() const
{
    return wrongPins.size() + lastRightPin.size() + lastStateRead.size();
}

void RemoteClients::pruneStale (juce::uint32 now)
{
    if (prunedOnce && age (lastPrune, now) < pruneEveryMs)
        return;
    // The flag makes the first call prune whatever the clock reads, as lastPrune starts at 0
    // without meaning a time.
    prunedOnce = true;
    lastPrune = now;

    eraseIf (wrongPins, [&] (const Window& w) { return expired (w, now); });
    eraseIf (lastRightPin, [&] (juce::uint32 t) { return age (t, now) >= trustedForMs; });
    eraseIf (lastStateRead, [&] (juce::uint32 t) { return age (t, now) >= trustedForMs; });
}
} // namespace cindral
