#pragma once

#include <array>
#include <cstdint>

namespace cindral::sandbox
{
/** What the audio thread counted for one sandboxed plug-in since it began,
    each count wrapping around. */
struct ChunkCounts
{
    std::uint32_t offered = 0;   ///< chunks handed to the worker
    std::uint32_t late = 0;      ///< of those, chunks whose answer had not come when the callback stopped waiting
};

/** Tells a plug-in that keeps answering, but too late to be heard, from one
    that is late now and then.

    A plug-in that needs more of the block than the callback can wait for
    passes dry on nearly every block while it goes on answering, so neither
    the stall rule (no answer at all, AnswerWatch) nor the CPU rule (over
    0.8 of the block in its worker) ever catches it, and its strip would
    look healthy with its audio dry. The rule: more than half of the chunks
    offered over the last second came back late (at least fewestChunks
    offered). Chunks not offered because the worker was still behind an
    earlier one count for neither side: a worker held up by a hiccup falls
    behind, it does not answer late, so a pause of a few hundred
    milliseconds leaves this rule alone. A machine's late wake-ups make a
    healthy plug-in late on a few blocks in a hundred, far below half.

    Looked at now and then, off the audio thread. */
class LateWatch
{
public:
    /** Long enough that a burst of late wake-ups does not decide; short
        enough that the user hears the dry audio explained within a second. */
    static constexpr std::uint32_t windowMs = 1000;

    /** Fewer chunks than this in a window (a chain that hardly ran) decide nothing. */
    static constexpr std::uint32_t fewestChunks = 8;

    /** The rule, over the counts at a window's start and end. */
    static constexpr bool missesMost (ChunkCounts from, ChunkCounts to) noexcept
    {
        const std::uint32_t offered = to.offered - from.offered;
        std::uint32_t late = to.late - from.late;
        // The two counts are read one after the other while the audio runs on.
        if (late > offered)
            late = offered;
        return offered >= fewestChunks && 2 * (std::uint64_t) late > offered;
    }

    /** One look at the counts at `nowMs` (a wrapping millisecond counter):
        true when, over the span back to the newest earlier look at least
        windowMs old, the plug-in missed most of its chunks. False until
        such a look exists. */
    bool judge (ChunkCounts now, std::uint32_t nowMs) noexcept
    {
        // The newest look old enough to start the window; older ones can
        // never start one again.
        int base = -1;
        for (int i = count - 1; i >= 0; --i)
            if (nowMs - at (i).ms >= windowMs)
            {
                base = i;
                break;
            }

        bool verdict = false;
        if (base >= 0)
        {
            verdict = missesMost (at (base).counts, now);
            first = (first + base) % maxLooks;
            count -= base;
        }

        // Looks closer together than this would fill the ring with less than a window.
        if (count == 0 || nowMs - at (count - 1).ms >= windowMs / 8)
        {
            if (count == maxLooks)
            {
                first = (first + 1) % maxLooks;
                --count;
            }
            looks[(size_t) ((first + count) % maxLooks)] = { nowMs, now };
            ++count;
        }
        return verdict;
    }

    /** Forgets every look: the next window starts now (a plug-in that was
        bypassed or faulted meanwhile is judged on its own running again). */
    void restart() noexcept { count = 0; }

private:
    struct Look
    {
        std::uint32_t ms = 0;
        ChunkCounts counts;
    };

    static constexpr int maxLooks = 16;

    const Look& at (int i) const noexcept { return looks[(size_t) ((first + i) % maxLooks)]; }

    std::array<Look, maxLooks> looks {};
    int first = 0, count = 0;
};
} // namespace cindral::sandbox
