// The host's handle on a real worker process: this test executable started again.

#include "SandboxTestSupport.h"

#include "sandbox/Protocol.h"

#include <future>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace cindral::sandbox;
using sandbox_testing::SandboxTest;

namespace
{
class Process : public SandboxTest {};

juce::ValueTree unknownRequest() { return juce::ValueTree ("noSuchRequest"); }

/** Runs a call on another thread and reports how long it took. */
struct TimedCall
{
    TimedCall (SandboxProcess& process, int timeoutMs)
        : result (std::async (std::launch::async, [this, &process, timeoutMs]
          {
              thread = (int) ::gettid();
              entered = true;
              const auto start = juce::Time::getMillisecondCounterHiRes();
              auto reply = process.call (juce::ValueTree (msg::getState), timeoutMs);
              return std::make_pair (reply, juce::Time::getMillisecondCounterHiRes() - start);
          }))
    {
    }

    /** Waits until the calling thread is asleep inside the call: the request
        is sent and the reply awaited. */
    bool waitUntilWaiting (int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < deadline)
        {
            if (const int tid = thread.load(); tid > 0 && entered.load() && isAsleep (tid))
                return true;
            juce::Thread::sleep (2);
        }
        return false;
    }

    std::atomic<int> thread { 0 };
    std::atomic<bool> entered { false };
    std::future<std::pair<juce::ValueTree, double>> result;

private:
    static bool isAsleep (int tid)
    {
        // The third field of /proc/self/task/<tid>/stat is the thread's state.
        const auto stat = juce::File ("/proc/self/task/" + juce::String (tid) + "/stat").loadFileAsString();
        return stat.fromLastOccurrenceOf (")", false, false).trim().startsWith ("S");
    }
};
} // namespace

TEST_F (Process, CallBeforeLaunchReturnsNothing)
{
    SandboxProcess process;
    EXPECT_FALSE (process.isRunning());
    EXPECT_FALSE (process.call (unknownRequest(), 1000).isValid());
}

TEST_F (Process, IdsRiseFromOneAcrossTimeOutsAndALateReplyIsDropped)
{
    SandboxProcess process;
    juce::String error;
    ASSERT_TRUE (process.launch (error)) << error;
    ASSERT_TRUE (process.isRunning());
    EXPECT_GT (process.getWorkerPid(), 0);

    auto first = unknownRequest();
    const auto reply = process.call (first, 4000);
    ASSERT_TRUE (reply.isValid());
    EXPECT_EQ ((int) first[prop::id], 1);
    EXPECT_EQ (reply.getType(), msg::reply);
    EXPECT_EQ ((int) reply[prop::id], 1);
    EXPECT_EQ (reply[prop::error].toString(), "No plugin is loaded.");

    // A worker held still cannot answer id 2 in time; its late reply then
    // arrives while id 3 is awaited and must not count for it.
    ASSERT_EQ (::kill (process.getWorkerPid(), SIGSTOP), 0);
    EXPECT_FALSE (process.call (unknownRequest(), 100).isValid());
    ASSERT_EQ (::kill (process.getWorkerPid(), SIGCONT), 0);
    auto third = juce::ValueTree (msg::getState);
    const auto answer = process.call (third, 4000);
    ASSERT_TRUE (answer.isValid());
    EXPECT_EQ ((int) answer[prop::id], 3);
    EXPECT_EQ (answer[prop::error].toString(), "No plugin is loaded.");
    EXPECT_FALSE (answer.hasProperty (prop::ok));
}

