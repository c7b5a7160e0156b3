#pragma once

#include "platform/Clock.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace cindral
{
/** How long one audio callback waits for its sandboxed plug-ins. Each is
    waited for from its own hand-off, as a block on its own would be, but
    no wait runs past the callback's one deadline, which keeps the callback
    inside its period however many stand in series. */
struct SandboxWaits
{
    /** The callback's time spent waiting, from the first wait on. */
    struct Tally
    {
        std::int64_t firstFrom = 0;      ///< when the first wait began; 0 before any
        std::int64_t waited = 0;         ///< all waits together
        std::int64_t overshot = -1;      ///< how long after the deadline the latest wait that reached it ended; -1: none did
        bool remeasured = false;         ///< a plug-in held back for want of time was offered again to be measured

        void add (std::int64_t from, std::int64_t to) noexcept
        {
            if (firstFrom == 0)
                firstFrom = from;
            waited += to - from;
        }

        /** A wait that ended at `to`, the callback's deadline being `until`. */
        void ended (std::int64_t to, std::int64_t until) noexcept
        {
            if (to >= until && to - until > overshot)
                overshot = to - until;
        }
    };

    std::int64_t until = 0;              ///< the callback's deadline (platform::clockTicks)
    std::int64_t ownTicks = 0;           ///< each plug-in's own wait; 0: half its block, at least 0.5 ms
    Tally* tally = nullptr;              ///< when given, every wait is added here

    /** When the wait for a block of n samples handed off at `handedOff`
        ends: its own wait (`ownTicks`, or when 0 or less ownWaitFor), unless
        `untilTicks`, the callback's deadline, comes first; `cutShort` says
        whether it did. */
    static std::int64_t waitEnd (std::int64_t handedOff, int n, double sampleRate, std::int64_t untilTicks,
                                 std::int64_t ownTicks, bool& cutShort) noexcept
    {
        const auto own = handedOff + (ownTicks > 0 ? ownTicks : ownWaitFor (n, sampleRate));
        cutShort = untilTicks < own;
        return cutShort ? untilTicks : own;
    }

    /** The wait a block of n samples is given from its hand-off: half its
        duration, never under 0.5 ms (platform::clockTicks units). */
    static std::int64_t ownWaitFor (int n, double sampleRate) noexcept
    {
        const double rate = sampleRate > 0.0 ? sampleRate : 48000.0;
        const double seconds = 0.5 * n / rate > 0.0005 ? 0.5 * n / rate : 0.0005;
        return (std::int64_t) (seconds * (double) platform::clockTicksPerSecond());
    }
};

/** What an insert chain asks of a plug-in that runs in a sandbox worker.

    The sandbox proxy is itself a juce::AudioPluginInstance and also derives
    from this, so a slot holds it exactly like an in-process plug-in and
    InsertSlot::setPlugin recognises it. Keeping the engine to this one
    interface lets the engine build without the sandbox. Every call is made
    on the audio thread: none may block, and only finishBlock and
    processBefore wait, no longer than the deadline they are given. */
class SandboxHealth
{
public:
    virtual ~SandboxHealth() = default;

    /** The worker crashed, stalled, or its process is no longer running. */
    virtual bool hasFailed() const noexcept = 0;

    /** The worker stopped answering altogether, and was ended for it (a
        worker that is only late now and then is neither stalled nor failed). */
    virtual bool isStalled() const noexcept = 0;

    /** Every chunk the worker answered too late, so that it passed dry. */
    virtual int getMissedChunks() const noexcept { return 0; }

    /** How startBlock left the buffer. */
    enum class Start
    {
        posted,     ///< offered to the worker: finishBlock must follow before the buffer is read
        passed,     ///< the buffer keeps its input (a failed worker, or one still behind: a miss)
        runInline   ///< cannot be split this way (too long): call processBlock instead
    };

    /** Offers the buffer to the worker without waiting for it, so that other
        workers can be given their audio before any answer is awaited. */
    virtual Start startBlock (juce::AudioBuffer<float>&) noexcept { return Start::runInline; }

    /** Takes the worker's answer back into the buffer, waiting for it at most
        until `deadlineTicks` (platform::clockTicks); a later answer is a miss
        and the buffer keeps its input. `cutShort`: the callback's deadline
        ended the wait before the plug-in's own wait would have, so a miss is
        no lateness of the plug-in's. */
    virtual void finishBlock (juce::AudioBuffer<float>&, std::int64_t /*deadlineTicks*/, bool /*cutShort*/) noexcept {}

    /** For a buffer startBlock would not take (Start::runInline): runs it
        through the worker chunk by chunk, each waited for `ownTicks` from its
        hand-off (0 or less: half the chunk, at least 0.5 ms) but none past
        `untilTicks`; false when it cannot, and processBlock must. */
    virtual bool processBefore (juce::AudioBuffer<float>&, std::int64_t /*untilTicks*/, std::int64_t /*ownTicks*/) noexcept
    {
        return false;
    }

    /** The block passes dry, not offered: the callback's time left would not
        cover the plug-in's own work. Counted as dry for want of time. */
    virtual void passForWantOfTime() noexcept {}

    /** The worker has answered what startBlock posted: finishBlock would not wait. */
    virtual bool isAnswered() const noexcept { return true; }

    /** Sleeps until the worker answers what startBlock posted or until
        `untilTicks`, whichever comes first. Takes nothing back. */
    virtual void awaitAnswer (std::int64_t /*untilTicks*/) noexcept {}

    /** How takeWorkerTime answered. */
    enum class WorkerTime
    {
        unknown,     ///< not reported: the host's own time around the call is charged
        nothingNew,  ///< no chunk finished since the last call: nothing to charge
        reported     ///< `ticks` and `samples` hold what the plug-in spent on the chunks finished since, and their length
    };

    /** The time the plug-in itself spent, in its worker, on the chunks it
        finished since the last call (platform::clockTicks units), and how
        many samples those chunks held: a chunk answered too late for its own
        block finishes beside the next one. What the callback waited includes
        its own late wake-ups on a busy machine, which are no fault of the
        plug-in's. */
    virtual WorkerTime takeWorkerTime (std::int64_t& /*ticks*/, int& /*samples*/) noexcept { return WorkerTime::unknown; }

    /** Message thread, the one call not made on the audio thread: takes on
        the latency the worker last published for its plug-in (which may
        change it by itself at any time); true when that changed the
        latency this plug-in reports. */
    virtual bool followPublishedLatency() { return false; }
};
} // namespace cindral
