/*
 * Wraps a POSIX named semaphore so that a post through one handle releases a wait on another
 * handle opened by the same name; failures come back as return values.
 */
#include "sandbox/IpcSignal.h"

#include <cerrno>
#include <fcntl.h>

namespace cindral::sandbox
{
IpcSignal::~IpcSignal()
{
    close();
}

bool IpcSignal::create (const juce::String& newName)
{
    close();
    // O_EXCL refuses a name that still exists, so a leftover is removed first; finding none is no
    // error.
    sem_unlink (newName.toRawUTF8());
    auto* h = sem_open (newName.toRawUTF8(), O_CREAT | O_EXCL, 0600, 0u);
    if (h == SEM_FAILED)
        return false;

    name = newName;
    owner = true;
    handle = h;
    return true;
}

bool IpcSignal::open (const juce::String& newName)
{
    close();
    auto* h = sem_open (newName.toRawUTF8(), 0);
    if (h == SEM_FAILED)
        return false;

    name = newName;
    owner = false;
    handle = h;
    return true;
}

void IpcSignal::close()
{
    if (handle != nullptr)
        sem_close (handle);
    handle = nullptr;

    if (owner && name.isNotEmpty())
        sem_unlink (name.toRawUTF8());
    // The name is kept, so clearing this stops a second close from unlinking it again.
    owner = false;
}

void IpcSignal::post() noexcept
{
    if (handle != nullptr)
        sem_post (handle);
}

IpcSignal::WaitResult IpcSignal::wait() noexcept
{
    if (handle == nullptr)
        return WaitResult::failed;

    for (;;)
    {
        if (sem_wait (handle) == 0)
            return WaitResult::signalled;
        if (errno != EINTR)
            return WaitResult::failed;
    }
}
} // namespace cindral::sandbox
