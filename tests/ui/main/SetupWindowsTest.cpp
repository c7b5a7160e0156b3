// The set-up windows reached from the real main window (run under xvfb): the
// buttons open them, there is one audio I/O window, its requests come back
// to the strips and the routing memory, and the quick setup's ending.

#include "tests/common/TestSupport.h"
#include "tests/common/TestAudioDevice.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/setup/SetupWindows.h"

#include <utility>
#include <vector>

using namespace cindral;

namespace
{
/** Notes what each alert box says, then draws it as usual. */
struct RecordingLook : juce::LookAndFeel_V4
{
    // The framework asks the current look to build each alert box, so the text can be noted here
    // without searching the screen. The base class still creates the window, and the caller
    // receives it as usual.
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& b1,
                                          const juce::String& b2, const juce::String& b3, juce::MessageBoxIconType icon,
                                          int numButtons, juce::Component* associated) override
    {
        // Noted before the box is built, title first and message second, in the order the boxes
        // appear.
        alerts.emplace_back (title, message);
        return LookAndFeel_V4::createAlertWindow (title, message, b1, b2, b3, icon, numButtons, associated);
    }
    // Grows for as long as the fixture lives, so a test that runs several cases has to clear it
    // between them.
    std::vector<std::pair<juce::String, juce::String>> alerts;
};

// Runs the real controller over an engine with an eight-in, eight-out test device. The helpers
// find windows by type and title, because the controller opens them as separate top-level windows
// rather than as children a test could ask for.
class SetupWindows : public main_test::ControllerFixture
{
protected:
    // The look goes in first and the controller is built last, so the controller starts with the
    // recording look and an open device already in place.
    void SetUp() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        testing_support::TestDeviceDescription d;
        d.name = "USB Audio CODEC";
        d.inputNames = testing_support::numberedNames ("In", 8);
        d.outputNames = testing_support::numberedNames ("Out", 8);
        juce::BigInteger all;
        // Sets bits 0 to 7, one for each of the eight channels; the same mask serves inputs and
        // outputs.
        all.setRange (0, 8, true);
        // An empty string means the device opened. On an error text the ASSERT leaves SetUp before
        // build(), and the test body is not run.
        ASSERT_EQ (testing_support::openTestDevice (engine->deviceManager, d, all, all), juce::String());
        settle();
        build();
    }

    // The order matters: modal windows are dismissed first and get time to finish, dialogs still
    // left are deleted, then the controller goes. The default look is reset last, because look is
    // a member of this fixture and the framework must not keep pointing at it once the fixture is
    // destroyed.
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        settle();
        // The empty title matches every dialog. windows() returns its own list of pointers, so
        // deleting a window, which takes it off the framework's list, does not disturb this loop.
        for (auto* w : windows<juce::DialogWindow> ({}))
            delete w;
        controller.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Lets posted messages run for the given number of milliseconds. Tests call it between opening
    // or closing a window and looking for the result.
    static void settle (int ms = 60) { testing_support::settleMessages (ms); }

    /** The top-level windows of a kind, with a title when one is given. */
    template <typename Window>
    static std::vector<Window*> windows (const juce::String& title)
    {
        // Collects first and returns a copy, so callers may close or delete what they find. The
        // cast skips top-level windows of other kinds, and the title is compared exactly.
        std::vector<Window*> found;
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* w = dynamic_cast<Window*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                if (title.isEmpty() || w->getName() == title)
                    found.push_back (w);
        return found;
    }

    // Gives null both for a missing window and for a window holding another kind of view, so one
    // ASSERT_NE in a test covers both.
    template <typename View>
    static View* contentOf (juce::DialogWindow* window)
    {
        return window != nullptr ? dynamic_cast<View*> (window->getContentComponent()) : nullptr;
    }

    /** Keeps a render when PONDERA_SNAPSHOTS names a folder, for a person to look at. */
    static void keep (juce::Component& view, const juce::String& name)
    {
        const auto folder = juce::SystemStats::getEnvironmentVariable ("PONDERA_SNAPSHOTS", {});
        if (folder.isEmpty())
            return;
        const auto file = juce::File (folder).getChildFile (name + ".png");
        // The output stream appends to a file that exists, so an earlier picture has to go first
        // or the new one would land behind it.
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (view.createComponentSnapshot (view.getLocalBounds()), out);
    }

    // The whole routing memory as text, so a test can compare before and after and notice a change
    // in whichever part it happens.
    juce::String memory() const { return controller->devices().memory().toXmlString(); }

    RecordingLook look;
};

