// Every callback the views of the main window report through, installed once
// by the constructor before any of them can fire. They capture the controller
// by plain pointer: the views die with it. The hooks on engine-owned objects
// (the scene manager, the user keys) outlive nothing of the controller: the
// destructor clears them.

#include "ui/main/MainComponent.h"

#include "engine/AudioEngine.h"
#include "ui/main/MainSettings.h"
#include "ui/main/RoutingMode.h"

namespace cindral
{
namespace
{
    /** Asks for the name the start page greets with and stores it. */
    void askForName (MainComponent& owner)
    {
        auto* settings = owner.context.userSettings;
        auto* box = new juce::AlertWindow ("What should the welcome page call you?", {}, juce::MessageBoxIconType::NoIcon);
        box->addTextEditor ("name", settings != nullptr ? settings->getValue ("userName") : juce::String());
        box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
        box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        juce::Component::SafePointer<MainComponent> self (&owner);
        box->enterModalState (true, juce::ModalCallbackFunction::create ([self, box] (int result)
        {
            if (result != 1 || self == nullptr)
                return;
            if (auto* s = self->context.userSettings)
                s->setValue ("userName", box->getTextEditorContents ("name").trim().substring (0, 60));
            self->refreshWelcome();
        }), true);
    }

    /** Applies a sample rate or a buffer size (0: unchanged) to the open
        device, reports a refusal and refreshes the start page's audio. */
    void changeDeviceSetup (MainComponent& owner, double rate, int bufferSize, const juce::String& failureTitle)
    {
        auto& devices = owner.engine.deviceManager;
        auto setup = devices.getAudioDeviceSetup();
        if (rate > 0.0)
            setup.sampleRate = rate;
        if (bufferSize > 0)
            setup.bufferSize = bufferSize;
        const auto error = devices.setAudioDeviceSetup (setup, true);
        if (error.isNotEmpty())
            MainComponent::showError (failureTitle, error);
        owner.refreshWelcomeAudio();
    }
} // namespace

void MainComponent::wireCallbacks()
{
    // Scenes: the scene manager lives in the engine and outlives the window.
    sceneBar.onOpenList = [this] { showSceneList(); };
    engine.sceneManager.onChange = [this]
    {
        sceneBar.updateButtons();
        sceneBar.repaint();
        refreshSceneList();
    };

    // Top bar.
    topBar.onMenu = [this] (int menu, juce::Component& button) { showTopMenu (menu, button); };
    topBar.onFind = [this] { showFinder(); };
    topBar.onRecord = [this] { showRecordMenu(); };
    topBar.onSafeModeClick = [this] { safeModeClicked(); };
    topBar.onElapsedClick = [this] { uptimeStartMs = juce::Time::getMillisecondCounter(); };

    // Mix-target bar.
    addBusButton.onClick = [this] { showAddBusMenu (addBusButton); };
    channelCountButton.onClick = [this] { showChannelCountMenu(); };
    swatches.onPick = [this] (juce::Colour colour) { colourSelection (colour); };
    swatches.currentColour = [this]
    {
        return channelAnchor >= 0 && channelAnchor < (int) engine.channels.size()
                   ? juce::Colour (engine.channels[(size_t) channelAnchor]->colour)
                   : juce::Colour();
    };

    // Main section.
    masterPanel.onAudioSettings = [this] { showAudioSettings(); };
    masterPanel.onPlugins = [this] { showPluginManager(); };
    masterPanel.onRouting = [this] { showRouting(); };
    masterPanel.onMainOutputs = [this] { showBusOutputs (-1, masterPanel.outputButton); };

    openAudioSettingsButton.onClick = [this] { showAudioSettings(); };
    banner.onVisibilityChange = [this] { resized(); };

    // Volunteer view: the live actions give their own feedback.
    volunteerView.onGo = [this] { performLiveAction ("go", 0, false); };
    volunteerView.onBack = [this] { performLiveAction ("back", 0, false); };
    volunteerView.onUnlock = [this] { askToUnlock(); };
    volunteerView.onMute = [this] (int channel, bool mute) { performLiveAction ("mute", channel, mute); };
    volunteerView.onDesk = [this] (bool through) { performLiveAction ("desk", 0, through); };

    // Start page.
    auto closeStartPage = [this]
    {
        welcomeView.setVisible (false);
        grabKeyboardFocus();
    };
    welcomeView.onContinue = closeStartPage;
    welcomeView.onNewSession = [this, closeStartPage] { newSession (closeStartPage); };
    welcomeView.onOpenSession = [this, closeStartPage] { openSession (closeStartPage); };
    welcomeView.onVolunteer = [this, closeStartPage]
    {
        closeStartPage();
        askToLock();
    };
    welcomeView.onInputsOutputs = [this] { showRouting(); };
    welcomeView.onMoreSettings = [this] { showAudioSettings(); };
    welcomeView.onLearn = [this, closeStartPage]
    {
        closeStartPage();
        setLearnOpen (true);
    };
    welcomeView.onChangeName = [this] { askForName (*this); };
    welcomeView.onOpenRecent = [this, closeStartPage] (const juce::File& file)
    {
        loadSessionFile (file);
        closeStartPage();
    };
    welcomeView.onDevice = [this] (const juce::String& key)
    {
        switchToDevice (key);
        refreshWelcomeAudio();
    };
    welcomeView.onSampleRate = [this] (double rate) { changeDeviceSetup (*this, rate, 0, "Couldn't change the sample rate"); };
    welcomeView.onBufferSize = [this] (int size) { changeDeviceSetup (*this, 0.0, size, "Couldn't change the buffer size"); };

    // User keys: the window carries out the kinds the engine leaves to it.
    userKeysBar.onEditKey = [this] (int key) { showUserKeyEditor (key); };
    engine.userKeys.uiAction = [this] (int key, bool pressed) { carryOutUserKey (key, pressed); };
    engine.userKeys.uiIsLit = [this] (int key) { return userKeyLit (key); };
    keyMidi.output = [this] (const juce::String& device, const juce::MidiMessage& m) { return sendToMidiOutput (device, m); };
    engine.userKeys.onChange = [self = juce::Component::SafePointer<MainComponent> (this)]
    {
        juce::MessageManager::callAsync ([self]
        {
            if (self != nullptr)
                self->userKeysChanged();
        });
    };

    addTile.monoButton.onClick = [this] { addChannels (-1, false, 1); };
    addTile.stereoButton.onClick = [this] { addChannels (-1, true, 1); };
    addTile.severalButton.onClick = [this] { askHowManyChannels(); };

    modeButton.onClick = [this] { showRoutingModeMenu (modeButton); };
    audioIOButton.onClick = [this] { showAudioIO (0); };
    topBar.onRoutingClick = [this] { showRoutingModeMenu (topBar); };

    modeBand.mixButton.onClick = [this] { chooseRoutingMode (false); };
    modeBand.hideButton.onClick = [this]
    {
        if (auto* s = context.userSettings)
            s->setValue (bandHiddenKey, true);
        refreshModeBand();
    };

    masterPanel.onMainInputs = [this] { showBusInputs (-1, masterPanel.inputButton); };
    masterPanel.onMainMenu = [this] (juce::Component& at) { showMainBusMenu (at); };
    masterPanel.onChannelMenu = [this] (juce::Component& at)
    {
        const int c = selectedChannels.isEmpty() ? 0 : selectedChannels.getFirst();
        if (c < engine.activeChannelCount.load())
            showChannelMenu (c, at);
    };

    welcomeView.onUsage = [this] (bool desk) { chooseRoutingMode (desk); };
}
} // namespace cindral
