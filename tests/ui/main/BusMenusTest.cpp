// The main window's bus menu, new buses and the input and output menus of
// channels, buses and Main L/R: shown through a recorder, answered by id,
// over a real engine. One test opens a real popup menu from a real click.
// Set PONDERA_SHOTS to a folder to keep the pictures.

#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/PluginWindow.h"
#include "ui/Theme.h"
#include "ui/main/TargetBar.h"

namespace
{
using main_test::RecordedEffects;

// Runs the controller over a real engine, with a recorder in place of screen effects. Tests open a
// menu, read it from the recorder and answer by item id, then look at the engine and the strips.
// The recorder belongs to the controller, so fx is valid only until the controller is destroyed or
// gets other effects.
class BusMenus : public main_test::ControllerFixture
{
protected:
    void SetUp() override
    {
        auto& c = build();
        c.setSize (1400, 900);
        auto recorder = std::make_unique<RecordedEffects>();
        // The plain pointer has to be taken before the move, which leaves the unique_ptr empty.
        fx = recorder.get();
        c.useEffects (std::move (recorder));
    }

    // Channels count from 0, while the default names count from 1: ch (2) is "Input 3".
    cindral::Channel& ch (int c) { return *engine->channels[(size_t) c]; }
    // A removed bus can still be looked up here: its slot stays and just its active flag goes
    // false, which the removal test reads.
    cindral::Bus& bus (int b) { return *engine->auxBus (b); }

    // Needs at least one recorded menu. The reference points into the recorder's list, so it
    // should not be kept across the opening of another menu.
    const RecordedEffects::Menu& lastMenu() { return fx->menus.back(); }

    // A menu's heading is its first item. A menu without items gives an empty string, so a
    // comparison fails instead of reading past the end.
    juce::String header (const RecordedEffects::Menu& menu)
    {
        const auto items = RecordedEffects::items (menu.menu);
        return items.empty() ? juce::String() : items.front().text;
    }

    // Strips are looked up by channel each time, because a rebuild replaces the views and older
    // pointers no longer hold. Null means that no strip shows the channel.
    cindral::ChannelStripView* stripOf (int channel)
    {
        for (auto* s : controller->getStrips())
            if (s->index == channel)
                return s;
        return nullptr;
    }

    // Null is also an expected answer: after a bus is removed, the test checks that its strip has
    // gone.
    cindral::BusStripView* busStripOf (int b)
    {
        for (auto* s : controller->getBusStrips())
            if (s->index == b)
                return s;
        return nullptr;
    }

    /** A left click in the middle of `c`, as the mouse would deliver it. */
    static void click (juce::Component& c)
    {
        const auto centre = c.getLocalBounds().getCentre();
        // Press and release fall on the same point, so the component sees a click and not a drag.
        c.mouseDown (ui_test::eventAt (c, centre));
        c.mouseUp (ui_test::eventAt (c, centre));
    }

