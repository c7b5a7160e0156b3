/*
 * Checks endPoolThreads against real thread pools, once with a job that ends within the wait and
 * once with one that doesn't. An atomic flag keeps each job busy until the test lets it go.
 */
#include "remote/PoolThreadsEnd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
/** Notes whether JUCE killed a thread by force (it logs it before it does). */
struct KillWatch : juce::Logger
{
    // The logger is global to the process, so the watch must outlive the pool's destruction.
    KillWatch() { juce::Logger::setCurrentLogger (this); }
    ~KillWatch() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override
    {
        if (message.contains ("killing thread by force"))
            killed = true;
    }
    std::atomic<bool> killed { false };
};
} // namespace

TEST (PoolThreadsEnd, EveryThreadEndsByItselfEvenOneBusyLongerThanThePoolsOwnStopWaits)
{
    KillWatch watch;
    auto pool = std::make_unique<juce::ThreadPool> (4);
    std::atomic<bool> release { false };
    std::atomic<bool> started { false };
    pool->addJob (std::function<juce::ThreadPoolJob::JobStatus()> ([&]
    {
        started = true;
        while (! release.load())
            juce::Thread::sleep (1);
        return juce::ThreadPoolJob::jobHasFinished;
    }));
    // Makes sure a thread is really inside the job before the end is asked for.
    while (! started.load())
        juce::Thread::sleep (1);

    // Busy for three times the half second the pool's own stop gives a thread.
    std::thread releaser ([&] { juce::Thread::sleep (1500); release = true; });
    EXPECT_TRUE (cindral::endPoolThreads (*pool, 60000));
    releaser.join();

    // The pool is destroyed while the watch still listens.
    pool.reset();
    EXPECT_FALSE (watch.killed.load());
}

TEST (PoolThreadsEnd, AThreadThatNeverComesBackIsReportedAfterTheWait)
{
    auto pool = std::make_unique<juce::ThreadPool> (2);
    std::atomic<bool> release { false };
    pool->addJob (std::function<juce::ThreadPoolJob::JobStatus()> ([&]
    {
        while (! release.load())
            juce::Thread::sleep (1);
        return juce::ThreadPoolJob::jobHasFinished;
    }));
    EXPECT_FALSE (cindral::endPoolThreads (*pool, 300));
    release = true;
    // The job refers to release, which is destroyed before pool, so it must have finished before
    // the test returns.
    EXPECT_TRUE (pool->removeAllJobs (true, 60000));
}
