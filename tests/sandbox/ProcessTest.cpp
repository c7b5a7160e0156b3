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
        : result (std::async (std::launch::async, [&process, timeoutMs]
          {
              const auto start = juce::Time::getMillisecondCounterHiRes();
              auto reply = process.call (juce::ValueTree (msg::getState), timeoutMs);
              return std::make_pair (reply, juce::Time::getMillisecondCounterHiRes() - start);
          }))
    {
    }

    std::future<std::pair<juce::ValueTree, double>> result;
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

TEST_F (Process, KillingTheWorkerMidCallEndsTheCallAtOnce)
{
    SandboxProcess process;
    juce::String error;
    ASSERT_TRUE (process.launch (error)) << error;

    // A stopped worker answers nothing, like a hung one.
    const int pid = process.getWorkerPid();
    ASSERT_EQ (::kill (pid, SIGSTOP), 0);
    TimedCall call (process, 20000);
    juce::Thread::sleep (100);
    ASSERT_EQ (::kill (pid, SIGKILL), 0);

    const auto [reply, ms] = call.result.get();
    EXPECT_FALSE (reply.isValid());
    EXPECT_LT (ms, 2000.0);
    EXPECT_FALSE (process.isRunning());

    const auto start = juce::Time::getMillisecondCounterHiRes();
    EXPECT_FALSE (process.call (unknownRequest(), 4000).isValid());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 50.0);
}

TEST_F (Process, StopFromAnotherThreadWakesTheWaiterAndEndsAHungWorker)
{
    SandboxProcess process;
    juce::String error;
    ASSERT_TRUE (process.launch (error)) << error;
    const int pid = process.getWorkerPid();
    ASSERT_EQ (::kill (pid, SIGSTOP), 0);

    TimedCall call (process, 20000);
    juce::Thread::sleep (100);
    const auto started = juce::Time::getMillisecondCounterHiRes();
    process.stop();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 150.0) << "stopping a hung worker never waits out its grace";

    const auto [reply, ms] = call.result.get();
    EXPECT_FALSE (reply.isValid());
    EXPECT_LT (ms, 2000.0);
    EXPECT_FALSE (process.isRunning());
    EXPECT_EQ (process.getWorkerPid(), 0);
    EXPECT_TRUE (SandboxProcess::waitForEndedWorkers (5000));
    EXPECT_NE (::kill (pid, 0), 0) << "the worker must be gone, not left running";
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
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0) << "a child that died is not waited for";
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
