#pragma once

#include <functional>

#include <sys/types.h>

namespace platform
{
/** Makes this process end with the process that started it.

    A helper process whose host is gone serves nobody: once `host` has ended
    (however it ended, SIGKILL included), `onHostGone` runs on a thread of the
    watch's own, and `graceMs` later the process exits by itself if it is
    still there (its message thread may be stuck in foreign code).

    The watch holds a process handle to the host, and falls back to polling
    the parent id every 100 ms where the kernel has no such handles. It runs
    only once the helper is far enough to act on it; `killWithHost` covers
    the time before, and a helper that cannot act at all.

    Returns false, and starts nothing, when the host is already gone: the
    caller should end at once. */
bool endWithHost (pid_t host, std::function<void()> onHostGone, int graceMs);

/** Asks the kernel to SIGKILL this process the moment its host ends, when
    `host` is its parent and started it from a thread that lasts as long as
    itself (ChildProcess says so in the environment; the kernel's
    parent-death signal fires when the *thread* that started a child ends).
    Nothing in this process needs to run for it: it also ends a helper that
    is stopped (SIGSTOP), stuck, or still starting. Call it first thing in
    main; the variable is removed, so that what this process starts does not
    inherit it.

    Returns false when the host died before the request took hold: the
    caller should end at once. Where nothing can be asked (another parent,
    no such thread) it asks nothing and returns true. */
bool killWithHost (pid_t host);
} // namespace platform
