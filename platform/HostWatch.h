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

    The kernel's parent-death signal is not used: it fires when the *thread*
    that started the child ends, and hosts start helpers from short-lived
    loader threads. The watch holds a process handle to the host instead, and
    falls back to polling the parent id every 100 ms where the kernel has no
    such handles.

    Returns false, and starts nothing, when the host is already gone: the
    caller should end at once. */
bool endWithHost (pid_t host, std::function<void()> onHostGone, int graceMs);
} // namespace platform
