#pragma once

#include "app/core/AppContext.h"
#include "desk/DeskPlan.h"
#include "desk/DeskRecognition.h"
#include "halvoui/CommandFinder.h"
#include "halvoui/Skin.h"
#include "desk/RoutingPresets.h"
#include "model/ChainPresets.h"
#include "model/SceneManager.h"
#include "model/UserKeys.h"
#include "ui/BusStripView.h"
#include "ui/ChannelStripView.h"
#include "ui/MasterPanel.h"
#include "ui/MixerActions.h"
#include "ui/PluginWindow.h"
#include "ui/RouteBanner.h"
#include "ui/main/RecordingSummary.h"
#include "ui/SceneBar.h"
#include "ui/TopBar.h"
#include "ui/UserKeysBar.h"
#include "ui/VolunteerView.h"
#include "ui/WingPanel.h"
#include "ui/WelcomeView.h"
#include "ui/main/AddTile.h"
#include "ui/main/DeviceRouting.h"
#include "ui/main/MainLayout.h"
#include "ui/main/MainBackground.h"
#include "ui/main/MenuCommands.h"
#include "ui/main/MidiKeys.h"
#include "ui/main/MixSelection.h"
#include "ui/main/PhoneRemote.h"
#include "ui/main/PluginHealth.h"
#include "ui/main/ModeBand.h"
#include "ui/main/OwnedWindows.h"
#include "ui/main/RecordingControl.h"
#include "ui/main/RecoveryNote.h"
#include "ui/main/SessionControl.h"
#include "ui/main/StartPageControl.h"
#include "ui/main/StripRebuild.h"
#include "ui/main/StripViewport.h"
#include "ui/main/TopMenus.h"
#include "ui/main/Swatches.h"
#include "ui/main/WindowEffects.h"
#include "ui/setup/AudioIOPanel.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace halvoui
{
class LearnPanel;
}