    RecordedEffects* fx = nullptr;
};

TEST_F (BusMenus, AnInputChosenOnASelectedChannelGoesToTheWholeSelection)
{
    auto& c = *controller;
    // Without a modifier the selection is replaced, and with the command key each channel is
    // added, which leaves 1, 3 and 5.
    c.selectChannel (1, {});
    c.selectChannel (3, juce::ModifierKeys::commandModifier);
    c.selectChannel (5, juce::ModifierKeys::commandModifier);

    auto& button = stripOf (3)->inputButton;
    c.showChannelInputs (3, button);
    ASSERT_EQ (fx->menus.size(), 1u);
    EXPECT_EQ (lastMenu().options.getTargetComponent(), &button);
    EXPECT_EQ (header (lastMenu()), "Input for 3 selected channels");
    // In the input menus an input's id is 100 plus its index from 0, so 104 stores 4, and the
    // button shows it counted from 1 as "IN 05".
    fx->choose (104);
    for (const int n : { 1, 3, 5 })
        EXPECT_EQ (ch (n).input.load(), 4) << n;
    EXPECT_EQ (stripOf (5)->inputButton.getButtonText(), "IN 05") << "the strips re-read the engine at once";

    // From a channel outside the selection only that channel changes.
    c.showChannelInputs (2, stripOf (2)->inputButton);
    EXPECT_EQ (header (lastMenu()), "Input for Input 3");
    fx->choose (106);
    EXPECT_EQ (ch (2).input.load(), 6);
    EXPECT_EQ (ch (1).input.load(), 4);

    // The channels are those of the moment the menu opened.
    c.showChannelInputs (3, stripOf (3)->inputButton);
    // The selection moves to channel 7 while the menu is open. Item 2, no input, must still reach
    // 1, 3 and 5 and leave channel 7 as it was.
    c.selectChannel (7, {});
    fx->choose (2);
    for (const int n : { 1, 3, 5 })
        EXPECT_TRUE (ch (n).noInput.load()) << n;
    EXPECT_FALSE (ch (7).noInput.load());
}

TEST_F (BusMenus, AMixGivesWayToAChannelThatTakesItsInput)
{
    auto& c = *controller;
    const int b = engine->addAuxBus ("Talkback", false, true);
    // The bus was added straight to the engine, so the strips have to be rebuilt before busStripOf
    // can find it.
    c.rebuildStrips();
    ch (7).noInput.store (true);   // input 8 is free for the mix
    c.showBusInputs (b, *busStripOf (b));
    fx->choose (107);
    // Id 107 stores input 7. Nobody else hears that input, so no banner appears, and the banner
    // further down can only come from the channel's choice.
    ASSERT_EQ (bus (b).input.load(), 7);
    EXPECT_FALSE (c.getBanner().isVisible());

    ch (2).name = "Vox";
    c.showChannelInputs (2, stripOf (2)->inputButton);
    fx->choose (107);
    EXPECT_EQ (ch (2).input.load(), 7);
    // For a bus, -1 means no input. The channel takes input 7 and the mix loses it, rather than
    // both hearing it.
    EXPECT_EQ (bus (b).input.load(), -1) << "the mix hears nothing now";
    EXPECT_TRUE (c.getBanner().isVisible());
    EXPECT_EQ (c.getBanner().getTone(), cindral::RouteBanner::amber);
    EXPECT_EQ (c.getBanner().getTitle(), "A mix gave way to a channel");
    // The detail has to name the mix, the input as counted from 1 (index 7 is 8) and the channel
    // that took it.
    EXPECT_TRUE (c.getBanner().getDetail().contains ("Talkback") && c.getBanner().getDetail().contains ("8")
                 && c.getBanner().getDetail().contains ("Vox") && c.getBanner().getDetail().endsWith (" hears nothing."))
        << c.getBanner().getDetail();
}

TEST_F (BusMenus, AWiderOutputThatMovesOrLosesItsPairSaysSoInTheBanner)
{
    auto& c = *controller;
    ch (1).name = "Vox";
    // Output 5 is the right half of the pair 4 and 5. Item 6 makes the channel stereo, and a pair
    // starts on an even index, so the output moves down to 4 and the banner says so.
    ch (1).directOut.store (5);
    c.showChannelOutputs (1, stripOf (1)->routeButton);
    fx->choose (6);
    EXPECT_EQ (ch (1).directOut.load(), 4);
    EXPECT_TRUE (c.getBanner().isVisible());
    EXPECT_EQ (c.getBanner().getTone(), cindral::RouteBanner::brass);
    EXPECT_EQ (c.getBanner().getTitle(), "Vox now returns on a pair");

    c.showChannelOutputs (1, stripOf (1)->routeButton);
    // Item 9 takes the channel out of the main mix.
    fx->choose (9);
    EXPECT_FALSE (ch (1).toMain.load());
}

TEST_F (BusMenus, ANewOutputWidthClosesTheChainsEditorsFirst)
{
    auto& c = *controller;
    const auto description = testing_support::describePlugin (testing_support::makerTestPluginBundle().getFullPathName());
    juce::String error;
    ASSERT_TRUE (engine->addPlugin (1, description, -1, error)) << error;
    // Good only until the chain is prepared again, which may put the plug-in in a new slot. The
    // checks after the stereo choice therefore ask the chain for its slot anew.
    auto* slot = engine->chainFor (1)->getSlot (0);
    // Stands in for an open editor: the slot's flag is set and a plain window is filed under that
    // slot, so no real plug-in editor is needed.
    const auto openEditor = [&]
    {
        slot->editorOpen = true;
        c.windows().adopt (slot, std::make_unique<cindral::PluginWindow> ("editor"));
    };

    openEditor();
    c.showChannelOutputs (1, stripOf (1)->routeButton);
    fx->choose (3);   // pre-fader: the plug-ins keep running as they are
    EXPECT_EQ (c.windows().openCount(), 1u);

    c.showChannelOutputs (1, stripOf (1)->routeButton);
    fx->choose (6);   // a stereo pair prepares the chain's plug-ins again (a sandboxed one in a new slot)
    // Both sides have to be tidied: the window is gone and the slot now in the chain no longer
    // counts its editor as open. A window left behind would belong to a plug-in that has been
    // prepared anew.
    EXPECT_TRUE (c.windows().noneOpen());
    ASSERT_EQ (engine->chainFor (1)->getNumSlots(), 1);
    EXPECT_FALSE (engine->chainFor (1)->getSlot (0)->editorOpen);
    EXPECT_EQ (ch (1).outWidth.load(), cindral::OutWidth::stereo);
}

TEST_F (BusMenus, ANewMixIsNamedShownOnTheFadersAndAsksForItsOutputs)
{
    auto& c = *controller;
    c.showAddBusMenu (c.getAddBusButton());
    EXPECT_EQ (lastMenu().options.getTargetComponent(), &c.getAddBusButton());
    fx->choose (2);

    // The first free slot is taken, here bus 0. Item 2 makes a stereo, pre-fader mix with both
    // outputs at -1, which means not routed yet.
    auto& iem = bus (0);
    EXPECT_TRUE (iem.active.load());
    EXPECT_EQ (iem.name, "IEM 1");
    EXPECT_TRUE (iem.stereo.load());
    EXPECT_TRUE (iem.preFader.load());
    EXPECT_EQ (iem.outLeft.load(), -1);
    EXPECT_EQ (iem.outRight.load(), -1);
    EXPECT_EQ (c.getMixTarget(), 0);
    ASSERT_NE (busStripOf (0), nullptr) << "the strips were rebuilt";
    // Answering the add-bus menu opened a second one, so lastMenu() is now the new bus's output
    // menu, at the same button.
    EXPECT_EQ (header (lastMenu()), "IEM 1 goes out of");
    EXPECT_EQ (lastMenu().options.getTargetComponent(), &c.getAddBusButton());
    // A pair's id is 100 plus its left output: 102 gives 2 on the left and 3 on the right.
    fx->choose (102);
    EXPECT_EQ (iem.outLeft.load(), 2);
    EXPECT_EQ (iem.outRight.load(), 3);

    c.showAddBusMenu (c.getAddBusButton());
    fx->choose (1);
    // The output menu opened for the first wedge is left unanswered. The add-bus menu shown next
    // is the newest, and that is the one choose() answers.
    c.showAddBusMenu (c.getAddBusButton());
    fx->choose (1);
    // Names count within their own kind: slot 2 holds the second wedge, because slot 0 is an IEM.
    EXPECT_EQ (bus (2).name, "Wedge 2");
    EXPECT_FALSE (bus (2).stereo.load());
    EXPECT_EQ (c.getMixTarget(), 2);

    // Slots 3 to 7 are filled with five livestreams, so the last is "Livestream 5", and all 8
    // buses are in use.
    for (int n = 3; n < cindral::numAuxBuses; ++n)
    {
        c.showAddBusMenu (c.getAddBusButton());
        fx->choose (3);
    }
    EXPECT_EQ (bus (7).name, "Livestream 5");
    EXPECT_FALSE (bus (7).preFader.load());
    // Counted before the refused attempt. The add-bus menu itself accounts for the one extra; a
    // second would be an output menu for a bus that does not exist.
    const auto menusBefore = fx->menus.size();
    c.showAddBusMenu (c.getAddBusButton());
    fx->choose (4);
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "No more buses");
    EXPECT_EQ (fx->messages[0].second, "Pondera has room for 8 buses.");
    EXPECT_EQ (fx->menus.size(), menusBefore + 1) << "no output menu for a bus that was not made";
    EXPECT_EQ (bus (7).name, "Livestream 5");
}

