#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** The names a host gives what it makes for its workers: the shared audio
    blocks, their semaphores, the pipes and each worker's temporary folder.

    Every name carries the host's process id, so that a host starting after
    one that was killed can remove what the dead one left, and never touch
    what a live host (another instance, or this one) is using. */
namespace cindral::sandbox::names
{
/** A memory-backed folder for the shared audio blocks: the POSIX shared
    memory folder when it is a writable memory file system, else the user's
    runtime folder when it is one, else the temporary folder. A block on a
    disk-backed file system would be written back to disk under the audio. */
juce::File memoryFolder();

/** "cindral-<host pid>-<token>.shm" in the memory folder. */
juce::File sharedBlockFile (const juce::String& token, pid_t host);

/** "/cd<host pid>-<token>": a POSIX semaphore name. */
juce::String signalName (const juce::String& token, pid_t host);

/** "p", the host pid as 8 hexadecimal digits, then 16 random ones: longer
    than any pipe name made from one random 64-bit number, so that the sweep
    below never mistakes another program's pipe for ours. */
juce::String pipeName (pid_t host);

/** "cindral-<host pid>-w<token>" in the temporary folder: a worker's own
    temporary folder, removed by its host when the worker ends. */
juce::File workerTempFolder (const juce::String& token, pid_t host);

/** Where the pipes of a connection live ("/tmp/<name>_in" and "_out"). */
juce::File pipeFile (const juce::String& pipeName, const char* suffix);

/** Removes what workers of hosts that are no longer running left behind:
    shared blocks, semaphores, pipes and worker folders whose names carry a
    dead process id and that belong to this user. A pid that runs (whatever
    the program) keeps its files. Returns how many entries were removed. */
int removeLeftoversOfDeadHosts();

/** The host pid a leftover's name carries, or 0 when the name is none of ours. */
pid_t ownerOf (const juce::String& fileName);
} // namespace cindral::sandbox::names