// The button and showAudioIO() must lead to the same window. The panel pointer taken after the
// first opening is used again after the second call, which shows that the open panel turned to tab
// 1 instead of being replaced.
TEST_F (SetupWindows, TheAudioIOButtonOpensOneWindowThatTurnsToTheAskedTab)
{
    controller->getAudioIOButton().onClick();
    settle();
    auto open = windows<juce::DialogWindow> ("Audio I/O setup");
    ASSERT_EQ (open.size(), 1u);
    auto* panel = contentOf<AudioIOPanel> (open[0]);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getTab(), 0);
    EXPECT_EQ (controller->devices().audioIOPanel(), panel);

    controller->showAudioIO (1);
    settle();
    EXPECT_EQ (windows<juce::DialogWindow> ("Audio I/O setup").size(), 1u);
    EXPECT_EQ (panel->getTab(), 1);
    keep (*open[0], "main-audio-io-outputs");

    // Done closes and deletes it; the next call opens a fresh one.
    panel->doneButton().onClick();
    settle();
    EXPECT_TRUE (windows<juce::DialogWindow> ("Audio I/O setup").empty());
    // The stored panel pointer has to become null along with the window, or later updates would be
    // sent to a deleted panel.
    EXPECT_EQ (controller->devices().audioIOPanel(), nullptr);
    controller->showAudioIO (0);
    settle();
    EXPECT_EQ (windows<juce::DialogWindow> ("Audio I/O setup").size(), 1u);
}

// Follows three buttons to their windows and checks the type of the content as well as the title.
// Unlike the audio I/O window, a second routing request adds a window, so the count goes from 1 to
// 2.
TEST_F (SetupWindows, StartPageAndMainSectionOpenTheRoutingOverview)
{
    controller->getWelcomeView().inputsOutputsPill.onClick();
    settle();
    ASSERT_EQ (windows<juce::DialogWindow> ("Routing").size(), 1u);
    EXPECT_NE (contentOf<RoutingPanel> (windows<juce::DialogWindow> ("Routing")[0]), nullptr);
    keep (*windows<juce::DialogWindow> ("Routing")[0], "main-routing");

    // Several routing windows may be open at once.
    controller->getMasterPanel().routingButton.onClick();
    settle();
    EXPECT_EQ (windows<juce::DialogWindow> ("Routing").size(), 2u);
    EXPECT_TRUE (windows<juce::DialogWindow> ("Audio I/O setup").empty());

    controller->getOpenAudioSettingsButton().onClick();
    settle();
    auto settingsWindows = windows<juce::DialogWindow> ("Audio settings");
    ASSERT_EQ (settingsWindows.size(), 1u);
    EXPECT_NE (contentOf<juce::AudioDeviceSelectorComponent> (settingsWindows[0]), nullptr);
    EXPECT_FALSE (settingsWindows[0]->isResizable());
}

