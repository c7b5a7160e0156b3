// The controller's construction: its children in their stacking order, the
// callbacks of every view (MainWiring.cpp), what the settings say about the
// window, then the listeners, the strips, the timer and the two checks that
// must wait until the window is on screen.

#include "ui/main/MainComponent.h"

#include "desk/DeskRecognition.h"
#include "engine/AudioEngine.h"
#include "platform/DeviceWatch.h"
#include "halvoui/CommandFinder.h"
#include "halvoui/HelpCards.h"
#include "halvoui/Colours.h"
#include "halvoui/LearnPanel.h"
#include "halvoui/Skin.h"
#include "ui/main/MainSettings.h"

namespace cindral
{
MainComponent::MainComponent (AppContext c)
    : context (c),
      engine (*c.engine),
      masterPanel (*c.engine, *this),
      sceneBar (c.engine->sceneManager),
      userKeysBar (*c.engine),
      midiAndKeys (*c.engine),
      remoteSide (*this, *this, *c.engine, c.userSettings)
{
    buildChildren();
    wireCallbacks();
    readSettings();

    engine.addChangeListener (this);                                   // 11
    engine.deviceManager.addChangeListener (this);
    watchDevices();

    rebuildStrips();                                                   // 12
    setSize (1440, 900);                                               // 13

    if (context.userSettings != nullptr && context.userSettings->getBoolValue ("volunteer.locked", false))
        setVolunteerMode (true);                                       // 14

    startTimer (33);                                                   // 15
    scheduleLaunchChecks();                                            // 16, 17
}

void MainComponent::buildChildren()
{
    // Later children lie in front of earlier ones.
    addAndMakeVisible (topBar);
    addAndMakeVisible (sceneBar);
    addAndMakeVisible (targetBar);
    addAndMakeVisible (stripViewport);
    addAndMakeVisible (masterPanel);
    addChildComponent (openAudioSettingsButton);
    addChildComponent (banner);
    addChildComponent (recordingSummary);
    addChildComponent (volunteerView);
    addChildComponent (welcomeView);
    addAndMakeVisible (userKeysBar);
    addChildComponent (modeBand);
    addChildComponent (recoveryNote);

    targetBar.addAndMakeVisible (addBusButton);
    targetBar.addChildComponent (moreTargetsButton);
    targetBar.addAndMakeVisible (channelCountButton);
    targetBar.addAndMakeVisible (swatches);
    targetBar.addAndMakeVisible (modeButton);
    targetBar.addAndMakeVisible (audioIOButton);
    stripHolder.addAndMakeVisible (addTile);

    stripViewport.setViewedComponent (&stripHolder, false);
    stripViewport.setScrollBarsShown (false, true, false, false);
    stripViewport.setScrollBarThickness (10);
    stripViewport.setSingleStepSizes (64, 64);

    addBusButton.setTooltip ("Add a wedge, in-ear or livestream mix");
    moreTargetsButton.setTooltip ("The mixes the bar has no room for: choose one for the faders");
    channelCountButton.setTooltip ("How many channel strips: match your interface, or 8 to 128 (for example 64 or 128 on a large Dante network)");
    modeButton.setTooltip ("How Pondera is routed: plug-ins on a desk (each channel back on its own output, the desk mixes), "
                           "or mixing in Pondera (every channel to Main)");
    swatches.setTooltip ("Colour the selected channels. Select several with Shift + click or Shift + arrow keys.");
    modeButton.setColour (juce::TextButton::buttonColourId, halvoui::skin (juce::Colour (0xff2a2213)));
    modeButton.setColour (juce::TextButton::textColourOffId, halvoui::colours::goldLight);
    audioIOButton.setTooltip ("Every channel's input and output in one grid, and add or remove channels");
    addTile.monoButton.setTooltip ("Add a mono channel after the last one, on the next free input");
    addTile.stereoButton.setTooltip ("Add a stereo channel after the last one, on the next free pair of inputs");
    modeBand.hideButton.setTooltip ("Hide this line (click ROUTING at the top to bring it back)");
    openAudioSettingsButton.getProperties().set ("primary", true);

    welcomeView.versionText = mainsettings::version;
    welcomeView.repaint();

    setWantsKeyboardFocus (true);
}

void MainComponent::readSettings()
{
    auto* settings = context.userSettings;
    auto text = [settings] (const char* key) { return settings != nullptr ? settings->getValue (key) : juce::String(); };
    auto flag = [settings] (const char* key, bool fallback) { return settings != nullptr ? settings->getBoolValue (key, fallback) : fallback; };

    midiAndKeys.setSceneTrigger (true, text ("midiGo"));                      // 1
    midiAndKeys.setSceneTrigger (false, text ("midiBack"));
    enableMidiInputs();

    if (const auto badge = mainsettings::showsLearnBadge (text ("learn.seen")); badge != topBar.helpBadge)   // 2
    {
        topBar.helpBadge = badge;
        topBar.repaint();
    }

    if (auto* cards = halvoui::helpInstance())                            // 3
        cards->setEnabled (flag ("helpCards", true));

    sessionControl.startWith (text ("sessionFile"));                  // 4
    recentPlugins = mainsettings::nonBlankLines (text ("recentPlugins"));

    deviceRouting.setAutoRoute (flag ("autoRoute", true));                             // 5
    deviceRouting.setAutoSwitchToDesk (flag ("autoSwitchToDesk", true));

    deviceRouting.setMemory (mainsettings::routingMemoryFrom (text ("deviceRouting")));   // 6
    deviceRouting.setManualDesks (mainsettings::nonBlankLines (text ("manualDesks")));   // 7

    takeFirstDeviceList();                                            // 8
    // A saved device that the watch opens once its server answers is this
    // launch's device, not a new one: its opening must not route the
    // session afresh.
    auto launchKey = keyOfCurrentDevice();
    if (launchKey.isEmpty() && context.deviceWatch != nullptr)
        launchKey = context.deviceWatch->lostDevice();
    deviceRouting.setCurrentKey (launchKey);

    applyRemotePin();                                                 // 9
    if (flag ("remote.enabled", false))                               // 10
        switchRemote (true);
}

void MainComponent::takeFirstDeviceList()
{
    // What a device plugged in later is new against. Listing makes the device
    // types when nothing has made them yet (a run without a device, the demo):
    // JACK clients opened and every card walked, about 30 ms before the window
    // could show. With no type there is no device list for anything to change
    // before the first message, so the list is taken then; a change message
    // that came first would find it missing and take it as the first list.
    if (engine.deviceManager.getCurrentDeviceTypeObject() != nullptr)
    {
        deviceRouting.takeDeviceList (listDeviceKeys());
        return;
    }

    juce::Component::SafePointer<MainComponent> self (this);
    effects->later ([self]
    {
        if (self != nullptr && ! self->deviceRouting.hasDeviceList())
            self->deviceRouting.takeDeviceList (self->listDeviceKeys());
    });
}

void MainComponent::applyRemotePin()
{
    remoteSide.usePin();
}

void MainComponent::scheduleLaunchChecks()
{
    juce::Component::SafePointer<MainComponent> self (this);

    // The wait for the desk used last looks at the device the window opened with.
    effects->later ([self]
    {
        if (self != nullptr)
        {
            self->checkDeskAtLaunch();
            self->tellLaunchDeviceWait();
        }
    });

    // A take the last run cut short is repaired, reported and recorded
    // again once the window is on screen.
    effects->afterDelay (1200, [self]
    {
        if (self != nullptr)
            self->finishInterruptedRecordings();
    });
}
} // namespace cindral
