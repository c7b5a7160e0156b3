/*
 * Turns a process into a sandbox worker when its arguments ask for it, and ties its life to the
 * host's. The host's process id is read out of the pipe name on the command line and handed to the
 * platform's host watch. A worker starts in a fixed order: the kernel's tie to the host, JUCE, the
 * orderly host watch, the worker and its connection, then the message loop until something stops
 * it.
 */
#include "sandbox/SandboxChild.h"

#include "platform/HostWatch.h"
#include "sandbox/Protocol.h"
#include "sandbox/SandboxNames.h"
#include "sandbox/SandboxWorker.h"

namespace cindral::sandbox
{
bool isSandboxChildCommandLine (const juce::String& commandLine)
{
    return commandLine.contains (workerArgumentId);
}

pid_t hostOfCommandLine (const juce::String& commandLine)
{
    const auto prefix = "--" + juce::String (workerArgumentId) + ":";
    const auto trimmed = commandLine.trim();
    if (! trimmed.startsWith (prefix))
        return 0;
    // The name ends at the first space, as more arguments may follow. ownerOf knows pipes by file
    // name, hence the suffix: p, 000004d2, 16 more digits and _in give host 1234.
    const auto pipe = trimmed.substring (prefix.length()).upToFirstOccurrenceOf (" ", false, false).trim();
    return pipe.isEmpty() ? 0 : names::ownerOf (pipe + "_in");
}

bool endWithHost (const juce::String& commandLine, std::function<void()> quit)
{
    // The pipe notices a dead host only after its pings time out; a worker
    // must not outlive a killed host by that long.
    return platform::endWithHost (hostOfCommandLine (commandLine), std::move (quit), hostDeathGraceMs);
}

namespace
{
    juce::String commandLineOf (int argc, char** argv)
    {
        // The program path is left out: hostOfCommandLine needs the worker argument to come first.
        juce::StringArray arguments;
        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));
        return arguments.joinIntoString (" ");
    }
} // namespace

bool killWithHostIfWorker (int argc, char** argv)
{
    const auto commandLine = commandLineOf (argc, argv);
    return ! isSandboxChildCommandLine (commandLine) || platform::killWithHost (hostOfCommandLine (commandLine));
}

int runSandboxChildIfAsked (int argc, char** argv)
{
    const auto commandLine = commandLineOf (argc, argv);
    if (! isSandboxChildCommandLine (commandLine))
        return -1;
    if (! killWithHostIfWorker (argc, argv))
        return 1;

    juce::ScopedJuceInitialiser_GUI juce;
    auto* messages = juce::MessageManager::getInstance();
    if (! endWithHost (commandLine, [messages] { messages->stopDispatchLoop(); }))
        return 1;
    auto worker = std::make_unique<SandboxWorker> ([messages] { messages->stopDispatchLoop(); });
    worker->endProcessWhenHostIsLost (orphanGraceMs);
    if (! worker->connect (commandLine))
        return 1;

    messages->runDispatchLoop();
    worker.reset();
    return 0;
}
} // namespace cindral::sandbox
