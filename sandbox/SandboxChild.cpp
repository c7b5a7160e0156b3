#include "sandbox/SandboxChild.h"

#include "sandbox/Protocol.h"
#include "sandbox/SandboxWorker.h"

namespace cindral::sandbox
{
bool isSandboxChildCommandLine (const juce::String& commandLine)
{
    return commandLine.contains (workerArgumentId);
}

int runSandboxChildIfAsked (int argc, char** argv)
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));
    const auto commandLine = arguments.joinIntoString (" ");
    if (! isSandboxChildCommandLine (commandLine))
        return -1;

    juce::ScopedJuceInitialiser_GUI juce;
    auto* messages = juce::MessageManager::getInstance();
    auto worker = std::make_unique<SandboxWorker> ([messages] { messages->stopDispatchLoop(); });
    worker->endProcessWhenHostIsLost (orphanGraceMs);
    if (! worker->connect (commandLine))
        return 1;

    messages->runDispatchLoop();
    worker.reset();
    return 0;
}
} // namespace cindral::sandbox