// Both windows report changes through onChanged, but the controller must treat them differently.
// The engine is changed once and then each window reports in turn, so the sender is the sole
// difference between the two checks.
TEST_F (SetupWindows, OnlyTheAudioIOWindowsChangesUpdateTheRoutingMemory)
{
    controller->showAudioIO (1);
    controller->showRouting();
    settle();
    auto* panel = controller->devices().audioIOPanel();
    auto* routing = contentOf<RoutingPanel> (windows<juce::DialogWindow> ("Routing").at (0));
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (routing, nullptr);

    const auto before = memory();
    // Written straight into the engine, past the windows, so the memory cannot learn of it until a
    // callback makes it look.
    engine->channels[0]->directOut.store (5);
    routing->onChanged();
    EXPECT_EQ (memory(), before);
    panel->onChanged();
    EXPECT_NE (memory(), before);
    EXPECT_TRUE (memory().contains ("5"));
}

// Calls the audio I/O panel's buttons and callbacks and follows each request into the engine, the
// strips and the banner. The steps build on one another: the refusal needs all eight places taken,
// and the removal expects eight strips to start from.
TEST_F (SetupWindows, TheAudioIOWindowsRequestsReachTheMix)
{
    controller->showAudioIO (1);
    settle();
    auto* panel = controller->devices().audioIOPanel();
    ASSERT_NE (panel, nullptr);

    // Mixes: named by place, no outputs yet, and a ninth refused.
    for (const auto& bus : engine->auxBuses)
        ASSERT_FALSE (bus->active.load());
    for (int i = 0; i < numAuxBuses; ++i)
        panel->onAddMix (i % 2 == 0);
    for (int i = 0; i < numAuxBuses; ++i)
    {
        const auto& mix = *engine->auxBuses[(size_t) i];
        EXPECT_TRUE (mix.active.load());
        // Names count places from 1 across both kinds: i = 0 gives "Mix 1", i = 1 gives "Wedge 2",
        // i = 2 gives "Mix 3".
        EXPECT_EQ (mix.name, (i % 2 == 0 ? "Mix " : "Wedge ") + juce::String (i + 1));
        EXPECT_EQ (mix.outLeft.load(), -1);
        EXPECT_EQ (mix.outRight.load(), -1);
    }
    EXPECT_EQ (controller->getBusStrips().size(), numAuxBuses);
    panel->onAddMix (true);
    settle();
    ASSERT_EQ (look.alerts.size(), 1u);
    EXPECT_EQ (look.alerts[0].first, "No more mixes");
    EXPECT_EQ (look.alerts[0].second, "Pondera has room for 8 mixes and groups.");
    // The refused request must not have taken over the first place.
    EXPECT_EQ (engine->auxBuses[0]->name, "Mix 1");

    // Removing the last selected first leaves the others where they are.
    panel->grid().selection = { 2, 5 };
    panel->removeButton().onClick();
    EXPECT_FALSE (engine->auxBuses[2]->active.load());
    EXPECT_FALSE (engine->auxBuses[5]->active.load());
    // A mix keeps its index when others go: taking out 2 and 5 leaves 3 at 3, while the strips
    // drop from eight to six.
    EXPECT_TRUE (engine->auxBuses[3]->active.load());
    EXPECT_EQ (controller->getBusStrips().size(), numAuxBuses - 2);
    // The selection held the indices of mixes that are now gone, so it has to be emptied with
    // them.
    EXPECT_TRUE (panel->grid().selection.empty());

    // Channels: one more at the end; a stereo switch rebuilds the grid.
    const int channels = engine->activeChannelCount.load();
    panel->showTab (0);
    panel->addMonoButton().onClick();
    EXPECT_EQ (engine->activeChannelCount.load(), channels + 1);
    panel->grid().selection = { 0 };
    panel->onStereoToggled (0);
    EXPECT_TRUE (engine->channels[0]->stereo.load());
    // The selection was set to 0 just before the switch, so finding it empty is the sign that the
    // grid was rebuilt.
    EXPECT_TRUE (panel->grid().selection.empty());

    // Outputs back to 1 to 1: Main goes nowhere, the banner says so.
    panel->showTab (1);
    panel->onResetOutputs();
    EXPECT_EQ (engine->mainBus.outLeft.load(), -1);
    // Outputs are counted from 0, so channel 1 on output 1 reads as 0 here, while Main's -1 means
    // no output.
    EXPECT_EQ (engine->channels[0]->directOut.load(), 0);
    EXPECT_TRUE (controller->getBanner().isVisible());
    EXPECT_EQ (controller->getBanner().getTitle(), "Outputs back to 1 to 1");
    EXPECT_EQ (controller->getBanner().getTone(), RouteBanner::green);
}