TEST_F (BusMenus, TheSendsNoteShowsWholeBetweenTheButtonsWithThreeWedges)
{
    auto& c = *controller;
    c.setSize (1440, 900);
    for (int n = 0; n < 3; ++n)
    {
        c.showAddBusMenu (c.getAddBusButton());
        fx->choose (1);   // a wedge, which the faders then show
    }
    ASSERT_EQ (bus (2).name, "Wedge 3");
    ASSERT_EQ (c.getMixTarget(), 2);

    cindral::CindralLookAndFeel look;
    const auto image = ui_test::snapshot (c, look, 1440, 900);
    ui_test::keepShot (image, "main-window-sends-note.png");

    // The gap between "+ Add bus" and the first child to its right.
    auto& bar = c.getTargetBar();
    const int addBusRight = c.getAddBusButton().getRight();
    // Starts at the bar's right end, which stays the limit when no visible child lies to the right
    // of the button.
    int nextLeft = bar.getWidth();
    for (auto* child : bar.getChildren())
        if (child->isVisible() && child->getX() >= addBusRight)
            nextLeft = std::min (nextLeft, child->getX());
    // Child positions are relative to the bar, while the picture is of the whole window, so the
    // gap is moved by the bar's own position.
    const auto gap = juce::Rectangle<int> (addBusRight, 0, nextLeft - addBusRight, bar.getHeight()) + bar.getPosition();
    // Counts pixels close to brass. The limit of 40 in colour distance takes in blended letter
    // edges, and more than 40 such pixels are asked for, so a clipped remainder does not pass.
    int brass = 0;
    for (int y = gap.getY(); y < gap.getBottom(); ++y)
        for (int x = gap.getX(); x < gap.getRight(); ++x)
            brass += ui_test::distance (image.getPixelAt (x, y), cindral::theme::colour::brass) < 40 ? 1 : 0;
    EXPECT_GT (brass, 40) << "the whole note, not a stray letter, shows in the gap";
}

