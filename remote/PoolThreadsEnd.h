#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace cindral
{
/** Ends every thread of `pool` and waits up to `timeoutMs` in all for them.

    A juce::ThreadPool, when destroyed, gives each of its threads 500 ms to
    end and then kills it by force, which aborts the process; on a loaded
    machine a woken thread can stay unscheduled for longer than that. Here
    each thread is handed a job that tells its own thread to end, and the
    caller waits for them, so that the pool's own stop finds nothing left
    running. Call it with no jobs left, just before the pool is destroyed: a
    pool whose threads have ended runs no more jobs. True when every thread
    ended in time. */
inline bool endPoolThreads (juce::ThreadPool& pool, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);

    struct Shared
    {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<juce::Thread*> threads;
    };

    struct EndItsThread : juce::ThreadPoolJob
    {
        EndItsThread (std::shared_ptr<Shared> s, size_t n, Clock::time_point d)
            : juce::ThreadPoolJob ("end pool thread"), shared (std::move (s)), count (n), until (d) {}

        JobStatus runJob() override
        {
            auto* thread = juce::Thread::getCurrentThread();
            std::unique_lock<std::mutex> l (shared->lock);
            shared->threads.push_back (thread);
            shared->changed.notify_all();
            // Holds its thread until every thread has one of these, so that no
            // thread takes two and one is left running.
            shared->changed.wait_until (l, until, [this] { return shared->threads.size() >= count; });
            if (thread != nullptr)
                thread->signalThreadShouldExit();
            return jobHasFinished;
        }

        std::shared_ptr<Shared> shared;
        const size_t count;
        const Clock::time_point until;
    };

    const auto count = (size_t) pool.getNumThreads();
    auto shared = std::make_shared<Shared>();
    for (size_t i = 0; i < count; ++i)
        pool.addJob (new EndItsThread (shared, count, deadline), true);

    std::vector<juce::Thread*> threads;
    {
        std::unique_lock<std::mutex> l (shared->lock);
        shared->changed.wait_until (l, deadline, [&] { return shared->threads.size() >= count; });
        threads = shared->threads;
    }

    bool allEnded = threads.size() == count;
    for (auto* thread : threads)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
        if (thread == nullptr || ! thread->waitForThreadToExit ((int) juce::jmax ((long long) 1, (long long) left)))
            allEnded = false;
    }
    return allEnded;
}
} // namespace cindral
