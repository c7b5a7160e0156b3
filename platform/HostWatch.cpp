#include "platform/HostWatch.h"

#include "platform/ChildProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <system_error>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace platform
{
namespace
{
    bool hostRuns (pid_t host)
    {
        return ::kill (host, 0) == 0 || errno == EPERM;
    }

    int openProcessHandle (pid_t host)
    {
#ifdef SYS_pidfd_open
        return (int) ::syscall (SYS_pidfd_open, host, 0);
#else
        errno = ENOSYS;
        return -1;
#endif
    }

    [[noreturn]] void endAfter (const std::function<void()>& onHostGone, int graceMs)
    {
        // The deadline runs on its own: an orderly quit that blocks must not hold it up.
        std::thread ([graceMs]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (graceMs > 0 ? graceMs : 0));
            ::_exit (0);
        }).detach();
        if (onHostGone)
            onHostGone();
        for (;;)
            std::this_thread::sleep_for (std::chrono::seconds (1));
    }
} // namespace

bool endWithHost (pid_t host, std::function<void()> onHostGone, int graceMs)
{
    if (host <= 1)
        return false;

    const int handle = openProcessHandle (host);
    const int openError = errno;
    // Asked after the handle is open: while the host is still our parent it
    // cannot have ended, so the handle is the host's and not a process that
    // took over its number. A host that is not our parent (a wrapper started
    // us) is only believed while it runs.
    const bool parentIsHost = ::getppid() == host;
    if (handle < 0 && openError == ESRCH)
        return false;
    if (! parentIsHost && ! hostRuns (host))
    {
        if (handle >= 0)
            ::close (handle);
        return false;
    }

    try
    {
        // The handle wakes the watch at once where the kernel tells; a host
        // with many threads does not always, so the parent id is looked at
        // every 100 ms as well: it changes once the whole host has gone.
        const pid_t parent = ::getppid();
        std::thread ([handle, host, parent, parentIsHost, onHostGone, graceMs]
        {
            for (;;)
            {
                if (handle >= 0)
                {
                    pollfd watched { handle, POLLIN, 0 };
                    if (::poll (&watched, 1, 100) > 0)
                        break;
                }
                else
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (100));
                }
                if (::getppid() != parent || (! parentIsHost && ! hostRuns (host)))
                    break;
            }
            endAfter (onHostGone, graceMs);
        }).detach();
    }
    catch (const std::system_error&)
    {
        if (handle >= 0)
            ::close (handle);
    }
    return true;
}

bool killWithHost (pid_t host)
{
    const char* lasts = std::getenv (parentThreadLastsVariable);
    const bool threadLasts = lasts != nullptr && std::strcmp (lasts, "1") == 0;
    ::unsetenv (parentThreadLastsVariable);
    if (host <= 1 || ! threadLasts || ::getppid() != host)
        return true;

    if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0)
        return true;
    // A host that ended before the request gave this process to another
    // parent already, and no signal will come.
    return ::getppid() == host;
}
} // namespace platform