TEST_F (BusMenus, TheBusMenuActsOnTheClickedBus)
{
    auto& c = *controller;
    // The two flags are stereo and pre-fader. Both start on, so items 3 and 4 below each have
    // something to switch off.
    const int b = engine->addAuxBus ("Wedge 1", true, true);
    bus (b).outLeft.store (4);
    bus (b).outRight.store (5);
    c.rebuildStrips();

    // Each call looks the strip up again, since an answer may have rebuilt the strips and an older
    // pointer would be stale.
    auto open = [&] { c.showBusMenu (b, *busStripOf (b)); };

    open();
    fx->choose (1);
    EXPECT_EQ (c.getMixTarget(), b);
    open();
    // Item 1 is a toggle: chosen for the bus already on the faders, it sets the target back to -1,
    // the main mix.
    fx->choose (1);
    EXPECT_EQ (c.getMixTarget(), -1) << "a second time returns the faders to the main mix";

    open();
    fx->choose (3);
    EXPECT_FALSE (bus (b).stereo.load());
    EXPECT_EQ (bus (b).outRight.load(), -1) << "a mono bus has no right output";
    EXPECT_EQ (bus (b).outLeft.load(), 4);

    open();
    fx->choose (4);
    EXPECT_FALSE (bus (b).preFader.load());

    open();
    fx->choose (8);
    EXPECT_TRUE (bus (b).group.load());
    // Item 3 made this bus mono above, so becoming a group must itself have switched it back to
    // stereo.
    EXPECT_TRUE (bus (b).stereo.load()) << "a group is stereo";

    // Remove the bus whose sends the faders show, with a channel grouped into it.
    ch (2).group.store (cindral::groupOnAux (b));
    c.setMixTarget (b);
    open();
    fx->choose (6);
    EXPECT_FALSE (bus (b).active.load());
    EXPECT_EQ (c.getMixTarget(), -1);
    EXPECT_EQ (ch (2).group.load(), cindral::ChannelGroup::main) << "its channels feed the main mix directly";
    EXPECT_EQ (busStripOf (b), nullptr);
}

