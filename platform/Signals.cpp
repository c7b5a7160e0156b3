/*
 * Sets process-wide signal handling: SIGPIPE is ignored, while SIGTERM and SIGINT only set an
 * atomic flag that terminationRequested() reads.
 */
#include "platform/Signals.h"

#include <signal.h>

namespace platform
{
void ignoreSigpipe() noexcept
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset (&action.sa_mask);
    sigaction (SIGPIPE, &action, nullptr);
}
} // namespace platform

#include <atomic>

namespace platform
{
namespace
{
    std::atomic<bool> terminationFlag { false };

    // Does no more than store the flag, since a handler may interrupt any code, even code holding
    // a lock.
    void onTermination (int) { terminationFlag.store (true); }
}

void watchForTermination() noexcept
{
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
}

bool terminationRequested() noexcept
{
    return terminationFlag.load();
}
} // namespace platform
