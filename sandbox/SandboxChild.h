#pragma once

#include <juce_core/juce_core.h>

namespace cindral::sandbox
{
/** True when a command line asks this process to be a sandbox worker. */
bool isSandboxChildCommandLine (const juce::String& commandLine);

/** For executables without an application object (test programs, tools):
    when the arguments hold the worker argument, serves as a sandbox worker
    until the host goes and returns the exit code; otherwise returns -1. */
int runSandboxChildIfAsked (int argc, char** argv);

/** How long a worker whose host is gone waits for its own orderly end
    before ending the process from the connection side. */
inline constexpr int orphanGraceMs = 2000;
} // namespace cindral::sandbox