TEST_F (Process, AHungWorkersCallEndsAtOnceWhenTheWorkerIsKilledOrStopped)
{
    // Time-outs far longer than the limits below, so that a limit only fails
    // when a call or a stop waited for its time-out or its grace: on a busy
    // machine a thread may go unscheduled for a second or two.
    constexpr int callTimeoutMs = 60000;
    constexpr int graceMs = 8000;
    constexpr double promptlyMs = graceMs / 2;

    struct Case
    {
        const char* what;
        bool stopFromHere;   // false: the worker is killed from outside
    };
    for (const auto& c : { Case { "killed", false }, Case { "stopped from another thread", true } })
    {
        SCOPED_TRACE (c.what);
        SandboxProcess::setStopGraceMs (graceMs);
        SandboxProcess process;
        juce::String error;
        ASSERT_TRUE (process.launch (error)) << error;

        // A stopped worker answers nothing, like a hung one.
        const int pid = process.getWorkerPid();
        ASSERT_EQ (::kill (pid, SIGSTOP), 0);
        TimedCall call (process, callTimeoutMs);
        ASSERT_TRUE (call.waitUntilWaiting (20000)) << "the call never started waiting";

        if (c.stopFromHere)
        {
            const auto started = juce::Time::getMillisecondCounterHiRes();
            process.stop();
            EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, promptlyMs) << "stopping a hung worker never waits out its grace";
        }
        else
        {
            ASSERT_EQ (::kill (pid, SIGKILL), 0);
        }

        const auto [reply, ms] = call.result.get();
        EXPECT_FALSE (reply.isValid());
        EXPECT_LT (ms, promptlyMs) << "the waiting call is woken, not left to its time-out";
        EXPECT_FALSE (process.isRunning());

        if (c.stopFromHere)
        {
            EXPECT_EQ (process.getWorkerPid(), 0);
            EXPECT_TRUE (SandboxProcess::waitForEndedWorkers (graceMs + 20000)) << "killed once its grace ran out";
            EXPECT_NE (::kill (pid, 0), 0) << "the worker must be gone, not left running";
        }

        // A call to a worker known dead returns at once.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (process.call (unknownRequest(), callTimeoutMs).isValid());
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, promptlyMs);
    }
}

TEST_F (Process, AWorkerThatCannotStartFailsTheLaunchWithTheSentence)
{
    for (auto* executable : { "/nonexistent/pondera-worker", "/bin/true" })
    {
        SandboxProcess::setWorkerExecutable (juce::File (executable));
        SandboxProcess process;
        juce::String error;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_FALSE (process.launch (error)) << executable;
        EXPECT_EQ (error, "The plugin sandbox couldn't be started.");
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, connectionTimeoutMs / 2.0) << "a child that died is not waited for";
        EXPECT_FALSE (process.isRunning());
        EXPECT_FALSE (process.call (unknownRequest(), 100).isValid());
    }
}

TEST_F (Process, AWorkerEndsWhenItsHostClosesThePipe)
{
    SandboxProcess process;
    juce::String error;
    ASSERT_TRUE (process.launch (error)) << error;
    const int pid = process.getWorkerPid();
    SandboxProcess::setStopGraceMs (5000);
    process.stop();
    EXPECT_TRUE (SandboxProcess::waitForEndedWorkers (4000)) << "the worker quit by itself, before its grace ran out";
    EXPECT_NE (::kill (pid, 0), 0);
}

TEST_F (Process, TheLeftoverCheckCollectsEveryEndedChildButBlamesOnlyOurs)
{
    // What JUCE's X11 layer leaves when its settings probe outlives its
    // 200 ms wait, beside a child of this executable that nobody collected.
    const auto endedChild = [] (const char* name)
    {
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            if (name != nullptr)
                ::prctl (PR_SET_NAME, name);
            ::_exit (0);
        }
        siginfo_t info {};
        EXPECT_EQ (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOWAIT), 0) << "ended, not yet collected";
        return pid;
    };
    const auto probe = endedChild ("gsettings");
    const auto ours = endedChild (nullptr);
    ASSERT_GT (probe, 0);
    ASSERT_GT (ours, 0);

    const auto left = testing_support::collectEndedChildren();
    ASSERT_EQ (left.size(), 1) << left.joinIntoString (", ");
    EXPECT_TRUE (left[0].startsWith (juce::String (ours) + " (")) << left[0];

    for (const auto pid : { probe, ours })
        EXPECT_EQ (::waitpid (pid, nullptr, WNOHANG), -1) << "collected: " << pid;
    EXPECT_TRUE (testing_support::collectEndedChildren().isEmpty());
}
