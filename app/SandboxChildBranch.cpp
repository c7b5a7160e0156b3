#include "app/CindralApplication.h"

#include "sandbox/SandboxChild.h"
#include "sandbox/SandboxWorker.h"

namespace cindral
{
bool CindralApplication::startSandboxChild (const juce::String& commandLine)
{
    // A child only serves its host: no settings, migration, telemetry, crash
    // reporter, marker, engine or window, so a crashing child can never put
    // the application into safe mode. Linux has no Dock to hide from.
    if (! sandbox::endWithHost (commandLine, [] { juce::JUCEApplicationBase::quit(); }))
    {
        quit();
        return false;
    }
    auto worker = std::make_unique<sandbox::SandboxWorker> ([] { juce::JUCEApplicationBase::quit(); });
    worker->endProcessWhenHostIsLost (sandbox::orphanGraceMs);
    if (! worker->connect (commandLine))
    {
        quit();
        return false;
    }
    sandboxWorker = std::move (worker);
    return true;
}
} // namespace cindral