TEST_F (BusMenus, OneOfSeveralSelectedBusesSpeaksForThemOnlyInItsHeaderAndPresets)
{
    auto& c = *controller;
    for (const char* name : { "Wedge 1", "Wedge 2", "Wedge 3" })
        engine->addAuxBus (name, true, true);
    c.rebuildStrips();
    // The first click replaces the selection and the next two add to it, so buses 0, 1 and 2 are
    // selected when the menu opens on the middle one.
    c.selectBus (0, {});
    c.selectBus (1, juce::ModifierKeys::commandModifier);
    c.selectBus (2, juce::ModifierKeys::commandModifier);

    c.showBusMenu (1, *busStripOf (1));
    EXPECT_EQ (header (lastMenu()), "3 buses selected (they move together)");
    // The preset item sits in a sub-menu, so it is looked for by its id, not by its place in the
    // list.
    bool presetsOffered = false;
    for (const auto& item : RecordedEffects::items (lastMenu().menu))
        presetsOffered = presetsOffered || item.itemID == cindral::MainComponent::presetMenuBaseId - 1;
    EXPECT_TRUE (presetsOffered) << "the chain preset sub-menu is in the bus menu";

    const auto menu = fx->menus.size();
    fx->choose (3);
    EXPECT_FALSE (bus (1).stereo.load());
    EXPECT_TRUE (bus (0).stereo.load() && bus (2).stereo.load()) << "only the clicked bus changes";

    // Item 4 flips pre-fader and item 2 asks for a new name. The menu is opened again for each id,
    // as each menu takes one answer.
    for (const int id : { 4, 2 })
    {
        c.showBusMenu (1, *busStripOf (1));
        fx->choose (id);
    }
    EXPECT_FALSE (bus (1).preFader.load());
    EXPECT_TRUE (bus (0).preFader.load() && bus (2).preFader.load());
    ASSERT_EQ (fx->questions.size(), 1u);
    EXPECT_EQ (fx->questions.back().initial, "Wedge 2") << "rename asks about the clicked bus";

    // A preset item goes to the presets, not to the bus menu's own ids.
    c.showBusMenu (1, *busStripOf (1));
    fx->choose (cindral::MainComponent::presetMenuBaseId - 1);
    EXPECT_EQ (fx->questions.size(), 2u) << "saving a preset asks for its name";
    // Ids 1 to 9 are the bus menu's own, 6 being removal. A preset id mistaken for one of those
    // could have changed or removed the bus.
    EXPECT_TRUE (bus (1).active.load());
    EXPECT_GT (fx->menus.size(), menu);
}

TEST_F (BusMenus, InputAndOutputOfTheBusMenuOpenAtTheStripOrTheWindow)
{
    auto& c = *controller;
    const int b = engine->addAuxBus ("Mon", false, true);
    c.rebuildStrips();
    // Usable for this first menu only. After the rebuild below, the strip is fetched again or
    // replaced by the window.
    auto* strip = busStripOf (b);

    c.showBusMenu (b, *strip);
    EXPECT_EQ (lastMenu().options.getTargetComponent(), strip);
    fx->choose (9);
    EXPECT_EQ (header (lastMenu()), "Mon hears");
    EXPECT_EQ (lastMenu().options.getTargetComponent(), strip);

    // The strip is rebuilt while the menu is open: the window stands in for it.
    c.showBusMenu (b, *busStripOf (b));
    // Destroys the strip the open menu was anchored to. The answer must not point the output menu
    // at that strip, so the controller itself becomes the target.
    c.rebuildStrips();
    fx->choose (5);
    EXPECT_EQ (header (lastMenu()), "Mon goes out of");
    EXPECT_EQ (lastMenu().options.getTargetComponent(), static_cast<juce::Component*> (&c));
}

TEST_F (BusMenus, RenamingABusTrimsAndIgnoresAnEmptyName)
{
    auto& c = *controller;
    const int b = engine->addAuxBus ("Wedge 1", false, true);
    c.rebuildStrips();

    c.showBusMenu (b, *busStripOf (b));
    fx->choose (2);
    ASSERT_EQ (fx->questions.size(), 1u);
    const auto& asked = fx->questions.back();
    EXPECT_EQ (asked.question.title, "Rename bus");
    EXPECT_TRUE (asked.question.message.isEmpty());
    EXPECT_EQ (asked.question.buttons, (juce::StringArray { "Rename", "Cancel" }));
    EXPECT_EQ (asked.initial, "Wedge 1");
    EXPECT_TRUE (asked.text);

    // Button 0 is "Rename". The spaces and the line break around the name are cut off, and the
    // space inside it stays.
    fx->answer (0, "  Drums wedge \n");
    EXPECT_EQ (bus (b).name, "Drums wedge");
    bool onTargetBar = false;
    for (auto* button : c.getTargetButtons())
        onTargetBar = onTargetBar || button->getButtonText().contains ("Drums wedge");
    EXPECT_TRUE (onTargetBar) << "the mix-target bar shows the new name";

    // Three answers that must leave the name alone: Rename with just blanks, Cancel (1), and -1,
    // which is neither button.
    for (const auto& [button, text] : { std::pair { 0, juce::String ("   ") }, std::pair { 1, juce::String ("Other") },
                                         std::pair { -1, juce::String ("Other") } })
    {
        // Asks directly, without the bus menu, so each round adds one fresh question for answer()
        // to reply to.
        c.renameBus (b);
        fx->answer (button, text);
        EXPECT_EQ (bus (b).name, "Drums wedge") << button << " '" << text << "'";
    }
}

