#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace cindral::sandbox
{
/** What the audio thread counted for one sandboxed plug-in since it began,
    each count wrapping around. */
struct ChunkCounts
{
    std::uint32_t offered = 0;   ///< chunks handed to the worker and waited for as long as a chunk of their own is
    std::uint32_t late = 0;      ///< of those, chunks whose answer had not come when that wait ended
    std::uint32_t asked = 0;     ///< every chunk the plug-in was to play, a dry one included
    std::uint32_t cut = 0;       ///< of those, chunks that passed dry because the callback's time ran out before their own wait did
};

/** Tells a plug-in that keeps answering, but too late to be heard, from one
    that is late now and then, and both from one that passes dry because the
    plug-ins before it in the callback used up the time.

    A plug-in that needs more of the block than it is waited for passes dry
    on nearly every block while it goes on answering, so neither the stall
    rule (no answer at all, AnswerWatch) nor the CPU rule (over 0.8 of the
    block in its worker) ever catches it, and its strip would look healthy
    with its audio dry. The rule: more than half of the chunks it was given
    its own full wait for came back late over the last second (at least
    fewestChunks of them). Chunks not offered because the worker was still
    behind an earlier one count for neither side: a worker held up by a
    hiccup falls behind, it does not answer late, so a pause of a few
    hundred milliseconds leaves this rule alone. A machine's late wake-ups
    make a healthy plug-in late on a few blocks in a hundred, far below half.

    A chunk whose wait the callback cut short (the chain before it took the
    time) says nothing about the plug-in and is never held against it. When
    such chunks are more than one in cutShareDenominator of those the
    plug-in was to play, the chain needs more time than the buffer gives,
    which its user must be told, not left to hear.

    Judged over the span back to the newest earlier look at least windowMs
    old; until one exists (the plug-in has just started, or started again),
    over the span back to the first look, once that is at least
    firstWindowMs old. Looked at every third of a second, a plug-in that
    misses every chunk from some moment on is told within a second of its
    first late chunk, and one that does so from its first block within a
    second of its start.

    Looked at now and then, off the audio thread. */
class LateWatch
{
public:
    /** Long enough that a burst of late wake-ups does not decide; short
        enough that the user hears the dry audio explained within a second. */
    static constexpr std::uint32_t windowMs = 1000;

    /** The shortest span judged, while no look is windowMs old. */
    static constexpr std::uint32_t firstWindowMs = windowMs / 2;

    /** Fewer chunks than this in a window (a chain that hardly ran) decide nothing. */
    static constexpr std::uint32_t fewestChunks = 8;

    /** More than one dry chunk in this many, for want of the callback's time, is told. */
    static constexpr std::uint32_t cutShareDenominator = 10;

    /** What one look found. */
    struct Verdict
    {
        bool missesMost = false;   ///< answers too late on most of the chunks it was fully waited for
        bool cutOften = false;     ///< passes dry too often because the chain before it used the time
    };

    /** The lateness rule, over the counts at a window's start and end. */
    static constexpr bool missesMost (ChunkCounts from, ChunkCounts to) noexcept
    {
        const std::uint32_t offered = to.offered - from.offered;
        std::uint32_t late = to.late - from.late;
        // The two counts are read one after the other while the audio runs on.
        if (late > offered)
            late = offered;
        return offered >= fewestChunks && 2 * (std::uint64_t) late > offered;
    }

    /** The rule for a chain short of time, over the same counts. */
    static constexpr bool cutOften (ChunkCounts from, ChunkCounts to) noexcept
    {
        const std::uint32_t asked = to.asked - from.asked;
        std::uint32_t cut = to.cut - from.cut;
        if (cut > asked)
            cut = asked;
        return asked >= fewestChunks && cutShareDenominator * (std::uint64_t) cut > asked;
    }

    /** One look at the counts at `nowMs` (a wrapping millisecond counter):
        what the plug-in did over the span back to the window's start
        (above); nothing while no look is old enough. */
    Verdict judge (ChunkCounts now, std::uint32_t nowMs) noexcept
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
        if (base < 0 && count > 0 && nowMs - at (0).ms >= firstWindowMs)
            base = 0;

        Verdict verdict;
        if (base >= 0)
        {
            verdict = { missesMost (at (base).counts, now), cutOften (at (base).counts, now) };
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

    /** Of the plug-ins found to miss most chunks at one look, which are told:
        `ownShares` holds each one's own work as its worker measured it, and
        `waitShare` what its own wait allows, both as shares of the block.
        A plug-in whose own work is more than its wait allows is too slow on
        any machine. While such a one is late beside the others, they were
        late for the time it took from the machine: they are not told now,
        and are judged again without it. When none is, every late one is
        told: the machine is too slow for all of them. */
    static std::vector<bool> toldOfLateness (const std::vector<float>& ownShares, float waitShare)
    {
        const bool anyTooSlow = std::any_of (ownShares.begin(), ownShares.end(), [waitShare] (float s) { return s > waitShare; });
        std::vector<bool> told;
        for (const auto share : ownShares)
            told.push_back (! anyTooSlow || share > waitShare);
        return told;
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
