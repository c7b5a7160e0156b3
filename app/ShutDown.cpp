// The shutdown of the application, in its binding order: the session is
// autosaved while the window still exists, telemetry is closed with the
// sender's thread stopped first, the device state is saved, the window goes
// before the engine it shows, the audio stops before the engine is deleted,
// the settings are saved, and only then does the marker go: a run that did
// not get this far starts the next one in safe mode.

#include "app/CindralApplication.h"

#include "app/MainWindow.h"
#include "app/core/AudioDevice.h"
#include "app/core/Autosave.h"
#include "app/core/Settings.h"
#include "engine/AudioEngine.h"
#include "platform/DeviceWatch.h"
#include "halvoui/Fonts.h"
#include "halvoui/HelpCards.h"
#include "model/Session.h"
#include "sandbox/SandboxProcess.h"
#include "sandbox/SandboxWorker.h"
#include "telemetry/Sender.h"
#include "telemetry/Session.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/main/MainComponent.h"

namespace cindral
{
void CindralApplication::shutdown()
{
    stopTimer();

    if (sandboxWorker != nullptr)                                          // 1
    {
        sandboxWorker.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        return;
    }

    if (mainWindow != nullptr && mainWindow->controller != nullptr)        // 2
    {
        mainWindow->controller->autosave();
        // Set-up, desk and remote windows show the engine and its device
        // manager: they go now, not in the framework's clean-up after it.
        mainWindow->controller->windows().closeLaunched();
    }

    halvo::telemetry::Sender::get().stopTimer();                           // 3
    halvo::telemetry::Sender::get().stop (6000);

    privacyPrompter.reset();                                               // 4

    auto& telemetrySession = halvo::telemetry::Session::get();
    if (engine != nullptr)                                                 // 5
        telemetrySession.setAudioSettings (engine->sampleRate.load(), engine->blockSize.load());
    telemetrySession.close();                                              // 6, 7

    if (engine != nullptr)                                                 // 8
    {
        if (properties != nullptr)
            if (auto state = engine->deviceManager.createStateXml())
                properties->file().setValue ("audioDevice", state.get());
        engine->knownPlugins.removeChangeListener (this);
    }

    halvoui::removeHelpCards();                                            // 9

    mainWindow.reset();                                                    // 10

    deviceWatch.reset();                                                   // 11
    if (engine != nullptr)
        shell::closeAudioDevice (*engine);
    engine.reset();

    // Workers that did not quit when asked are killed after a short grace:
    // give that a moment, so that none is left for the next start to sweep.
    sandbox::SandboxProcess::waitForEndedWorkers (1000);

    if (properties != nullptr)                                             // 12
        properties->saveIfNeeded();

    if (marker != nullptr)                                                 // 13
        shell::endRunningMarker (*marker);

    if (lookAndFeel != nullptr)                                            // 14
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        lookAndFeel.reset();
        halvoui::releaseFonts();
    }
}
} // namespace cindral
