/*
 * Starts a counting thread through startAudioThread and checks that it really runs, whichever kind
 * of scheduling it was given.
 */
#include "platform/AudioThread.h"

#include <gtest/gtest.h>

namespace
{
class CountingThread : public juce::Thread
{
public:
    CountingThread() : Thread ("test audio") {}
    void run() override
    {
        while (! threadShouldExit())
        {
            ++turns;
            sleep (1);
        }
    }
    std::atomic<int> turns { 0 };
};
} // namespace

TEST (AudioThread, RunsWhetherOrNotRealtimeIsGranted)
{
    CountingThread thread;
    const auto kind = platform::startAudioThread (thread, 10);

    ASSERT_NE (kind, platform::AudioThreadKind::notStarted);
    // The wait is bounded, so a thread that started but never got to run fails the check below
    // instead of hanging the test.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (thread.turns.load() < 3 && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep (5);

    EXPECT_GE (thread.turns.load(), 3) << "started as " << platform::describe (kind) << " but never ran";
    EXPECT_TRUE (thread.stopThread (2000));
}
