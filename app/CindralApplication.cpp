#include "app/CindralApplication.h"

#include "app/MainWindow.h"
#include "platform/Signals.h"

namespace cindral
{
CindralApplication::CindralApplication() = default;
CindralApplication::~CindralApplication() = default;

void CindralApplication::initialise (const juce::String&)
{
    platform::ignoreSigpipe();
    platform::watchForTermination();

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    startTimer (100);
}

void CindralApplication::shutdown()
{
    stopTimer();
    mainWindow.reset();
}

void CindralApplication::systemRequestedQuit()
{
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
