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
// Runs each wiring group once. No hook is assigned in two groups, which matters because a hook
// holds a single callback and a second assignment would silently replace the first.
void MainComponent::wireCallbacks()
{
    wireBarsAndViews();
    wireStartPage();
    wireKeysAndRouting();
}

void MainComponent::wireBarsAndViews()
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
    topBar.onMenu = [this] (int index, juce::Component& button) { showTopMenu (menucommands::menuAt (index), button); };
    topBar.onFind = [this] { showFinder(); };
    topBar.onRecord = [this]
    {
        // Starting, stopping and the recordings folder need the engineer PIN.
        if (volunteerMode)
        {
            showLockedMenu (topBar.recButton);
            return;
        }
        // Read at each click, so the same button opens one menu while a take runs and the other
        // when none does.
        if (engine.recording.isTakeRunning())
            showRecordingMenu();
        else
            showRecordMenu();
    };
    topBar.onSafeModeClick = [this] { safeModeClicked(); };
    // The counter is a 32-bit millisecond count that wraps after about 49.7 days; an unsigned
    // difference from this start stays right across one wrap.
    topBar.onElapsedClick = [this] { uptimeStartMs = juce::Time::getMillisecondCounter(); };

    // Mix-target bar.
    addBusButton.onClick = [this] { showAddBusMenu (addBusButton); };
    moreTargetsButton.onClick = [this] { showOverflowTargets(); };
    channelCountButton.onClick = [this] { showChannelCountMenu(); };
    swatches.onPick = [this] (juce::Colour colour) { colourSelection (colour); };
    swatches.currentColour = [this]
    {
        // Both bounds are checked before indexing, so an anchor of -1 or one past the last channel
        // gives a default Colour, which is fully transparent, instead of a read outside the
        // vector.
        const int anchor = mixSelection.channelAnchor();
        return anchor >= 0 && anchor < (int) engine.channels.size()
                   ? juce::Colour (engine.channels[(size_t) anchor]->colour)
                   : juce::Colour();
    };

    // Main section.
    masterPanel.onAudioSettings = [this] { showAudioSettings(); };
    masterPanel.onPlugins = [this] { showPluginManager(); };
    masterPanel.onRouting = [this] { showRouting(); };
    // -1 takes the place of an aux bus index for the main mix, the same convention as
    // MixSelection's target.
    masterPanel.onMainOutputs = [this] { showBusOutputs (-1, masterPanel.outputButton); };

    openAudioSettingsButton.onClick = [this] { showAudioSettings(); };
    // JUCE does not lay out a parent again when a child is shown or hidden, so these three hooks
    // call resized() to give up or take back the room.
    banner.onVisibilityChange = [this] { resized(); };
    recordingSummary.onVisibilityChange = [this] { resized(); };
    recoveryNote.onVisibilityChange = [this] { resized(); };

    // Volunteer view: the live actions give their own feedback.
    volunteerView.onGo = [this] { performLiveAction ("go", 0, false); };
    volunteerView.onBack = [this] { performLiveAction ("back", 0, false); };
    volunteerView.onUnlock = [this] { askToUnlock(); };
    volunteerView.onMute = [this] (int channel, bool mute) { performLiveAction ("mute", channel, mute); };
    volunteerView.onDesk = [this] (bool through) { performLiveAction ("desk", 0, through); };
}

// closeStartPage is a local lambda, so the handlers that need it capture a copy; a reference would
// dangle as soon as this method returns.
void MainComponent::wireStartPage()
{
    // Start page.
    auto closeStartPage = [this]
    {
        welcomeView.setVisible (false);
        grabKeyboardFocus();
    };
    welcomeView.onContinue = closeStartPage;
    // closeStartPage is handed over, not run here, so newSession decides if and when the page
    // goes; openSession gets it the same way.
    welcomeView.onNewSession = [this, closeStartPage] { newSession (closeStartPage); };
    welcomeView.onOpenSession = [this, closeStartPage] { openSession (closeStartPage); };
    welcomeView.onVolunteer = [this, closeStartPage]
    {
        // Closing comes first because it grabs the keyboard focus; done after askToLock, it could
        // take the focus from whatever that shows.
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
    welcomeView.onChangeName = [this] { askUserName(); };
    welcomeView.onOpenRecent = [this, closeStartPage] (const juce::File& file)
    {
        loadSessionFile (file);
        closeStartPage();
    };
    welcomeView.onDevice = [this] (const juce::String& key)
    {
        // Switch first, then refresh, so that the page reads the audio state after the change.
        switchToDevice (key);
        refreshWelcomeAudio();
    };
    // Each of these two handlers passes the one value that was picked and a zero in the other's
    // place.
    welcomeView.onSampleRate = [this] (double rate) { startPageControl.changeDeviceSetup (rate, 0); };
    welcomeView.onBufferSize = [this] (int size) { startPageControl.changeDeviceSetup (0.0, size); };
}

void MainComponent::wireKeysAndRouting()
{
    // User keys: the window carries out the kinds the engine leaves to it.
    userKeysBar.onEditKey = [this] (int key) { showUserKeyEditor (key); };
    engine.userKeys.uiAction = [this] (int key, bool pressed) { carryOutUserKey (key, pressed); };
    engine.userKeys.uiIsLit = [this] (int key) { return userKeyLit (key); };
    // A SafePointer turns null when the window is deleted, unlike the plain pointer in the other
    // hooks. MidiKeys::applyTrigger is one caller of this hook, after a trigger is learned or a
    // latching pedal is found.
    engine.userKeys.onChange = [self = juce::Component::SafePointer<MainComponent> (this)]
    {
        if (self != nullptr)
            self->effects->later ([self]
            {
                // Checked a second time because the window may be deleted between the queuing of
                // this call and its run.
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
        // Without user settings the choice is not stored. The refresh below runs either way, and
        // after the write so that it can see the new value.
        if (auto* s = context.userSettings)
            s->setValue (bandHiddenKey, true);
        refreshModeBand();
    };

    masterPanel.onMainInputs = [this] { showBusInputs (-1, masterPanel.inputButton); };
    masterPanel.onMainMenu = [this] (juce::Component& at) { showMainBusMenu (at); };
    masterPanel.onChannelMenu = [this] (juce::Component& at)
    {
        const auto& selected = mixSelection.channels();
        // The set is sorted, so getFirst() is the lowest selected channel, not the anchor: with 5
        // and 2 selected the menu is for 2. An empty selection falls back to channel 0.
        const int c = selected.isEmpty() ? 0 : selected.getFirst();
        // A channel beyond the active count gets no menu; with no active channels this also stops
        // the fallback to 0.
        if (c < engine.activeChannelCount.load())
            showChannelMenu (c, at);
    };

    // Leads to the same chooseRoutingMode as the mode band's mix button, which passes false.
    welcomeView.onUsage = [this] (bool desk) { chooseRoutingMode (desk); };
}
} // namespace cindral
