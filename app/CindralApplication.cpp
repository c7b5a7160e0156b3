#include "app/CindralApplication.h"

#include "app/MainWindow.h"
#include "platform/Signals.h"
#include "sandbox/SandboxChild.h"
#include "sandbox/SandboxNames.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxWorker.h"

namespace cindral
{
CindralApplication::CindralApplication() = default;
CindralApplication::~CindralApplication() = default;

bool CindralApplication::moreThanOneInstanceAllowed()
{
    // Any number of sandbox children run beside the one application.
    return sandbox::isSandboxChildCommandLine (getCommandLineParameters());
}

void CindralApplication::initialise (const juce::String& commandLine)
{
    platform::ignoreSigpipe();

    if (sandbox::isSandboxChildCommandLine (commandLine))
    {
        startSandboxChild (commandLine);
        return;
    }

    platform::watchForTermination();

    // What the workers of a host that was killed left behind (shared blocks,
    // semaphores, pipes, temporary folders) is nobody's any more.
    sandbox::names::removeLeftoversOfDeadHosts();

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    startTimer (100);
}

bool CindralApplication::startSandboxChild (const juce::String& commandLine)
{
    // A child only serves its host: no settings, marker, engine or window.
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

void CindralApplication::shutdown()
{
    if (sandboxWorker != nullptr || sandbox::isSandboxChildCommandLine (getCommandLineParameters()))
    {
        sandboxWorker.reset();
        return;
    }

    stopTimer();
    mainWindow.reset();

    // Workers that did not quit when asked are killed after a short grace:
    // give that a moment, so that none is left for the next start to sweep.
    sandbox::SandboxProcess::waitForEndedWorkers (1000);
}

void CindralApplication::systemRequestedQuit()
{
    // A child ends only when its host connection ends.
    if (sandboxWorker != nullptr)
        return;
    quit();
}

void CindralApplication::timerCallback()
{
    if (platform::terminationRequested())
    {
        stopTimer();
        systemRequestedQuit();
    }
}
} // namespace cindral