// A session file is set in both the controller and the settings beforehand, so the test can show
// that skipping leaves both, along with the channel count, as they were.
TEST_F (SetupWindows, QuickSetupSkipStoresSetupDoneAndTouchesNothingElse)
{
    const auto session = folder.getChildFile ("Sunday.pondera");
    controller->sessions().setFile (session);
    settings->setValue ("sessionFile", session.getFullPathName());
    // Starts as false, so the true found later must come from the skip.
    settings->setValue ("setupDone", false);
    const int channels = engine->activeChannelCount.load();

    controller->showQuickSetup();
    settle();
    auto open = windows<juce::DialogWindow> ("Quick setup");
    ASSERT_EQ (open.size(), 1u);
    auto* wizard = contentOf<QuickSetupWizard> (open[0]);
    ASSERT_NE (wizard, nullptr);
    keep (*open[0], "main-quick-setup");

    wizard->skipButton().onClick();
    settle();
    EXPECT_TRUE (settings->getBoolValue ("setupDone", false));
    EXPECT_TRUE (windows<juce::DialogWindow> ("Quick setup").empty());
    EXPECT_EQ (controller->sessions().file(), session);
    EXPECT_EQ (settings->getValue ("sessionFile"), session.getFullPathName());
    EXPECT_EQ (engine->activeChannelCount.load(), channels);
    EXPECT_TRUE (look.alerts.empty());
}

