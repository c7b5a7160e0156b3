// Taking the main window down, and three small services the rest of the
// controller calls: redraw every strip, switch the skin, show an error.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "halvoui/CommandFinder.h"
#include "platform/DeviceWatch.h"
#include "halvoui/LearnPanel.h"
#include "halvoui/LookAndFeel.h"
#include "halvoui/Skin.h"
#include "halvoui/SkinChange.h"
#include "telemetry/Session.h"

#include <thread>

namespace cindral
{
namespace
{
    /** How long closing the window waits for a recording job (joining a
        take's stereo files, finishing its headers) that was told to stop.
        Jobs check their stop flag between chunks; one stuck on a drive that
        no longer answers must not keep the program from quitting. Its
        files stay as they are and are finished at the next start. */
    constexpr int recordingJobWaitMs = 3000;

    /** Tells the recording's job thread to stop and waits for it, in 5 ms
        steps, at most `limitMs`; joins it when it has ended. False when it
        is still busy at the limit. */
    bool stopRecordingJobs (Recording& recording, int limitMs)
    {
        recording.cancel.store (true);
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + limitMs;
        while (recording.busy.load() && juce::Time::getMillisecondCounterHiRes() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        if (recording.busy.load())
            return false;
        std::string ignored;
        recording.takeJobResult (ignored);   // joins the ended thread
        return true;
    }
} // namespace

MainComponent::~MainComponent()
{
    // The windows of their own outlive this one otherwise, until the
    // framework's last clean-up deletes them after the engine they show.
    ownedWindows.closeLaunched();

    remoteSide.server().stop();                                       // 1
    stopTimer();                                                       // 2

    if (engine.recording.isTakeRunning())                              // 3
        stopRecordingNow();

    if (! stopRecordingJobs (engine.recording, recordingJobWaitMs))    // 4
        juce::Logger::writeToLog ("A recording job did not stop in time; its take is finished at the next start.");

    if (context.userSettings != nullptr)                               // 5
        context.userSettings->saveIfNeeded();

    engine.deviceManager.removeMidiInputDeviceCallback ({}, this);     // 6

    engine.sceneManager.onChange = nullptr;                            // 7
    // The user keys' hooks hold a plain pointer to this window: a key fired
    // after it is gone (from MIDI or the engine) must find nothing to call.
    engine.userKeys.uiAction = nullptr;
    engine.userKeys.uiIsLit = nullptr;
    engine.userKeys.onChange = nullptr;

    if (auto* host = keyListenerHost.getComponent())                   // 8
        host->removeKeyListener (this);

    engine.removeChangeListener (this);                                // 9
    engine.deviceManager.removeChangeListener (this);
    if (auto* watch = context.deviceWatch)
    {
        watch->onDeviceLost = nullptr;
        watch->mayReopen = nullptr;
        watch->onDeviceHung = nullptr;
        watch->onDeviceAnswers = nullptr;
    }

    rememberCurrentRouting();                                          // 10

    ownedWindows.forgetAll();                                     // 11

    // The user key editor works on the engine, which may go soon after this
    // window; its own window goes with this one.
    midiAndKeys.deleteEditorWindow();
}

void MainComponent::refreshAll()
{
    for (auto* s : strips)
        s->refreshFromEngine();
    for (auto* b : busStrips)
        b->refreshFromEngine();
    masterPanel.refresh();
    repaint();
}

void MainComponent::setSkin (halvoui::SkinKind kind)
{
    if (auto* look = dynamic_cast<halvoui::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
        halvoui::changeSkin (kind, *look);
    if (context.userSettings != nullptr)
        context.userSettings->setValue ("skin", halvoui::storedNumber (halvoui::skinKind()));
    halvo::telemetry::Session::get().count ("skin_change");

    refreshAll();
    resized();
    repaint();
}

void MainComponent::showError (const juce::String& title, const juce::String& message)
{
    effects->showMessage (title, message);
}
} // namespace cindral
