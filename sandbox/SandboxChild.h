#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include <sys/types.h>

namespace cindral::sandbox
{
/** True when a command line asks this process to be a sandbox worker. */
bool isSandboxChildCommandLine (const juce::String& commandLine);

/** The host a worker's command line names (its pipe name carries the host's
    process id); 0 when it names none. */
pid_t hostOfCommandLine (const juce::String& commandLine);

/** Ends this worker process with its host: `quit` (any thread) asks for the
    orderly end, and the process exits by itself shortly after if that does
    not come. False when the host is already gone. */
bool endWithHost (const juce::String& commandLine, std::function<void()> quit);

/** First thing in a worker's main, before JUCE starts (which takes a
    second or more on a busy machine): the kernel ends this worker with its
    host from then on, also while it is stopped or still starting. False when
    the arguments ask for a worker whose host is already gone: the caller
    should end at once. True otherwise, also for a process that is no worker. */
bool killWithHostIfWorker (int argc, char** argv);

/** For executables without an application object (test programs, tools):
    when the arguments hold the worker argument, serves as a sandbox worker
    until the host goes and returns the exit code; otherwise returns -1. */
int runSandboxChildIfAsked (int argc, char** argv);

/** How long a worker whose host is gone waits for its own orderly end
    before ending the process from the connection side. */
inline constexpr int orphanGraceMs = 2000;

/** How long a worker whose host has died waits for its orderly end before
    the process exits anyway: together well within a second. */
inline constexpr int hostDeathGraceMs = 250;
} // namespace cindral::sandbox
