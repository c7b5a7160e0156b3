// The application executable started as a sandbox child.

#include "SandboxTestSupport.h"

#include "platform/ChildProcess.h"
#include "sandbox/PluginControls.h"
#include "sandbox/SandboxLoader.h"

using namespace cindral::sandbox;
using namespace sandbox_testing;

TEST_F (SandboxTest, TheApplicationServesAsAWorkerAndEndsWithItsHost)
{
    SandboxProcess::setWorkerExecutable (juce::File (PONDERA_APP_PATH));
    juce::String error;
    auto plugin = createSandboxedPlugin (describePlugin (testing_support::lv2::x42Delay), 48000.0, 256, 1, error);
    ASSERT_NE (plugin, nullptr) << error;
    EXPECT_FALSE (cindral::controls::list (*plugin).empty());

    // Read the pid now: the plug-in that leads to the process is gone after the reset.
    const int pid = plugin->getProcess()->getWorkerPid();
    // The grace outlasts the 4000 ms wait below, so a worker gone by then did not need the grace
    // to run out.
    SandboxProcess::setStopGraceMs (5000);
    plugin.reset();
    EXPECT_TRUE (SandboxProcess::waitForEndedWorkers (4000)) << "the child quit by itself";
    // Signal 0 delivers nothing and just looks the pid up; an unreaped child would still be found.
    EXPECT_NE (::kill (pid, 0), 0);
}

TEST_F (SandboxTest, AnApplicationChildWithoutAPipeQuitsAtOnce)
{
    platform::ChildProcess child;
    ASSERT_TRUE (child.start ({ PONDERA_APP_PATH, "--cindral-sandbox:" }));
    ASSERT_TRUE (child.waitForExit (5000)) << "a child without a host must not linger";
    // A crash would also end the wait above, so it is ruled out here.
    EXPECT_FALSE (child.endedBySignal());
}
