#include "app/CindralApplication.h"

#include "app/MainWindow.h"
#include "app/core/Settings.h"
#include "engine/AudioEngine.h"
#include "platform/DeviceWatch.h"
#include "platform/Signals.h"
#include "sandbox/SandboxChild.h"
#include "sandbox/SandboxWorker.h"
#include "ui/CindralLookAndFeel.h"

namespace cindral
{
CindralApplication::CindralApplication()
{
    // Before anything slow at start-up (fonts, settings, the engine, the
    // device): a SIGTERM or Ctrl-C that arrives meanwhile becomes the flag
    // that quits through the orderly shutdown once the message loop runs,
    // instead of ending the process mid-start. A sandbox child keeps the
    // default: its host ends it.
    platform::ignoreSigpipe();
    if (! sandbox::isSandboxChildCommandLine (getCommandLineParameters()))
        platform::watchForTermination();
}

// Members go in reverse declaration order: worker, window, engine, marker,
// data folder, settings, look-and-feel. Shutdown has normally emptied them.
CindralApplication::~CindralApplication() = default;

CindralApplication* CindralApplication::running()
{
    return dynamic_cast<CindralApplication*> (juce::JUCEApplicationBase::getInstance());
}

bool CindralApplication::moreThanOneInstanceAllowed()
{
    // Any number of sandbox children run beside the one application.
    return sandbox::isSandboxChildCommandLine (getCommandLineParameters());
}

void CindralApplication::systemRequestedQuit()
{
    // A child ends only when its host connection ends.
    if (sandboxWorker != nullptr)
        return;
    quit();
}

void CindralApplication::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (engine == nullptr || properties == nullptr)
        return;

    // Saved at once, not after the settings' delay: a scan that ends in a
    // crash must not have to be repeated.
    if (auto xml = engine->knownPlugins.createXml())
        properties->file().setValue ("pluginList", xml.get());
    properties->saveIfNeeded();
}

void CindralApplication::timerCallback()
{
    // SIGTERM and Ctrl-C arrive as a flag: quitting from the signal handler
    // itself could not run the orderly shutdown.
    if (platform::terminationRequested())
    {
        stopTimer();
        systemRequestedQuit();
    }
}
} // namespace cindral