// Calls the wizard's callbacks directly instead of clicking through its pages. Once a mix is
// built, the controller must drop the earlier session file, rebuild the strips and show the notes
// in a single box, or no box when there are none.
TEST_F (SetupWindows, AFinishedBuildLeavesTheSessionFileAndShowsItsNotes)
{
    struct Case
    {
        const char* what;
        juce::StringArray notes;
        bool box;
    };
    const Case cases[] {
        { "no notes", {}, false },
        { "two notes", juce::StringArray { "Keys stays mono.", "Wedge 2 has no output." }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The recorder, the settings and the session file outlive one round of the loop, so each
        // round puts them back before it starts.
        look.alerts.clear();
        settings->setValue ("setupDone", false);
        controller->sessions().setFile (folder.getChildFile ("Sunday.pondera"));
        settings->setValue ("sessionFile", controller->sessions().file().getFullPathName());

        controller->showQuickSetup();
        settle();
        auto* wizard = contentOf<QuickSetupWizard> (windows<juce::DialogWindow> ("Quick setup").at (0));
        ASSERT_NE (wizard, nullptr);
        // The wizard's own order after "Build my mix": the notes, then done.
        engine->setChannelCount (12);
        wizard->onBuilt (c.notes);
        wizard->onClose();
        settle();

        EXPECT_TRUE (windows<juce::DialogWindow> ("Quick setup").empty());
        EXPECT_TRUE (settings->getBoolValue ("setupDone", false));
        EXPECT_EQ (controller->sessions().file(), juce::File());
        // The fallback "unset" tells a missing entry from an empty one: the entry has to be there
        // and hold an empty string.
        EXPECT_EQ (settings->getValue ("sessionFile", "unset"), juce::String());
        // The test changed the channel count in the engine alone, so twelve strips show that the
        // controller rebuilt them from the engine.
        EXPECT_EQ (controller->getStrips().size(), 12);
        ASSERT_EQ (look.alerts.size(), c.box ? 1u : 0u);
        if (c.box)
        {
            EXPECT_EQ (look.alerts[0].first, "Your mix is ready, with a few notes");
            // All notes share one box, with a blank line between them.
            EXPECT_EQ (look.alerts[0].second, "Keys stays mono.\n\nWedge 2 has no output.");
        }
        // A notes box may still be open, and it has to be dismissed before the next round or the
        // teardown.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        settle();
    }
}

// Closing from the title bar is neither a skip nor a finished build, so the setupDone flag must
// stay false.
TEST_F (SetupWindows, ClosingTheQuickSetupFromItsTitleBarLeavesSetupDoneAlone)
{
    settings->setValue ("setupDone", false);
    controller->showQuickSetup();
    settle();
    auto open = windows<juce::DialogWindow> ("Quick setup");
    ASSERT_EQ (open.size(), 1u);
    open[0]->closeButtonPressed();
    settle();
    EXPECT_TRUE (windows<juce::DialogWindow> ("Quick setup").empty());
    EXPECT_FALSE (settings->getBoolValue ("setupDone", false));
}

// Callbacks can be running or queued while the controller is being destroyed. Here they are called
// after it has gone, and each has to notice that and return without touching the engine or showing
// a box.
TEST_F (SetupWindows, TheWindowsGoWithTheMainWindowAndCallsStillUnderWayDoNothing)
{
    controller->showAudioIO (1);
    controller->showQuickSetup();
    settle();
    auto* panel = controller->devices().audioIOPanel();
    auto* wizard = contentOf<QuickSetupWizard> (windows<juce::DialogWindow> ("Quick setup").at (0));
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (wizard, nullptr);
    // Requests already on their way when the main window goes.
    const auto addMix = panel->onAddMix;
    const auto resetOutputs = panel->onResetOutputs;
    const auto changed = panel->onChanged;
    const auto built = wizard->onBuilt;

    controller.reset();
    EXPECT_TRUE (windows<juce::DialogWindow> ({}).empty());
    addMix (true);
    resetOutputs();
    changed();
    built ({ "a note" });
    settle();
    // The engine outlives the controller in this test, so it can still be asked whether the late
    // addMix got through.
    EXPECT_FALSE (engine->auxBuses[0]->active.load());
    EXPECT_TRUE (look.alerts.empty());
}
} // namespace

namespace
{
// Asking for the plugin manager again must bring back the open window. Building a second one would
// make it treat the marker of the running scan as left over from an earlier one and remove it.
TEST_F (SetupWindows, OneManagerWindowLeavesTheMarkerOfTheScanItRunsAlone)
{
    controller->showPluginManager();
    settle();
    ASSERT_EQ (windows<juce::DialogWindow> ("Plugin manager").size(), 1u);

    // A scan running in the open manager keeps its marker while it works.
    const auto marker = folder.getChildFile ("plugin-scan.marker");
    // Written after the manager has opened, since a manager that is starting would take the marker
    // for a leftover.
    ASSERT_TRUE (marker.replaceWithText ("/usr/lib/vst3/Slow.vst3"));
    controller->showPluginManager();
    settle();
    EXPECT_EQ (windows<juce::DialogWindow> ("Plugin manager").size(), 1u);
    EXPECT_TRUE (marker.existsAsFile()) << "a second manager took the running scan's marker for a leftover";
}

// Opens seven kinds of window at once, then destroys the controller and after it the engine. The
// windows must be gone after the first step, because their views still use the engine or its
// device manager.
TEST_F (SetupWindows, ClosingTheMainWindowClosesEveryWindowItOpenedBeforeTheEngineGoes)
{
    controller->showAudioSettings();
    controller->showQuickSetup();
    controller->showAudioIO (0);
    controller->showRouting();
    controller->showRemotePanel();
    controller->showPluginManager();
    controller->showDeskGuide();
    settle();
    // The ASSERT makes sure all seven really opened; otherwise the empty list further down would
    // prove nothing.
    for (const auto* title : { "Audio settings", "Quick setup", "Audio I/O setup", "Routing", "Phone & tablet remote",
                               "Plugin manager", "Desk setup" })
        ASSERT_EQ (windows<juce::DialogWindow> (title).size(), 1u) << title;

    // Each shows the engine, its device manager or a part of the main
    // window; none may wait for the framework's last clean-up, which comes
    // after the engine is gone (device selectors reach into the manager).
    controller.reset();
    EXPECT_TRUE (windows<juce::DialogWindow> ({}).empty());
    engine.reset();
    settle();
    EXPECT_TRUE (windows<juce::DialogWindow> ({}).empty());
}
} // namespace

