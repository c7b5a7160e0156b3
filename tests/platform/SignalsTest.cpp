/*
 * Checks that writing to a pipe without a reader fails with EPIPE instead of ending the process,
 * and that SIGTERM sets a flag.
 */
#include "platform/Signals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <unistd.h>

TEST (Signals, WritingToAClosedPipeReturnsAnErrorInsteadOfKilling)
{
    std::signal (SIGPIPE, SIG_DFL);   // the test main ignores it already, as the application does
    platform::ignoreSigpipe();

    int fds[2];
    ASSERT_EQ (pipe (fds), 0);
    close (fds[0]);

    const char byte = 'x';
    errno = 0;
    EXPECT_EQ (write (fds[1], &byte, 1), -1);
    EXPECT_EQ (errno, EPIPE);
    close (fds[1]);
}

TEST (Signals, TerminationBecomesAFlag)
{
    platform::watchForTermination();
    EXPECT_FALSE (platform::terminationRequested());
    // raise returns only after the handler has run, so the flag can be read at once.
    raise (SIGTERM);
    EXPECT_TRUE (platform::terminationRequested());
}