TEST_F (BusMenus, TheMainMenuOpensMainsOwnMenusAtItsButtons)
{
    auto& c = *controller;
    auto& panel = c.getMasterPanel();
    // Fatal on purpose: calling an empty std::function in the next step would throw.
    ASSERT_TRUE (panel.onMainMenu != nullptr);
    panel.onMainMenu (panel.menuAnchor);
    EXPECT_EQ (header (lastMenu()), "Main L/R");
    EXPECT_EQ (lastMenu().options.getTargetComponent(), &panel.menuAnchor);

    // The starting state is read, not assumed. Item 3 is chosen twice, first through the panel and
    // then through the controller, and ends where it began.
    const bool fxOff = engine->mainBus.chain.fxOff.load();
    fx->choose (3);
    EXPECT_EQ (engine->mainBus.chain.fxOff.load(), ! fxOff);
    c.showMainBusMenu (panel.menuAnchor);
    fx->choose (3);
    EXPECT_EQ (engine->mainBus.chain.fxOff.load(), fxOff);

    c.showMainBusMenu (panel.menuAnchor);
    fx->choose (1);
    EXPECT_EQ (header (lastMenu()), "Main L/R hears");
    // The menu was opened at menuAnchor, but the input menu appears at the panel's input button,
    // and the output menu further down at its output button.
    EXPECT_EQ (lastMenu().options.getTargetComponent(), &panel.inputButton);
    fx->choose (1);
    EXPECT_EQ (engine->mainBus.input.load(), -1);

    c.showMainBusMenu (panel.menuAnchor);
    fx->choose (2);
    EXPECT_EQ (header (lastMenu()), "Main L/R goes out of");
    EXPECT_EQ (lastMenu().options.getTargetComponent(), &panel.outputButton);
    // Id 104 stands for the pair that starts at output 4, so 4 and 5 are stored, and the button
    // counts from 1 and shows 5-6.
    fx->choose (104);
    EXPECT_EQ (engine->mainBus.outLeft.load(), 4);
    EXPECT_EQ (engine->mainBus.outRight.load(), 5);
    EXPECT_EQ (panel.outputButton.getButtonText().contains ("5-6"), true) << panel.outputButton.getButtonText();
}

TEST_F (BusMenus, AnswersAfterTheWindowIsGoneChangeNothing)
{
    auto& c = *controller;
    const int b = engine->addAuxBus ("Wedge 1", false, true);
    c.rebuildStrips();
    c.showChannelInputs (1, stripOf (1)->inputButton);
    c.showChannelOutputs (1, stripOf (1)->routeButton);
    c.showBusMenu (b, *busStripOf (b));
    c.showBusInputs (b, *busStripOf (b));
    c.showAddBusMenu (c.getAddBusButton());
    c.renameBus (b);
    // Copies, not references: the recorder is destroyed along with the controller, and the
    // callbacks have to outlive both.
    auto menus = fx->menus;
    auto rename = fx->questions.back().answered;

    controller.reset();
    // One id for each menu, in the order they were opened: input 4 for the channel, out of the
    // main mix, remove the bus, input 0 for the bus, and a new wedge. Another menu opened above
    // needs another id here, or the loop reads past the end.
    const int ids[] = { 104, 9, 6, 100, 1 };
    for (size_t m = 0; m < menus.size(); ++m)
        menus[m].chosen (ids[m]);
    rename (0, "Gone");

    // Each check undoes one of those answers: -1 and -2 are the inputs that the channel and the
    // bus had before, and an inactive bus 1 shows that no wedge was made.
    EXPECT_EQ (ch (1).input.load(), -1);
    EXPECT_TRUE (ch (1).toMain.load());
    EXPECT_TRUE (bus (b).active.load());
    EXPECT_EQ (bus (b).input.load(), -2);
    EXPECT_EQ (bus (b).name, "Wedge 1");
    EXPECT_FALSE (bus (1).active.load());
}

