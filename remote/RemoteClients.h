#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace cindral
{
/** What the remote server remembers of its client addresses: wrong PINs per
    address and across all of them, when each last gave the right PIN, and
    when each last read the state.

    Addresses on a venue network are cheap: a per-address limit alone lets a
    few hundred addresses find a four-digit PIN within minutes. So wrong PINs
    are also limited across all addresses together; an address that gave the
    right PIN recently is exempt from that shared limit, so that an attack
    does not lock out the phones already in use. Every entry is dropped once
    it no longer decides anything, so a flood of addresses cannot grow memory.

    The shared limit is a bucket of maxWrongPinsOverall guesses that refills
    by one every windowMs / maxWrongPinsOverall. A window that opened with its
    first wrong PIN and stayed shut once full let a burst of 20 wrong PINs at
    the start of every minute keep every new phone out for the whole minute;
    the bucket shuts for 3 s after such a burst. Guessing gains nothing: 20 a
    minute over time and at most 40 within any one minute, as before.

    Times are wrapping 32-bit millisecond counters. Not thread-safe: the
    server holds its lock around every call. */
class RemoteClients
{
public:
    static constexpr int maxWrongPinsPerAddress = 5;
    static constexpr int maxWrongPinsOverall = 20;
    static constexpr juce::uint32 windowMs = 60000;
    /** How long a right PIN exempts its address from the shared limit; also
        how long a state read is remembered. */
    static constexpr juce::uint32 trustedForMs = 10 * 60000;

    enum class Check
    {
        mayTry,          ///< the PIN the request carries may be compared
        addressLocked,   ///< this address has used up its wrong PINs for now
        everyoneLocked   ///< all addresses together have; the address is not exempt
    };

    /** Whether the address may have its PIN checked now. */
    Check check (const juce::String& address, juce::uint32 now);

    /** A wrong PIN from the address (a request without one is no guess and
        is not noted). */
    void noteWrongPin (const juce::String& address, juce::uint32 now);

    /** The right PIN from the address: clears its count and trusts it. */
    void noteRightPin (const juce::String& address, juce::uint32 now);

    /** A successful state read by the address. */
    void noteStateRead (const juce::String& address, juce::uint32 now);

    /** Addresses whose last state read is strictly younger than windowMs
        (exact for windows up to trustedForMs). */
    int countSeenWithin (juce::uint32 windowMs, juce::uint32 now) const;

    /** Entries held in all maps, for tests of pruning. */
    size_t entries() const;

private:
    struct Window
    {
        int count = 0;
        juce::uint32 start = 0;   ///< time of the first wrong PIN in it
    };

    /** Wrong PINs of all untrusted addresses, as the time they still owe:
        each adds one refill interval, and time pays it back. */
    struct Bucket
    {
        juce::uint32 owedMs = 0;
        juce::uint32 at = 0;

        juce::uint32 owed (juce::uint32 now) const;
        bool full (juce::uint32 now) const;
        void add (juce::uint32 now);
    };

    static bool expired (const Window& window, juce::uint32 now);
    static void note (Window& window, juce::uint32 now);
    bool trusted (const juce::String& address, juce::uint32 now) const;
    void pruneStale (juce::uint32 now);

    std::map<juce::String, Window> wrongPins;
    Bucket wrongPinsOverall;
    std::map<juce::String, juce::uint32> lastRightPin;
    std::map<juce::String, juce::uint32> lastStateRead;
    juce::uint32 lastPrune = 0;
    bool prunedOnce = false;
};
} // namespace cindral
