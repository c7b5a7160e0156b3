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
    const auto pid = app.getPid();
    ASSERT_GT (pid, 0);

    // Still running after start-up: it did not crash opening its window. A
    // child that already ended has been reaped and has no pid any more, and
    // kill (0, ...) would end this whole process group: stop here instead.
    ASSERT_FALSE (app.waitForExit (2000)) << "exited early with " << app.getExitStatus();

    ::kill (pid, SIGTERM);
    ASSERT_TRUE (app.waitForExit (10000)) << "did not quit after SIGTERM";
    EXPECT_EQ (app.getExitStatus(), 0);
}
