#pragma once

#include "platform/AudioThread.h"
#include "platform/Clock.h"

#include <juce_core/juce_core.h>

#include <semaphore.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <limits>
#include <memory>
#include <vector>

namespace testing_support
{
/** What a machine allows a series of sandboxed plug-ins, without Pondera:
    a paced thread that, each period, wakes one busy partner thread after
    another through a semaphore and sleeps until each answers, as the
    callback does with its workers. Each partner spins for its share of the
    period, as the test plug-in's Busy mode does. The wake-ups on both sides
    are what a real series pays besides the plug-ins' own work, and a busy
    machine makes them late: a verdict on a real series judges against this
    one, measured in the same run. */
class BareSeries
{
public:
    enum class Order
    {
        series,   ///< each partner woken when the one before it has answered, as plug-ins on one chain
        side      ///< all woken at once, then each awaited, as plug-ins on different channels
    };

    /** `shares`: each partner's busy share of the period, in series order. */
    BareSeries (double periodSeconds, std::vector<float> shares, int devicePriority, int partnerPriority,
                Order order = Order::series)
        : period ((std::int64_t) (periodSeconds * (double) platform::clockTicksPerSecond())),
          devicePriority (devicePriority),
          order (order)
    {
        for (const auto share : shares)
        {
            partners.push_back (std::make_unique<Partner> ((std::int64_t) ((double) share * (double) period)));
            platform::startAudioThread (*partners.back(), partnerPriority);
        }
    }

    ~BareSeries()
    {
        for (auto& p : partners)
        {
            p->signalThreadShouldExit();
            sem_post (&p->go);
            p->stopThread (1000);
        }
    }

    /** From now on the device waits for each partner as a callback waits for
        a sandboxed plug-in: until `ownTicks` after waking it, never past the
        period's deadline; then it wakes the next one while the late partner
        spins on beside it. A partner still busy when its next period comes is
        not woken in that one, nor one whose work can no longer end by the
        deadline, except that after `remeasureAfter` such periods in a row one
        partner a period is woken all the same, as a held-back plug-in is
        offered a block to be measured again. `untilTicks` holds the next
        run's deadlines, one a period from its start (the last one holds for
        any periods beyond): the deadlines the callback had, so that what a
        late partner costs the ones after it is the machine's, as it is for a
        real series, and not taken for the product's. */
    void waitAsACallback (std::int64_t ownTicks, std::vector<std::int64_t> untilTicks, int remeasureAfter) noexcept
    {
        ownWait = ownTicks;
        deadlines = std::move (untilTicks);
        remeasureAfterHeldBack = remeasureAfter;
    }

    /** Runs `count` paced periods; afterwards finishedBy (k, t) tells how many
        of them had partner k's answer back within t of the period's start. */
    void run (int count)
    {
        Device device (*this, count);
        platform::startAudioThread (device, devicePriority);
        while (device.isThreadRunning())
            juce::Thread::sleep (10);
    }

    /** Periods run so far in which partner k had not answered by `ticks`
        after the period's start (platform::clockTicks units). */
    int notDoneBy (size_t k, std::int64_t ticks) const
    {
        const auto& done = finished[k];
        return (int) std::count_if (done.begin(), done.end(), [ticks] (std::int64_t t) { return t > ticks; });
    }

    /** Periods in which partner k, waited for as a callback waits, had not
        answered within its own wait of being woken or by that period's
        deadline: what a plug-in in its place would have had to wait for at
        most. Over periods [from, to). */
    int lateAsWaited (size_t k, size_t from = 0, size_t to = std::numeric_limits<size_t>::max()) const
    {
        int late = 0;
        const auto end = std::min ({ to, finished[k].size(), waitedUntil.size() });
        for (size_t b = from; b < end; ++b)
            late += finished[k][b] > std::min (woken[k][b] + ownWait, waitedUntil[b]) ? 1 : 0;
        return late;
    }

    /** Periods in which the thread woke later than `ticks` past its time. */
    int wokeLaterThan (std::int64_t ticks) const
    {
        return (int) std::count_if (wakeLate.begin(), wakeLate.end(), [ticks] (std::int64_t t) { return t > ticks; });
    }

    int periodsRun() const noexcept { return (int) wakeLate.size(); }

private:
    struct Partner : juce::Thread
    {
        explicit Partner (std::int64_t work) : juce::Thread ("bare partner"), busyTicks (work)
        {
            sem_init (&go, 0, 0);
            sem_init (&back, 0, 0);
        }
        ~Partner() override
        {
            sem_destroy (&go);
            sem_destroy (&back);
        }

