#pragma once

#include "platform/AudioThread.h"
#include "platform/Clock.h"

#include <juce_core/juce_core.h>

#include <semaphore.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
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

    /** Periods in which partner k had not answered within `ownTicks` of being
        woken, or by `untilTicks` after the period's start: what a plug-in in
        its place would have had to wait for at most. */
    int lateFor (size_t k, std::int64_t ownTicks, std::int64_t untilTicks) const
    {
        return lateFor (k, ownTicks, untilTicks, 0, finished[k].size());
    }

    /** As lateFor, over periods [from, to) only. */
    int lateFor (size_t k, std::int64_t ownTicks, std::int64_t untilTicks, size_t from, size_t to) const
    {
        int late = 0;
        for (size_t b = from; b < std::min (to, finished[k].size()); ++b)
            late += finished[k][b] > std::min (woken[k][b] + ownTicks, untilTicks) ? 1 : 0;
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
                sem_post (&back);
            }
        }

        const std::int64_t busyTicks;
        sem_t go {}, back {};
    };

    struct Device : juce::Thread
    {
        Device (BareSeries& s, int n) : juce::Thread ("bare device"), series (s), count (n) {}

        void run() override
        {
            auto& s = series;
            s.finished.resize (s.partners.size());
            s.woken.resize (s.partners.size());
            auto next = platform::clockTicks() + s.period;
            for (int b = 0; b < count; ++b, next += s.period)
            {
                const timespec at { (time_t) (next / 1000000000), (long) (next % 1000000000) };
                while (::clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {}
                const auto start = platform::clockTicks();
                s.wakeLate.push_back (start - next);
                if (s.order == Order::side)
                    for (size_t k = 0; k < s.partners.size(); ++k)
                    {
                        s.woken[k].push_back (platform::clockTicks() - start);
                        sem_post (&s.partners[k]->go);
                    }
                for (size_t k = 0; k < s.partners.size(); ++k)
                {
                    auto& p = *s.partners[k];
                    if (s.order == Order::series)
                    {
                        s.woken[k].push_back (platform::clockTicks() - start);
                        sem_post (&p.go);
                    }
                    // Bounded, so that a partner never answering cannot hang the test.
                    const auto giveUp = platform::clockTicks() + 50 * s.period;
                    const timespec until { (time_t) (giveUp / 1000000000), (long) (giveUp % 1000000000) };
                    while (sem_clockwait (&p.back, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {}
                    s.finished[k].push_back (platform::clockTicks() - start);
                }
            }
        }

        BareSeries& series;
        const int count;
    };

    const std::int64_t period;
    const int devicePriority;
    const Order order;
    std::vector<std::unique_ptr<Partner>> partners;
    std::vector<std::vector<std::int64_t>> finished, woken;   // per partner, per period, from the period's start
    std::vector<std::int64_t> wakeLate;
};
} // namespace testing_support