namespace cindral
{
class AudioEngine;
class InsertChain;
class InsertSlot;

/** The content of the main window and the one place where the program's
    parts meet. It refers to what its AppContext names and owns none of it;
    it owns every view of the window, the command finder, the phone remote's
    server, and the parts that keep a concern's own state and work: recording
    control, sessions, the start page, and the windows it opens (plug-in
    editors among them). Its operations of those concerns forward to them.
    The phone remote and each of those four parts reach back into the window
    only through a narrow interface of their own (PhoneRemote::Window,
    RecordingControl::Window, and so on), which the window implements
    privately.

    It never listens to the engine's per-channel state: the views write the
    engine's atomics and report through MixerActions, and one 33 ms timer
    reads everything back. Message thread only, except remoteState() (the
    remote's pool threads) and handleIncomingMidiMessage() (the MIDI thread).

    The members are declared in the order they must be built; they are
    destroyed in reverse, so `remoteSide` (and with it the remote's server)
    goes first and no request can reach a half-destroyed window. */
class MainComponent : public juce::Component,
                      public MixerActions,
                      public juce::DragAndDropContainer,
                      public juce::Timer,
                      public juce::ChangeListener,
                      public juce::KeyListener,
                      public juce::MidiInputCallback,
                      public RemoteServer::Host,
                      private PhoneRemote::Window,
                      private RecordingControl::Window,
                      private OwnedWindows::Window,
                      private SessionControl::Window,
                      private StartPageControl::Window
{
    // The state of the concerns that live in parts of their own, built
    // first and gone last, so that nothing of the window outlives them.
    // Selection (MainSelection.cpp)
    MixSelection mixSelection;
    // Devices, desks and routing (MainDevices.cpp, MainDesk.cpp, MainRouting.cpp)
    DeviceRouting deviceRouting;

public:
    explicit MainComponent (AppContext context);
    ~MainComponent() override;

    //==============================================================================
    // Component
    void mouseDown (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // MixerActions, and the controller's own callbacks, in their declared order
    void selectChannel (int channel, juce::ModifierKeys mods) override;
    bool isChannelSelected (int channel) const override;
    void channelSwitched (int channel, Switch which, bool on) override;
    void showChannelMenu (int channel, juce::Component& anchor) override;
    void channelEdited (int channel) override;
    void faderMoved (int channel, float deltaDb) override;
    void selectBus (int bus, juce::ModifierKeys mods) override;
    bool isBusSelected (int bus) const override;
    void busFaderMoved (int bus, float deltaDb) override;
    void busSwitched (int bus, bool mute) override;
    int getMixTarget() const override;
    void insertClicked (int chainId, int slot, juce::Component& view, bool isPopup) override;
    void insertToggled (int chainId, int slot) override;
    void insertDropped (int fromChainId, int fromSlot, int toChainId, int toSlot, bool copy) override;
    void insertSidechain (int chainId, int slot, juce::Rectangle<int> from) override;
    juce::StringArray sidechainLines (int chainId) override;
    void sidechainLineClicked (int chainId, int line) override;
    void showBusMenu (int bus, juce::Component& anchor) override;
    void stereoToggled (int channel) override;
    void showChannelOutputs (int channel, juce::Component& anchor) override;
    void showChannelInputs (int channel, juce::Component& anchor) override;
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    juce::String remoteState() override;
    juce::var remoteAction (const juce::var& request) override;
    void showFocusMenu (int channel, juce::Component& anchor) override;
    void showBusOutputs (int bus, juce::Component& anchor) override;
    void showMorePlugins (int chainId, int slot, juce::Component& anchor) override;
    void showBusInputs (int bus, juce::Component& anchor) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* origin) override;

    //==============================================================================
    // Strips and the mix-target bar
    void rebuildStrips();
    void layoutStrips();
    void rebuildTargetBar();
    void setMixTarget (int target);
    /** The overflow button's menu of the targets the bar has no room for. */
    void showOverflowTargets();
    /** Redraws every strip and the main section from the engine. */
    void refreshAll();
    /** Every channel and bus strip draws its insert slots again. */
    void refreshInsertRows() override;

    //==============================================================================
    // Small services
    void setSkin (halvoui::SkinKind kind);
    void showError (const juce::String& title, const juce::String& message);

    //==============================================================================
    // Sessions and the start page
    void autosave();
    bool closeSessionToHome();
    void refreshWelcome();
    void refreshWelcomeAudio();
    void newSession (std::function<void()> done);
    void openSession (std::function<void()> done);
    /** Reads one session file into the mix; true when it was a session. */
    bool loadSessionFile (const juce::File& file);
    /** Save to the current session file, or Save as when `asNewFile` is set or
        there is no current file yet. */
    void saveSession (bool asNewFile);
    void saveSessionAs() { saveSession (true); }
    /** The "recentSessions" setting of `settings`, newest first. */
    static juce::StringArray recentSessions (juce::PropertiesFile& settings);
    /** Puts `file` at the front of the recent sessions. */
    void rememberSession (const juce::File& file);
    /** The name the start page greets, or empty. */
    juce::String welcomeName() const;
    void askUserName();
    /** The session part: the current file, saving, loading, the autosave
        and the channel Undo (SessionControl.h). */
    SessionControl& sessions() { return sessionControl; }
    /** The start page part: what the page shows and the way home (StartPageControl.h). */
    StartPageControl& startPage() { return startPageControl; }

    //==============================================================================
    // Commands and tools
    void showFinder();
    void showTopMenu (menucommands::Menu menu, juce::Component& button);
    void showRecordMenu();
    void showSceneList();
    void refreshSceneList();
    void showChannelCountMenu();
    void setLearnOpen (bool open);
    void showQuickSetup();
    void safeModeClicked();
    void enableMidiInputs();
    void updateRecordingStatus();
    void stopRecordingNow();
    void setVolunteerMode (bool locked);
    void askToLock();
    void askToUnlock() override;
    void userKeysChanged();
    void showUserKeyEditor (int key);
    void addChannels (int after, bool stereo, int count);
    void askHowManyChannels();
    void askToRemoveChannels (juce::Array<int> channels);
    void colourSelection (juce::Colour colour);
    void showPluginManager();
    void closeEditor (InsertSlot* slot);

    // Bus menus, new buses and the input and output menus of channels and buses
    void showAddBusMenu (juce::Component& target);
    void renameBus (int bus);
    /** The Main L/R section's own menu, at a 1-by-1 component where it was clicked. */
    void showMainBusMenu (juce::Component& target);
    // Top menus, the command finder, learn cards and safe mode (menus)
    /** Appends the items of a top menu, read from the state of this moment. */
    void fillMenu (menucommands::Menu menu, juce::PopupMenu& out);
    /** Performs one numbered command (menucommands::Id); unknown ids do nothing. */
    void runMenuCommand (int id);
    /** The one menu volunteer mode leaves: "Unlock (engineer PIN)...", at
        `anchor`, or at `area` of it when one is given (a cell of the top bar). */
    void showLockedMenu (juce::Component& anchor, juce::Rectangle<int> area = {});
    /** Closes the learn panel once the current event has been handled. */
    void closeLearnSoon();
    /** The command finder's list: the four menus' items, flattened, in menu order. */
    std::vector<halvo::CommandFinder::Command> finderCommands();
    /** What the menus show, as of now. */
    topmenus::State menuState();

    //==============================================================================
    // Devices, desks and the remote
    juce::StringArray listDeviceKeys() const override;
    void currentDeviceSize (int& inputs, int& outputs) const override;
    juce::String keyOfCurrentDevice() const;
    bool switchToDevice (const juce::String& key);
    autoroute::Desk deskFor (const juce::String& key) const;
    void rememberCurrentRouting() override;
    void applyRoutingModeQuietly();
    bool switchRemote (bool on);
    void showAudioIO (int tab);
    void showAudioSettings();
    void showRouting();
    void showRoutingModeMenu (juce::Component& at);
    void chooseRoutingMode (bool desk);
    void refreshModeBand();
    /** The devices, the routing remembered for them and the desk switches. */
    DeviceRouting& devices() noexcept { return deviceRouting; }
    const DeviceRouting& devices() const noexcept { return deviceRouting; }
    // Devices, desks and routing (devices): device loss and return, the
    // routing modes and their result banner, the desk panel and guide.
    /** The reaction to a change message of the engine's device manager. */
    void deviceManagerChanged();
    /** What follows once the open device settled on `newKey` (400 ms after the change). */
    void deviceSwitched (const juce::String& oldKey, const juce::String& newKey);
    /** Holds the outputs while the desk used last is missing at start-up, or switches to it. */
    void checkDeskAtLaunch();
    /** The desk family the network desk panel offers for the current device. */
    juce::String networkFamily() const;
    /** Whether the current device is the audio link of a desk of `family`. */
    bool onDeskUsb (const juce::String& family) const;
    /** Routes the current device as inserts or as a mixer, with the result banner and Undo. */
    void routeNow (bool asInserts);
    /** The banner that shows a routing result with the follow-ups that fit the desk. */
    void showRouteResult (const juce::String& title, const autoroute::Result& result, bool offerMixer);
    /** Opens the network desk panel for a job; an empty family means networkFamily(). */
    void showWingPanel (WingPanel::Action action, const juce::String& family);
    /** Switches the remembered network desk through Pondera or to desk only. */
    void wingQuickSwitch (bool through);
    /** The one-step desk switch of the menus, the keys and the phone: checks
        the desk is the one Pondera set up (asking the user when it answers
        under another name), switches it and shows the outcome. `told` gets
        a sentence for a caller that reports it elsewhere. */
    bool switchDesk (bool through, juce::String* told = nullptr) override;
    /** Opens the set-up guide for the desk behind the current device. */
    void showDeskGuide();
    /** Makes the strips listen and return as the desk's strips do (the panel's mirror). */
    void mirrorStrips (const std::vector<wing::Strip>& deskStrips);
    /** Names the strips after the desk channels they hear (the panel's names). */
    void applyDeskNames (const std::map<int, juce::String>& names);
    /** What the desk panel reports after a set-up, switch or restore: the
        desk's new state is stored and the outcome shown. */
    void deskReported (const deskpanel::Report& report);
    // The phone remote: its actions, its live model and its panel window (PhoneRemote.h, MainRemoteHost.cpp)
    juce::var performLiveAction (const juce::String& action, int channel, bool on);
    LiveModel buildLiveModel() const;
    juce::var performMixAction (const juce::var& request);
    void showRemotePanel();

    //==============================================================================
    // Recording control, the REC menus and the launch repair (MainRecording*.cpp)
    /** Starts a take of the main mix, plus every armed channel when `multitrack`. */
    void startRecording (bool multitrack);
    /** Asks "Stop recording?" and stops on confirmation. */
    void askToStopRecording();
    void showRecordingMenu();
    void chooseRecordingsFolder();
    void saveRecordingAs();
    void finishInterruptedRecordings();
    void addPendingRecording (const juce::File& folder);
    juce::File recordingsFolder() const;
    juce::File defaultRecordingsFolder() const;
    /** Recording control's own part: its state and its work (RecordingControl.h). */
    RecordingControl& recording() { return recordingControl; }

    // Vocal focus and crowd (MainFocus.cpp)
    /** The five-second room learn that sets the crowd mics' speaking threshold. */
    void crowdLearn();

    //==============================================================================
    // Channels: selection moves, the channel structure with its Undo, colours, groups
    /** Moves the channel cursor by `step` strips; `extend` grows the selection from the anchor. */
    void moveSelection (int step, bool extend);
    void selectAllChannels();
    void selectAllBuses();
    /** The common end of every change of the channel structure: clears the
        channel selection, rebuilds the views and shows the banner whose
        "Undo" puts `before` (a whole captured session) back. */
    void channelsChanged (const juce::String& title, const juce::String& detail, const juce::ValueTree& before);
    /** Clears the channel selection and brings the strips, the routing
        memory and an open audio I/O window in line with the engine's channels. */
    void followChannelStructure() override;
    void duplicateChannel (int channel);
    void selectSameColour (juce::Colour colour);
    void colourAllByName();
    /** Opens the "New group" dialog; the group takes `channels` (may be none). */
    void newGroup (std::vector<int> channels);

    //==============================================================================
    /** The strip that shows a channel, or null (a hidden right half, or a number not in use). */
    ChannelStripView* channelStrip (int channel) const;
    /** Carries out channel-menu item `result` for the clicked channel and the menu's channels. */
    void channelMenuChosen (int channel, juce::Array<int> channels, int result,
                            const std::vector<chainpresets::Preset>& presets = {});

    // Insert slots, plug-in editors, placing plug-ins and chain presets (slots)
    /** Shows the editor of the plug-in in a slot, creating its window when needed. */
    void openEditor (int chainId, int slot);
    /** Shows the editor when it is not showing, closes it when it is. */
    void toggleEditor (int chainId, int slot);
    /** The editor windows part: plug-in editors, the plug-in manager and the
        other windows this window opened (OwnedWindows.h). */
    OwnedWindows& windows() { return ownedWindows; }
    /** The add-plug-in search pointing at `anchor`: slot -1 adds, an index replaces. */
    void showAddPluginMenu (int chainId, int slot, juce::Component& anchor);
    /** Places a plug-in on a chain (replacing the slot when it is 0 or more)
        and appends it to every other chain of `targets`. */
    void placePlugin (int chainId, int slot, const juce::PluginDescription& description, const std::vector<int>& targets);
    /** Closes the slot's editor and removes its plug-in; the caller refreshes. */
    void removePlugin (int chainId, int slot);
    /** Every selected aux bus when `bus` is one of two or more selected; else `bus` alone. */
    std::vector<int> selectedBusesWith (int bus) const;
    /** The channels and buses selected and the mix the faders control. */
    MixSelection& selection() noexcept { return mixSelection; }
    const MixSelection& selection() const noexcept { return mixSelection; }
    /** The base id of the chain preset sub-menu in every menu that embeds it. */
    static constexpr int presetMenuBaseId = 700000;
    /** Adds the chain preset sub-menu; returns the presets it offers, which
        the caller keeps and hands back to handlePresetResult. */
    std::vector<chainpresets::Preset> addPresetMenu (juce::PopupMenu& menu, int chainId, int baseId,
                                                     const juce::String& chainName);
    /** Acts on a result of that sub-menu; false when it is not one of its ids. */
    bool handlePresetResult (int result, int baseId, const std::vector<chainpresets::Preset>& presets,
                             const std::vector<int>& targets);
    /** Asks for a name and saves the chain's plug-ins as a preset. */
    void askSavePreset (int chainId);
    /** Loads a preset onto every chain of `targets`; without `replace` after their own plug-ins. */
    void loadPreset (const chainpresets::Preset& preset, const std::vector<int>& targets, bool replace);

    //==============================================================================
    // The screen and the owned parts
    /** Where menus, questions, delays and the like go. */
    WindowEffects& windowEffects() override { return *effects; }
    /** Puts `next` in place of the window's effects (tests: a recorder) and
        hands back the one it replaces. */
    std::unique_ptr<WindowEffects> useEffects (std::unique_ptr<WindowEffects> next)
    {
        std::swap (effects, next);
        return next;
    }
    /** MIDI and user keys: scene bindings, key learning, the key editor, F keys. */
    MidiKeys& midiKeys() { return midiAndKeys; }
    /** The phone remote: its server and the state it serves. */
    PhoneRemote& phoneRemote() { return remoteSide; }

    //==============================================================================
    // The views, for the parts and the tests that drive them with events; the
    // window stays their one owner.
    const AppContext& getContext() const noexcept { return context; }
    AudioEngine& getEngine() const noexcept { return engine; }
    TopBar& getTopBar() noexcept { return topBar; }
    juce::Component& getTargetBar() noexcept { return targetBar; }
    /** The mix-target bar's buttons, "Main L/R" first. */
    const juce::OwnedArray<juce::TextButton>& getTargetButtons() const noexcept { return targetButtons; }
    juce::TextButton& getAddBusButton() noexcept { return addBusButton; }
    /** The target bar's overflow button, shown while some targets have no room of their own. */
    juce::TextButton& getMoreTargetsButton() noexcept { return moreTargetsButton; }
    juce::TextButton& getChannelCountButton() noexcept { return channelCountButton; }
    juce::TextButton& getModeButton() noexcept { return modeButton; }
    juce::TextButton& getAudioIOButton() noexcept { return audioIOButton; }
    ModeBand& getModeBand() noexcept { return modeBand; }
    StripViewport& getStripViewport() noexcept { return stripViewport; }
    juce::Component& getStripHolder() noexcept { return stripHolder; }
    const juce::OwnedArray<ChannelStripView>& getStrips() const noexcept { return strips; }
    const juce::OwnedArray<BusStripView>& getBusStrips() const noexcept { return busStrips; }
    MasterPanel& getMasterPanel() noexcept { return masterPanel; }
    SceneBar& getSceneBar() noexcept { return sceneBar; }
    juce::TextButton& getOpenAudioSettingsButton() noexcept { return openAudioSettingsButton; }
    RouteBanner& getBanner() noexcept { return banner; }
    /** What paint() draws behind the children, as of now. */
    MainBackground background() const;
    /** How the last take ended, when it needs a look. */
    RecordingSummaryBox& getRecordingSummary() noexcept { return recordingSummary; }
    /** What start-up tells the user about the session it recovered, in the
        window beside the mixer (RecoveryNote.h). */
    void showRecoveryNote (const juce::String& title, const juce::String& text, RecoveryNote::TextSource source = {})
    {
        recoveryNote.add (title, text, std::move (source));
    }
    RecoveryNote& getRecoveryNote() noexcept { return recoveryNote; }
    Swatches& getSwatches() noexcept { return swatches; }
    VolunteerView& getVolunteerView() noexcept { return volunteerView; }
    AddTile& getAddTile() noexcept { return addTile; }
    UserKeysBar& getUserKeysBar() noexcept { return userKeysBar; }
    WelcomeView& getWelcomeView() noexcept { return welcomeView; }

    /** The command finder while it is open, else null. */
    halvo::CommandFinder* finderIfOpen() const noexcept { return finder.get(); }
    /** The learn panel while it is open, else null. */
    halvoui::LearnPanel* learnPanelIfOpen() const noexcept { return learnPanel.get(); }
    /** The scene list's call-out content while it is open, else null. */
    juce::Component* sceneListIfOpen() const noexcept { return sceneListPanel.getComponent(); }

    //==============================================================================
    // The window's own state, read-only; each changes through the window's operations.
    /** The engine's stereo pairs as the last strip layout saw them. */
    const juce::String& getLayoutPairs() const noexcept { return layoutPairs; }
    /** How many times the UI timer has ticked. */
    int ticksSoFar() const noexcept { return tick; }
    /** The top bar's elapsed time, in milliseconds. */
    juce::uint32 elapsedMs() const noexcept { return juce::Time::getMillisecondCounter() - uptimeStartMs; }
    /** Makes the top bar's elapsed time count from `counterMs` (a
        Time::getMillisecondCounter() value); a click on it counts from now. */
    void countElapsedFrom (juce::uint32 counterMs) noexcept { uptimeStartMs = counterMs; }
    /** The plug-ins placed lately, newest first (identifier strings). */
    const juce::StringArray& recentPluginIds() const noexcept { return recentPlugins; }
    /** Whether volunteer mode is on; setVolunteerMode() is the way to switch it. */
    bool isVolunteerMode() const noexcept { return volunteerMode; }
    /** Whether any channel carried signal within the last `ms` milliseconds. */
    bool carriedSignalWithin (double ms) const { return juce::Time::getMillisecondCounterHiRes() - lastActivityMs < ms; }
    /** The faulted plug-ins the last status sweep counted. */
    int faultedPluginsSeen() const noexcept { return lastFaultCount; }

private:
    //==============================================================================
    // Members, in construction order (see the class comment)
    std::unique_ptr<halvo::CommandFinder> finder;
    AppContext context;
    AudioEngine& engine;
    TopBar topBar;
    std::unique_ptr<halvoui::LearnPanel> learnPanel;
    juce::Component targetBar;
    juce::OwnedArray<juce::TextButton> targetButtons;
    juce::TextButton addBusButton { addBusText() };
    /** The targets the bar has no room for, and the overflow button that offers them. */
    juce::TextButton moreTargetsButton;
    std::vector<int> targetOverflow;
    juce::TextButton channelCountButton;
    juce::TextButton modeButton;
    juce::TextButton audioIOButton { audioIOText() };
    ModeBand modeBand;
    StripViewport stripViewport;
    juce::Component stripHolder;
    juce::OwnedArray<ChannelStripView> strips;
    juce::OwnedArray<BusStripView> busStrips;
    MasterPanel masterPanel;
    SceneBar sceneBar;
    juce::Component::SafePointer<juce::Component> sceneListPanel;
    juce::Component::SafePointer<juce::Component> keyListenerHost;
    juce::TextButton openAudioSettingsButton { "Open audio settings" };
    RouteBanner banner;
    RecordingSummaryBox recordingSummary;
    RecoveryNote recoveryNote;
    juce::Rectangle<int> stripPanelArea, footerArea, targetLabelArea, sendsNoteArea;
    Swatches swatches;
    int layoutChannelCount = -1;
    juce::String layoutPairs;
    juce::Array<int> layoutBuses;
    int tick = 0;
    juce::uint32 uptimeStartMs = juce::Time::getMillisecondCounter();
    juce::StringArray recentPlugins;
    VolunteerView volunteerView;
    bool volunteerMode = false;
    AddTile addTile;
    UserKeysBar userKeysBar;
    WelcomeView welcomeView;
    double lastActivityMs = -1.0e9;
    int lastFaultCount = 0;
    /** While the launch's device waits for its server, what the window says of it. */
    juce::String waitTitle, waitLine, waitDevice;
    juce::String waitToldTitle;   ///< the notice's title while it tells of the wait
    DryForTimeNotice dryForTimeNotice;   ///< tells of plug-ins that play dry for want of the callback's time

    void buildChildren();
    void wireCallbacks();
    // Its three parts (MainWiring.cpp)
    void wireBarsAndViews();
    void wireStartPage();
    void wireKeysAndRouting();
    void readSettings();
    void takeFirstDeviceList();
    void applyRemotePin();
    void scheduleLaunchChecks();

    // One tick's steps (MainTimer.cpp)
    bool layoutOutOfDate() const;
    void updateStripMeters();
    void updateMainMeters();
    void updateGlide();
    void updateActivity();
    void updateLiveModel();
    void updateSlotRows();
    void refreshStatus();
    StripArea stripArea();

    void handleEngineChange();
    // Devices, desks and routing (devices)
    void deviceChangeSettled (const juce::String& oldKey, const juce::String& newKey);
    /** Hooks this window to the application's device watch, when there is one. */
    void watchDevices();
    /** The open device (any, desk or not) died: told at once, its take ended. */
    void deviceLost (const juce::String& key);
    void deviceHung (const juce::String& key);
    /** The saved device of this launch is still waiting for its server. */
    bool launchDeviceAwaited() const;
    /** Says so, with what the user can do, when it is. */
    void tellLaunchDeviceWait();
    /** The waiting is over: the device it told of has opened. */
    void launchDeviceOpened (const juce::String& key);
    /** Brings the status line's device and the empty mixer's words up to date with the wait. */
    void followLaunchDeviceWait();
    void deviceAnswers (const juce::String& key);
    void undoRouting();
    /** The banner's "Undo" for the routing just made: offered while the
        routing is still as it was made. */
    RouteBanner::Action routingUndoAction();
    void rememberRoutingFor (const juce::String& deviceKey);
    void useThisComputerInstead();
    /** Holds the outputs silent for a desk that went away while another device took its place. */
    void holdOutputsForLostDesk (const juce::String& oldKey, const autoroute::Desk& oldDesk, const juce::String& newKey);
    /** The banner of a device whose remembered routing was just laid back. */
    void showRoutingRestored (const juce::String& deviceName);
    void showChooseDeskBanner (const juce::String& detail);
    void carryOutUserKey (int key, bool pressed);

    // What the phone remote needs of the window (MainRemoteHost.cpp)
    bool mixLocked() const override { return volunteerMode; }
    juce::String sessionName() const override;
    std::vector<int> shownChannels() const override;
    void channelChanged (int channel) override;
    void mixChanged() override { refreshAll(); }
    void tell (RouteBanner::Tone tone, const juce::String& title, const juce::String& detail, int seconds) override;
    // What the windows it opens need of the window (besides windowEffects(),
    // refreshInsertRows() and insertSidechain(), which it offers anyway)
    juce::Component& centreWindowsOver() override { return *this; }

    // What recording control needs of the window (MainRecording.cpp), with windowEffects()
    RouteBanner& recordingBanner() override { return banner; }
    void showRecordingState (bool recording, const juce::String& label, bool finishing, const juce::String& trouble) override;
    juce::Component& recordButton() override { return topBar.recButton; }
    void showTakeReport (const juce::String& title, const juce::String& text, std::function<void()> showFiles) override;
    void hideTakeReport() override { recordingSummary.hide(); }
    std::vector<int> recordStripChannels() const override { return shownChannels(); }
    void showRecordLevels (const std::vector<RecordingControl::RecordLevel>& levels) override;
    void recordArmingChanged() override;
    juce::File takeSessionFile() const override;
    bool recordingDeviceLost() const override { return deviceRouting.lostDevice().isNotEmpty(); }

    // The audio I/O window's requests (MainSetupWindows.cpp)
    void addMix (bool stereo);
    void removeMix (int bus);
    void outputsBackOneToOne();
    void refreshAudioIOPanel();
    /** Shows one of the route menus (a channel's or a bus's input or output)
        at `target`, when it has items. A choice goes to `apply`, which
        returns true when it changed the routing: the routing is then
        remembered for the device (buses give way to channels), and the
        strips, the inspector and an open audio I/O window follow. */
    /** What a route menu chooses: an input choice is remembered for the
        device (and buses give way to a channel's new input); an output
        choice is not. */
    enum class RouteSide { input, output };
    void showRouteMenu (const juce::PopupMenu& menu, juce::Component& target, RouteSide side,
                        std::function<bool (MainComponent&, int chosen)> apply);
    /** The mix target bus's name; empty while the faders show the main mix. */
    juce::String mixTargetBusName() const;
    bool userKeyLit (int key) const;
    void sendUserKeyMidi (const UserKey& key);
    void askToUpdateScene();

    // The menus' commands by menu, safe mode's two releases, MIDI on the message thread (menus)
    void runSetupCommand (int id);
    void runDeskCommand (int id);
    void runToolsCommand (int id);
    void startHeldBackPlugins();
    void restartFaultedPlugins();
    void applySceneKeyText (const juce::String& keyText);
    void applyUserKeyTrigger (const juce::MidiMessage& message);
    // What the session part needs of the window (MainSessions.cpp); tell(),
    // windowEffects(), followChannelStructure() and rememberCurrentRouting()
    // serve it too.
    void closeEditorsBeforeReplacing() override;
    void followNewMix() override;
    void followOpenedMix() override;
    void offerChannelUndo (const juce::String& title, const juce::String& detail, std::function<void()> undo,
                           int seconds) override;
    bool bannerOffersChannelUndo (const juce::String& title) const override;
    void hideChannelUndoBanner() override;

    // The start page part needs only what the window offers anyway:
    // mixLocked(), askToUnlock(), windowEffects(), listDeviceKeys() and
    // currentDeviceSize().

    // Insert slots (MainSlots.cpp)
    void selectStripOf (int chainId);
    void showSlotMenu (int chainId, int index, juce::Component& view);
    void slotMenuChosen (int chainId, int index, int chosen, juce::Component* view, const std::vector<int>& buses);
    /** Lights each plug-ins user key whose plug-ins are all bypassed. */
    void relightPluginKeys();


    /** Every side effect of the window goes through here (menus, questions,
        call-outs, delays, deferred work, clocks); tests put a recorder in
        its place. */
    std::unique_ptr<WindowEffects> effects = makeScreenEffects();

    // Owned parts (they hold their own state; the window forwards to them),
    // built after the views they use and gone before them.
    RecordingControl recordingControl { *this, engine, context.userSettings };
    SessionControl sessionControl { *this, engine, context.userSettings, context.dataFolder };
    StartPageControl startPageControl { *this, welcomeView, engine, sessionControl, context.userSettings, context.dataFolder };
    OwnedWindows ownedWindows { *this, engine, context.dataFolder, context.userSettings };
    MidiKeys midiAndKeys;
    /** Declared last, so it goes first: no remote request reaches a
        half-destroyed window. */
    PhoneRemote remoteSide;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
} // namespace cindral
