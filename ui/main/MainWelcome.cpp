// The start page's data: whom it greets, the last mix and its continue
// button, the routing mode shown as current, the recent sessions and the audio
// block; the choices made in that block, the name dialog, and the way from the
// mixer back to the start page. The page itself only draws what it is given.

#include "ui/main/MainComponent.h"

#include "app/core/Autosave.h"
#include "app/core/Greeting.h"
#include "engine/AudioEngine.h"
#include "platform/UserInfo.h"
#include "ui/main/RoutingMode.h"
#include "ui/main/SessionRules.h"
#include "ui/welcome/WelcomeAudio.h"

namespace cindral
{
juce::String MainComponent::welcomeName() const
{
    // The passwd entry, not JUCE's full name: on Linux that is the login name,
    // which the login-name rule would always turn away.
    const auto typed = context.userSettings != nullptr ? context.userSettings->getValue ("userName") : juce::String();
    return shell::greetingName (typed, platform::userFullName(), juce::SystemStats::getLogonName());
}

void MainComponent::refreshWelcome()
{
    auto& page = welcomeView;
    page.greetName = welcomeName().trim();
    page.repaint();

    const bool mixing = mixesInPondera (channelRoutings (engine), engine.mainBus.input.load());
    if (page.mixPill.on != mixing || page.deskPill.on == mixing)
    {
        page.mixPill.on = mixing;
        page.deskPill.on = ! mixing;
        page.mixPill.repaint();
        page.deskPill.repaint();
    }

    const auto saved = shell::autosaveFile (context.dataFolder);
    const bool hasSession = sessionFile.existsAsFile();
    page.hasLast = hasSession || saved.existsAsFile() || cameBackHome;
    page.lastName = hasSession ? sessionFile.getFileNameWithoutExtension() : juce::String ("Your last mix");
    page.lastChannels = engine.activeChannelCount.load();
    const auto& scenes = engine.sceneManager;
    page.lastScenes = scenes.getNumScenes();
    const int scene = scenes.getCurrentIndex();
    page.lastScene = scene >= 0 && scene < scenes.getNumScenes() ? scenes.getScene (scene)->name : juce::String();
    page.lastModified = hasSession           ? sessionFile.getLastModificationTime().toMilliseconds()
                        : saved.existsAsFile() ? saved.getLastModificationTime().toMilliseconds()
                                               : 0;

    const auto text = sessionrules::continueText (page.lastName, page.hasLast);
    if (page.continuePill.getButtonText() != text)
    {
        page.continuePill.setButtonText (text);
        page.continuePill.repaint();
    }

    const auto recent = context.userSettings != nullptr ? recentSessions (*context.userSettings) : juce::StringArray();
    page.recent = shell::recentForStartPage (recent.joinIntoString ("\n"), sessionFile);
    page.resized();
    page.repaint();

    refreshWelcomeAudio();
}

void MainComponent::refreshWelcomeAudio()
{
    welcome::AudioFacts facts;
    facts.keys = listDeviceKeys();
    currentDeviceSize (facts.inputs, facts.outputs);
    facts.compensationSamples = engine.latencyCompensation.load() ? engine.latencyTotal.load() : 0;
    facts.engineRate = engine.sampleRate.load();
    welcome::showAudio (welcomeView, welcome::describeAudio (engine.deviceManager, facts));
}

void MainComponent::changeDeviceSetup (double rate, int bufferSize)
{
    auto& devices = engine.deviceManager;
    auto setup = devices.getAudioDeviceSetup();
    if (rate > 0.0)
        setup.sampleRate = rate;
    if (bufferSize > 0)
        setup.bufferSize = bufferSize;
    const auto error = devices.setAudioDeviceSetup (setup, true);
    if (error.isNotEmpty())
        effects->showMessage (rate > 0.0 ? "Couldn't change the sample rate" : "Couldn't change the buffer size", error);
    // Filled again either way, so the boxes show what the device really runs at.
    refreshWelcomeAudio();
}

void MainComponent::askUserName()
{
    juce::Component::SafePointer<MainComponent> self (this);
    effects->askFields ({ "Your name", "What should the welcome page call you?", { "Save", "Cancel" } },
                        { { "name", "First name", welcomeName(), false, {} } },
                        [self] (int button, const juce::StringArray& texts)
                        {
                            if (button != 0 || self == nullptr)
                                return;
                            // Empty stores empty: the name comes from the system again.
                            if (auto* s = self->context.userSettings)
                                s->setValue ("userName", texts[0].trim().substring (0, 30));
                            self->welcomeView.greetName = self->welcomeName().trim();
                            self->welcomeView.repaint();
                        });
}

void MainComponent::showStartPage()
{
    refreshWelcome();
    welcomeView.setVisible (true);
    welcomeView.toFront (true);
}

bool MainComponent::closeSessionToHome()
{
    if (welcomeView.isVisible() || volunteerMode)
        return false;

    juce::Component::SafePointer<MainComponent> self (this);
    auto goHome = [self]
    {
        if (self == nullptr)
            return;
        self->mixAboutToBeReplaced();
        self->autosave();
        self->cameBackHome = true;
        if (! self->volunteerMode)
            self->showStartPage();
    };

    if (engine.recording.isTakeRunning())
    {
        // The take keeps running either way; only the view changes.
        effects->ask ({ "Pondera is recording",
                        "Go to the home screen anyway? The recording keeps going (stop it from REC when you're back in the mixer).",
                        { "Go to the home screen", "Cancel" } },
                      [goHome] (int button)
                      {
                          if (button == 0)
                              goHome();
                      });
        return true;
    }
    goHome();
    return true;
}

bool MainComponent::closeButtonQuits()
{
    // Closing must not be a way round the PIN: a locked window stays, and
    // asks for it.
    if (volunteerMode)
    {
        askToUnlock();
        return false;
    }
    return ! closeSessionToHome();
}
} // namespace cindral