TEST_F (BusMenus, AClickOnAStripsInputButtonOpensTheRealMenu)
{
    // The window's own screen effects: a real popup menu on the desktop.
    auto& c = *controller;
    // The controller drops its recorder here, so fx must not be used until it is set again further
    // down.
    c.useEffects (cindral::makeScreenEffects());
    c.addToDesktop (0);
    c.setVisible (true);

    auto& button = stripOf (2)->inputButton;
    // Counted after the window itself is on the desktop, so that the menu accounts for the one
    // extra component.
    const int before = juce::Desktop::getInstance().getNumComponents();
    click (button);

    juce::Component* menuWindow = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* d = juce::Desktop::getInstance().getComponent (i); d != &c)
            menuWindow = d;
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), before + 1) << "the menu window is up";
    if (menuWindow != nullptr)
        ui_test::keepShot (menuWindow->createComponentSnapshot (menuWindow->getLocalBounds()), "channel-input-menu.png");
    // The real menu is closed before the window leaves the desktop, so it is not left open over
    // the rest of the test.
    juce::PopupMenu::dismissAllActiveMenus();
    c.removeFromDesktop();

    // The recorder again: choose input 5 and look at the strip.
    auto recorder = std::make_unique<RecordedEffects>();
    fx = recorder.get();
    c.useEffects (std::move (recorder));
    // The same click now goes to the recorder, which shows that the button asks whatever effects
    // are in place at that moment.
    click (button);
    ASSERT_EQ (fx->menus.size(), 1u);
    fx->choose (104);
    EXPECT_EQ (button.getButtonText(), "IN 05");

    cindral::CindralLookAndFeel look;
    auto* strip = stripOf (2);
    const auto image = ui_test::snapshot (*strip, look, strip->getWidth(), strip->getHeight());
    ui_test::keepShot (image, "strip-after-input-change.png");
    EXPECT_GT (image.getWidth(), 0);
}
} // namespace

namespace
{
/** The mix-target bar in a real window at the sizes a user meets, with up to
    eight buses: the component the desktop finds under the middle of each of
    the bar's controls is that control, and clicks there do what it says. */
class BarInARealWindow : public BusMenus
{
protected:
    // The base class builds the controller first. The window then has to be on the desktop and
    // visible, or the desktop could not find its controls at a screen position.
    void SetUp() override
    {
        BusMenus::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&look);
        controller->addToDesktop (0);
        controller->setVisible (true);
    }

