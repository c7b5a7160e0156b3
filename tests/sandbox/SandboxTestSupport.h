#pragma once

#include "sandbox/SandboxProcess.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <signal.h>

namespace sandbox_testing
{
using testing_support::describePlugin;

inline juce::PluginDescription testPlugin() { return describePlugin (testing_support::testPluginBundle().getFullPathName()); }

/** Sets an environment variable for the workers started while it lives. */
struct ScopedEnv
{
    ScopedEnv (const char* n, const char* value) : name (n) { setenv (name, value, 1); }
    ~ScopedEnv() { unsetenv (name); }
    const char* name;
};

/** Every test here starts real worker processes: none may be left behind. */
class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cindral::sandbox::SandboxProcess::setStopGraceMs (300);
        // A temporary folder of this test's own, so that what is left behind can be counted.
        privateTemp = testing_support::makeTempFolder ("sandbox-tmp");
        setenv ("TMPDIR", privateTemp.getFullPathName().toRawUTF8(), 1);
    }

    juce::File privateTemp;

    void TearDown() override
    {
        cindral::sandbox::SandboxProcess::setWorkerExecutable ({});
        // Stopping a worker does not wait for it; its watch collects it.
        EXPECT_TRUE (cindral::sandbox::SandboxProcess::waitForEndedWorkers (5000)) << "a worker outlived its grace";
        unsetenv ("TMPDIR");
        EXPECT_EQ (privateTemp.getNumberOfChildFiles (juce::File::findDirectories, "cindral-*"), 0)
            << "a worker's temporary folder was left behind";
        EXPECT_EQ (testing_support::collectEndedChildren().joinIntoString (", "), "")
            << "a worker process was left unreaped";
    }
};
} // namespace sandbox_testing