        void run() override
        {
            while (! threadShouldExit())
            {
                if (sem_wait (&go) != 0)
                    continue;
                if (threadShouldExit())
                    break;
                const auto until = platform::clockTicks() + busyTicks;
                while (platform::clockTicks() < until) {}
                // Posted before it is marked idle, so that the device, seeing
                // it idle, finds any answer it stopped waiting for and drops it.
                sem_post (&back);
                busy.store (false);
            }
        }

        const std::int64_t busyTicks;
        sem_t go {}, back {};
        std::atomic<bool> busy { false };
    };

    struct Device : juce::Thread
    {
        Device (BareSeries& s, int n) : juce::Thread ("bare device"), series (s), count (n) {}

        void run() override
        {
            auto& s = series;
            s.finished.resize (s.partners.size());
            s.woken.resize (s.partners.size());
            s.woke.assign (s.partners.size(), false);
            s.heldBack.resize (s.partners.size(), 0);
            auto next = platform::clockTicks() + s.period;
            for (int b = 0; b < count; ++b, next += s.period)
            {
                const timespec at { (time_t) (next / 1000000000), (long) (next % 1000000000) };
                while (::clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
                const auto start = platform::clockTicks();
                s.wakeLate.push_back (start - next);
                deadline = s.deadlines.empty() ? s.period : s.deadlines[std::min ((size_t) b, s.deadlines.size() - 1)];
                s.waitedUntil.push_back (deadline);
                remeasured = false;
                auto& woke = s.woke;
                if (s.order == Order::side)
                    for (size_t k = 0; k < s.partners.size(); ++k)
                        woke[k] = wake (k, start);
                for (size_t k = 0; k < s.partners.size(); ++k)
                {
                    auto& p = *s.partners[k];
                    if (s.order == Order::series)
                        woke[k] = wake (k, start);
                    if (! woke[k])
                    {
                        s.finished[k].push_back (notBack);
                        continue;
                    }
                    // Bounded, so that a partner never answering cannot hang the test.
                    auto giveUp = platform::clockTicks() + 50 * s.period;
                    if (s.ownWait > 0)
                        giveUp = std::min (start + s.woken[k].back() + s.ownWait, start + deadline);
                    const timespec until { (time_t) (giveUp / 1000000000), (long) (giveUp % 1000000000) };
                    int got = -1;
                    while ((got = sem_clockwait (&p.back, CLOCK_MONOTONIC, &until)) != 0 && errno == EINTR) {}
                    s.finished[k].push_back (got == 0 ? platform::clockTicks() - start : notBack);
                }
            }
        }

        /** Wakes partner k unless, waited for as a callback waits, it has no
            time left for its work and is not the one measured again this
            period, or it is still busy with an earlier period. */
        bool wake (size_t k, std::int64_t start)
        {
            auto& s = series;
            auto& p = *s.partners[k];
            const auto now = platform::clockTicks() - start;
            s.woken[k].push_back (now);
            if (s.ownWait > 0)
            {
                auto& held = s.heldBack[k];
                if (now + p.busyTicks > deadline)
                {
                    held = std::min (held + 1, s.remeasureAfterHeldBack);
                    if (held < s.remeasureAfterHeldBack || remeasured)
                        return false;
                    remeasured = true;
                }
                held = 0;
                if (p.busy.load())
                    return false;
            }
            while (sem_trywait (&p.back) == 0) {}
            p.busy.store (true);
            sem_post (&p.go);
            return true;
        }

        BareSeries& series;
        const int count;
        std::int64_t deadline = 0;  // this period's, from its start
        bool remeasured = false;    // this period's: a held-back partner was woken to be measured
    };

    const std::int64_t period;
    const int devicePriority;
    const Order order;
    std::vector<std::unique_ptr<Partner>> partners;
    std::vector<std::vector<std::int64_t>> finished, woken;   // per partner, per period, from the period's start
    std::vector<std::int64_t> wakeLate;
    std::vector<std::int64_t> waitedUntil;     // per period, its deadline from its start
    std::vector<bool> woke;                    // this period's, per partner
    std::vector<int> heldBack;                 // per partner, periods in a row not woken for want of time
    std::int64_t ownWait = 0;                  // 0: each partner is waited for until it answers
    std::vector<std::int64_t> deadlines;       // the next run's, per period
    int remeasureAfterHeldBack = 0;

    /** A period's finish for a partner that did not answer while waited for. */
    static constexpr std::int64_t notBack = std::numeric_limits<std::int64_t>::max() / 2;
};
} // namespace testing_support