namespace
{
// Picks an item from each of four routing menus through the recorder and checks three things: the
// engine took the choice, the memory changed for inputs but not for outputs, and the open audio
// I/O window was refreshed.
TEST_F (SetupWindows, InputChoicesAreRememberedForTheDeviceOutputChoicesNotAndTheOpenAudioIOWindowFollowsBoth)
{
    auto recorder = std::make_unique<main_test::RecordedEffects>();
    // The controller takes over the recorder below, so this plain pointer stays good only while
    // the controller keeps it.
    auto* fx = recorder.get();
    controller->useEffects (std::move (recorder));
    controller->showAudioIO (1);
    settle();
    auto* panel = controller->devices().audioIOPanel();
    ASSERT_NE (panel, nullptr);

    // An output choice reaches the memory when the device goes (see the
    // device changes' test of a lost desk), not at the choice.
    auto& c = *controller;
    // In each step, chosen is the menu item id, applied reads the result back from the engine, and
    // remembered says whether the memory text should differ afterwards.
    struct Step { const char* menu; std::function<void()> open; int chosen; std::function<bool()> applied; bool remembered; };
    // In the channel menus the id is 100 plus the index counted from 0: 105 gives input 5 and 106
    // gives output 6. In the Main menus, opened with bus -1, id 1 means none and stores -1.
    const Step steps[] = {
        { "channel input", [&c] { c.showChannelInputs (2, c); }, 105, [this] { return engine->channels[2]->input.load() == 5; }, true },
        { "channel output", [&c] { c.showChannelOutputs (2, c); }, 106, [this] { return engine->channels[2]->directOut.load() == 6; }, false },
        { "Main L/R input", [&c] { c.showBusInputs (-1, c); }, 1, [this] { return engine->mainBus.input.load() == -1; }, true },
        { "Main L/R output", [&c] { c.showBusOutputs (-1, c); }, 1, [this] { return engine->mainBus.outLeft.load() == -1; }, false },
    };
    for (const auto& step : steps)
    {
        const auto before = memory();
        // Serves as a flag: a refresh of the window empties the selection, so it is set again
        // before each step.
        panel->grid().selection = { 0 };
        const auto shown = fx->menus.size();
        step.open();
        // Stops here if no menu was recorded, since back() would otherwise answer an earlier
        // step's menu or read an empty list.
        ASSERT_EQ (fx->menus.size(), shown + 1) << step.menu;
        fx->menus.back().chosen (step.chosen);
        ASSERT_TRUE (step.applied()) << step.menu;
        EXPECT_EQ (memory() != before, step.remembered) << step.menu;
        EXPECT_TRUE (panel->grid().selection.empty()) << step.menu << ": the audio I/O window did not follow";
    }

    // A dismissed menu changes nothing, remembers nothing.
    const auto before = memory();
    panel->grid().selection = { 0 };
    c.showChannelOutputs (2, c);
    // A popup menu closed without a choice reports 0. The selection surviving shows that the audio
    // I/O window was not refreshed either.
    fx->menus.back().chosen (0);
    EXPECT_EQ (memory(), before);
    EXPECT_FALSE (panel->grid().selection.empty());
}
} // namespace
