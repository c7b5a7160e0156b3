#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

TEST (Application, DemoModeStartsAndQuitsCleanlyOnTerminate)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs a display (run under xvfb-run)";

    platform::ChildProcess app;
    ASSERT_TRUE (app.start ({ PONDERA_APP_PATH, "--demo" }));

    // Still running after start-up: it did not crash opening its window.
    EXPECT_FALSE (app.waitForExit (2000)) << "exited early with " << app.getExitStatus();

    ::kill (app.getPid(), SIGTERM);
    ASSERT_TRUE (app.waitForExit (10000)) << "did not quit after SIGTERM";
    EXPECT_EQ (app.getExitStatus(), 0);
}
