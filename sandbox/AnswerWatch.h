#pragma once

#include <cstdint>

namespace cindral::sandbox
{
/** Tells a worker that has stopped from one that is only late, by the
    worker's own progress: the chunk the host offered last (`seq`) against
    the last one the worker answered (`ack`), looked at now and then off the
    audio thread.

    A worker that owes an answer and has answered nothing for `graceMs` has
    stopped. A late answer, or one worker held up by the machine for a few
    tens of milliseconds, is progress all the same: its missed chunks pass
    dry and it carries on by itself. Counting the audio thread's misses in a
    row would give up on a healthy plug-in after a single hiccup. */
class AnswerWatch
{
public:
    /** Long enough to ride out a busy machine's hiccup, short enough that a
        plug-in that hangs is given up on before anyone looks for why. */
    static constexpr std::uint32_t graceMs = 500;

    /** How often the worker's progress is looked at. */
    static constexpr int lookEveryMs = 50;

    /** One look at the block at `nowMs` (a wrapping millisecond counter):
        true once the worker has owed an answer for graceMs without giving
        any. */
    bool hasStopped (std::int32_t seq, std::int32_t ack, std::uint32_t nowMs) noexcept
    {
        if (seq == ack)
        {
            owing = false;
            lastAck = ack;
            return false;
        }

        if (! owing || ack != lastAck)
        {
            owing = true;
            lastAck = ack;
            since = nowMs;
            return false;
        }

        return nowMs - since >= graceMs;
    }

private:
    std::int32_t lastAck = 0;
    std::uint32_t since = 0;
    bool owing = false;
};
} // namespace cindral::sandbox
