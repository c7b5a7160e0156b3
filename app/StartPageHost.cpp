/*
 * Fills the start page from the settings, the data folder and the engine, and turns its device,
 * sample rate and buffer picks into changes on the engine's device manager. The constructor wires
 * the page's callbacks to this class and leaves the page hidden. Showing it refills everything
 * first, while a device change rereads only the audio part. Without an engine the picks do
 * nothing, and without settings the stored name and recent sessions count as empty.
 */
#include "app/StartPageHost.h"

#include "app/core/Autosave.h"
#include "app/core/Greeting.h"
#include "engine/AudioEngine.h"
#include "platform/UserInfo.h"
#include "ui/Theme.h"
#include "ui/welcome/WelcomeAudio.h"

namespace cindral
{
StartPageHost::StartPageHost (const AppContext& c) : context (c)
{
    welcome.versionText = juce::JUCEApplication::getInstance() != nullptr
                              ? juce::JUCEApplication::getInstance()->getApplicationVersion()
                              : juce::String();
    welcome.onContinue = [this]
    {
        welcome.setVisible (false);
        grabKeyboardFocus();
    };
    welcome.onDevice = [this] (const juce::String& key) { switchTo (key); };
    // Zero means "keep the current value" in changeSetup: picking 96000 passes (96000, 0) and
    // leaves the buffer alone, picking 256 passes (0.0, 256) and leaves the rate.
    welcome.onSampleRate = [this] (double rate) { changeSetup (rate, 0, "Couldn't change the sample rate"); };
    welcome.onBufferSize = [this] (int size) { changeSetup (0.0, size, "Couldn't change the buffer size"); };
    addChildComponent (welcome);
    setWantsKeyboardFocus (true);
}

StartPageHost::~StartPageHost() = default;

void StartPageHost::paint (juce::Graphics& g)
{
    g.fillAll (theme::colour::bg0);
}

void StartPageHost::resized()
{
    welcome.setBounds (getLocalBounds());
}

void StartPageHost::refreshWelcome()
{
    auto* settings = context.userSettings;
    welcome.greetName = shell::greetingName (settings != nullptr ? settings->getValue ("userName") : juce::String(),
                                             platform::userFullName(), juce::SystemStats::getLogonName());

    const auto autosave = shell::autosaveFile (context.dataFolder);
    welcome.hasLast = autosave.existsAsFile();
    welcome.lastName = "Your last mix";
    welcome.lastModified = welcome.hasLast ? autosave.getLastModificationTime().toMilliseconds() : 0;
    welcome.lastChannels = context.engine != nullptr ? context.engine->activeChannelCount.load() : 0;
    welcome.continuePill.setButtonText (welcome.hasLast ? "Continue your last mix" : "Go to the mixer");

    welcome.recent = shell::recentForStartPage (settings != nullptr ? settings->getValue ("recentSessions") : juce::String(),
                                                settings != nullptr ? juce::File (settings->getValue ("sessionFile")) : juce::File());
    // Called by hand: new content doesn't change the page's bounds, so JUCE would not lay it out
    // again.
    welcome.resized();
    refreshWelcomeAudio();
    welcome.repaint();
}

void StartPageHost::refreshWelcomeAudio()
{
    if (context.engine != nullptr)
        welcome::showAudio (welcome, welcome::describeAudio (context.engine->deviceManager));
}

void StartPageHost::showStartPage()
{
    refreshWelcome();
    welcome.setVisible (true);
    welcome.toFront (true);
}

void StartPageHost::switchTo (const juce::String& key)
{
    if (context.engine == nullptr)
        return;
    auto& devices = context.engine->deviceManager;
    // Split at the first bar only: "ALSA|Card|2" gives type "ALSA" and name "Card|2". Without a
    // bar the whole key is the type and the name is empty.
    const auto type = key.upToFirstOccurrenceOf ("|", false, false);
    const auto name = key.fromFirstOccurrenceOf ("|", false, false);
    // The type goes first, because the device manager looks the names below up in its current
    // type.
    devices.setCurrentAudioDeviceType (type, true);
    auto setup = devices.getAudioDeviceSetup();
    setup.outputDeviceName = name;
    setup.inputDeviceName = name;
    setup.useDefaultInputChannels = setup.useDefaultOutputChannels = true;
    // The true marks this as the user's own choice, which puts it in the state that shutdown
    // saves.
    const auto error = devices.setAudioDeviceSetup (setup, true);
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Couldn't open the audio device", error);
    refreshWelcomeAudio();
}

void StartPageHost::changeSetup (double rate, int buffer, const juce::String& failureTitle)
{
    if (context.engine == nullptr)
        return;
    auto& devices = context.engine->deviceManager;
    auto setup = devices.getAudioDeviceSetup();
    if (rate > 0.0)
        setup.sampleRate = rate;
    if (buffer > 0)
        setup.bufferSize = buffer;
    const auto error = devices.setAudioDeviceSetup (setup, true);
    if (error.isNotEmpty())
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, failureTitle, error);
    // Also runs after a failure, so the page shows the setup actually in force, not the one
    // picked.
    refreshWelcomeAudio();
}
} // namespace cindral