    void TearDown() override
    {
        controller->removeFromDesktop();
        // The default look is a member of this fixture, so it is withdrawn here, before that
        // member is destroyed.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    /** The component a click at the middle of `c` reaches, found as the desktop finds it. */
    static juce::Component* under (juce::Component& c)
    {
        // The search runs in screen coordinates over everything on the desktop, so a control
        // covered by a neighbour gives the neighbour and not itself.
        return juce::Desktop::getInstance().findComponentAt (c.getScreenBounds().getCentre());
    }

    /** A click where `c` is on screen, delivered to whatever lies there. */
    static void clickOver (juce::Component& c)
    {
        if (auto* hit = under (c))
        {
            // The screen point is turned into the coordinates of the component that was hit, which
            // may be another one than `c`. If nothing lies there, no click is sent.
            const auto local = hit->getLocalPoint (nullptr, c.getScreenBounds().getCentre());
            hit->mouseDown (ui_test::eventAt (*hit, local));
            hit->mouseUp (ui_test::eventAt (*hit, local));
        }
    }

    /** Every shown child of the bar: each one is found under its own middle, and no two overlap. */
    void expectEveryControlReachable (const juce::String& what)
    {
        // Hidden and empty children are left out first: they have no middle to click and cannot
        // cover anything.
        auto& bar = controller->getTargetBar();
        std::vector<juce::Component*> shown;
        for (auto* child : bar.getChildren())
            if (child->isVisible() && ! child->getBounds().isEmpty())
                shown.push_back (child);
        for (auto* child : shown)
        {
            auto* hit = under (*child);
            // A hit on a part inside the control counts as the control itself.
            EXPECT_TRUE (hit == child || child->isParentOf (hit)) << what << ": " << child->getName() << " "
                                                                  << child->getBounds().toString();
            for (auto* other : shown)
                if (other != child)
                    EXPECT_FALSE (child->getBounds().intersects (other->getBounds()))
                        << what << ": " << child->getBounds().toString() << " and " << other->getBounds().toString();
        }
        // The loop above is content with controls that are missing, so these four are asked for by
        // name: a bar that made room by hiding one of them would fail here.
        for (auto* button : { &controller->getAddBusButton(), &controller->getModeButton(),
                              &controller->getChannelCountButton(), &controller->getAudioIOButton() })
            EXPECT_TRUE (std::find (shown.begin(), shown.end(), button) != shown.end()) << what << ": " << button->getButtonText();
    }

    cindral::CindralLookAndFeel look;
};

TEST_F (BarInARealWindow, EveryControlIsReachableAtEverySizeWithUpToEightBuses)
{
    auto& c = *controller;
    const juce::Point<int> sizes[] { { 1000, 720 }, { 1440, 900 }, { 1920, 1080 } };
    // Goes from an empty bar to 8 buses and tries three sizes at each step, 27 layouts in all.
    // Buses are added one by one and stay, so each round builds on the one before.
    for (int buses = 0; buses <= cindral::numAuxBuses; ++buses)
    {
        if (buses > 0)
        {
            // The third bus gets a longer name, so the buttons differ in width.
            engine->addAuxBus (buses == 3 ? "Livestream 3" : "Wedge " + juce::String (buses), false, true);
            c.rebuildStrips();
            c.setMixTarget (buses - 1);   // as a new bus becomes the target
        }
        for (const auto size : sizes)
        {
            c.setSize (size.x, size.y);
            expectEveryControlReachable (juce::String (size.x) + " x " + juce::String (size.y) + ", "
                                         + juce::String (buses) + " buses");
        }
    }
}

TEST_F (BarInARealWindow, AddBusTakesItsClickWithSevenAndEightBuses)
{
    auto& c = *controller;
    // Seven wedges fill slots 0 to 6, and the last of them becomes the target, which leaves room
    // for one more bus.
    for (int b = 0; b < 7; ++b)
        engine->addAuxBus ("Wedge " + juce::String (b + 1), false, true);
    c.rebuildStrips();
    c.setMixTarget (6);

    for (const auto size : { juce::Point<int> (1440, 900), juce::Point<int> (1000, 720) })
    {
        c.setSize (size.x, size.y);
        SCOPED_TRACE (size.toString());
        const auto menusBefore = fx->menus.size();
        // Checked before the click, because clickOver delivers to whatever lies there, and a
        // covered button would send the click to another control.
        ASSERT_EQ (under (c.getAddBusButton()), &c.getAddBusButton());
        clickOver (c.getAddBusButton());
        ASSERT_EQ (fx->menus.size(), menusBefore + 1);
        EXPECT_EQ (lastMenu().options.getTargetComponent(), &c.getAddBusButton()) << "the add-bus menu, not the routing menu";
    }

    // The eighth bus: "+ Add bus" is disabled, still where it was, and a click on it opens nothing else.
    c.setSize (1440, 900);
    // Answers the add-bus menu still open from the last round of the loop. Item 1 makes the eighth
    // bus.
    fx->choose (1);
    ASSERT_EQ (cindral::busesInUse (*engine).size(), 8);
    ASSERT_FALSE (c.getAddBusButton().isEnabled());
    // Taken after that answer, which opens an output menu of its own, so the counts below start
    // from here.
    const auto menusBefore = fx->menus.size();
    EXPECT_EQ (under (c.getAddBusButton()), &c.getAddBusButton());
    // The mouse handlers are called directly, with no check for enabled, so it is the disabled
    // button that has to ignore them.
    clickOver (c.getAddBusButton());
    EXPECT_EQ (fx->menus.size(), menusBefore);

    // The buses without a place on the bar are one click away, and the one chosen gets its place, lit.
    auto& more = c.getMoreTargetsButton();
    ASSERT_TRUE (more.isVisible());
    EXPECT_EQ (under (more), &more);
    clickOver (more);
    ASSERT_EQ (fx->menus.size(), menusBefore + 1);
    const auto items = RecordedEffects::items (lastMenu().menu);
    ASSERT_FALSE (items.empty());
    // In the overflow menu an id is the bus index plus 1, so the first item's id less 1 is the bus
    // that must become the target.
    const int chosenBus = items.front().itemID - 1;
    fx->choose (items.front().itemID);
    EXPECT_EQ (c.getMixTarget(), chosenBus);
    for (auto* button : c.getTargetButtons())
        if (cindral::busOfTargetButton (*button) == chosenBus)
        {
            EXPECT_TRUE (button->isVisible());
            EXPECT_TRUE (button->getToggleState());
        }
    // Giving the chosen bus a place moves other buttons about, so reach and overlap are checked
    // once more.
    expectEveryControlReachable ("8 buses after choosing from the overflow");

    const auto image = ui_test::snapshot (c, look, 1440, 900);
    ui_test::keepShot (image, "main-window-eight-buses.png");
}
} // namespace
