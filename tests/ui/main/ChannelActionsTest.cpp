// The main window's channel actions over a real engine: the selection and
// what it spreads, the channel menu driven by item id, adding, removing and
// duplicating channels with the banner's Undo, colours and new groups.
// Menus and dialogs go to a recorder that the tests answer by hand.

#include "model/ChannelColours.h"
#include "model/SceneManager.h"
#include "model/Session.h"
#include "model/UserKeys.h"
#include "tests/common/PluginSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/halvoui/UiTestSupport.h"
#include "tests/ui/main/ControllerFixture.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/PluginWindow.h"
#include "ui/main/ChannelCountMenu.h"
#include "ui/main/ChannelMenu.h"

namespace
{
using main_test::RecordedEffects;
namespace channelmenu = cindral::channelmenu;

// The position in this list is the channel number the tests use, so 3 is Kick and 6 is Pads.
// Reordering the names breaks expected titles, banners and name lists throughout.
const juce::StringArray names { "Vox", "Gtr", "Keys", "Kick", "Snare", "Bass", "Pads", "Choir" };

// Tests call open() before touching the window or `fx`. After that they act through MainComponent
// and read the results straight from the engine's records, so a check doesn't depend on what the
// window shows unless it asks for a strip, the banner or a panel.
class ChannelActions : public main_test::ControllerFixture
{
protected:
    /** The window with a recorder for its effects, over `inputs` device
        inputs and outputs and eight named channels. */
    cindral::MainComponent& open (int inputs = 8)
    {
        // The device size is set before build(), so the window is made over an engine that already
        // knows its inputs and outputs. One number serves for both; a test that needs a different
        // output count calls prepare() again itself.
        engine->prepare (48000.0, 256, inputs, inputs);
        engine->sandboxThirdParty = false;
        // The loop runs over the names, not the active channels. A test that lowers the channel
        // count before open() therefore still gets eight named records, most of them inactive.
        for (int n = 0; n < names.size(); ++n)
            ch (n).name = names[n];
        auto& main = build();
        auto recorder = std::make_unique<RecordedEffects>();
        // The raw pointer has to be taken before the move on the next line, which leaves
        // `recorder` empty. From then on the window owns the object, and `fx` only borrows it.
        fx = recorder.get();
        main.useEffects (std::move (recorder));
        main.rebuildStrips();
        return main;
    }

    // Indexes the engine's records, not the strips, so it also reaches inactive records and the
    // hidden right half of a stereo pair. There is no range check.
    cindral::Channel& ch (int n) { return *engine->channels[(size_t) n]; }

    cindral::ChannelStripView* strip (int channel)
    {
        // Strips are matched by their channel index because a stereo pair has one strip for two
        // records. With 4 and 5 linked, the strip at position 5 belongs to channel 6.
        for (auto* s : controller->getStrips())
            if (s->index == channel)
                return s;
        // A null result means the channel has no strip, which a test uses to prove that a right
        // half is hidden.
        return nullptr;
    }

    juce::Array<int> selected()
    {
        // Copied into a juce::Array so a test can compare it with a literal list. Order counts in
        // that comparison, and the expected lists are written in ascending order.
        juce::Array<int> out;
        for (const int c : controller->selection().channels())
            out.add (c);
        return out;
    }

    juce::StringArray namesInUse()
    {
        // Stops at the active count, so spare records are left out, while the right half of a pair
        // would be listed under its own name.
        juce::StringArray out;
        for (int n = 0; n < engine->activeChannelCount.load(); ++n)
            out.add (ch (n).name);
        return out;
    }

    // The session as text, so one string comparison before and after an Undo covers everything the
    // capture writes, including things a test didn't think to check.
    juce::String document() { return cindral::session::capture (*engine).toXmlString(); }

    /** Places the maker's own test plug-in on a chain; the slot. */
    cindral::InsertSlot* addPlugin (int chainId)
    {
        // The slot handed back is the last one on the chain, which relies on position -1 adding at
        // the end. Errors are reported with EXPECT, since ASSERT can't be used in a function that
        // returns a value.
        const auto description = testing_support::describePlugin (testing_support::makerTestPluginBundle().getFullPathName());
        juce::String error;
        EXPECT_TRUE (engine->addPlugin (chainId, description, -1, error)) << error;
        auto* chain = engine->chainFor (chainId);
        return chain->getSlot (chain->getNumSlots() - 1);
    }

    /** Pretends an editor window is open for a slot, as the editors' code keeps it. */
    void fakeEditor (cindral::InsertSlot* slot)
    {
        // Both halves of the state are set, the slot's flag and the window list, because the
        // removal test checks that closing the editors clears both.
        slot->editorOpen = true;
        controller->windows().adopt (slot, std::make_unique<cindral::PluginWindow> ("editor"));
    }

    void clickBannerAction (int index = 0)
    {
        // The assertion leaves only this helper when the button is missing; the calling test
        // carries on with its next line. Calling onClick directly runs the action at once, without
        // a message loop.
        auto* button = controller->getBanner().getActionButton (index);
        ASSERT_NE (button, nullptr);
        button->onClick();
    }

    // Null until open() has run, and not owned here.
    RecordedEffects* fx = nullptr;
};

// A click with no modifier replaces the selection, shift takes the range from the anchor, and
// command toggles one item.
const juce::ModifierKeys none;
const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys command (juce::ModifierKeys::commandModifier);
} // namespace

//==============================================================================
// Selection and spreading

TEST_F (ChannelActions, AFaderMoveKeepsTheSelectionsOffsetsUntilAChannelReachesAnEnd)
{
    auto& main = open();
    // The levels are picked so that a move of +4 keeps channel 1 in range, -5 to -1, but pushes
    // channel 2 past the top: 8 + 4 would be 12 and is held at +10.
    ch (0).faderDb = -10.0f;
    ch (1).faderDb = -5.0f;
    ch (2).faderDb = 8.0f;
    main.selectChannel (0, none);
    // The range from the anchor 0 to 2 brings in channel 1 as well.
    main.selectChannel (2, shift);
    ASSERT_EQ (selected(), juce::Array<int> ({ 0, 1, 2 }));

    // The strip has written its own channel before it reports.
    ch (0).faderDb = -6.0f;
    // The second argument is the change in dB, here from -10 to -6, not the new level. It goes to
    // the other selected channels.
    main.faderMoved (0, 4.0f);
    EXPECT_FLOAT_EQ (ch (1).faderDb.load(), -1.0f);
    EXPECT_FLOAT_EQ (ch (2).faderDb.load(), 10.0f);
    EXPECT_FLOAT_EQ ((float) strip (1)->fader.getValue(), -1.0f) << "the other strips show it at once";

    ch (0).faderDb = -10.0f;
    // The move back starts from the levels as they are now: -1 - 4 = -5 and 10 - 4 = 6. Channel 2
    // began at 8, so nothing remembers the 2 dB cut off at the top.
    main.faderMoved (0, -4.0f);
    EXPECT_FLOAT_EQ (ch (1).faderDb.load(), -5.0f);
    EXPECT_FLOAT_EQ (ch (2).faderDb.load(), 6.0f) << "held at +10, it lost its offset";

    main.faderMoved (5, 3.0f);
    EXPECT_FLOAT_EQ (ch (1).faderDb.load(), -5.0f) << "a channel outside the selection moves no other";

    main.selectChannel (1, none);
    main.faderMoved (1, 3.0f);
    EXPECT_FLOAT_EQ (ch (2).faderDb.load(), 6.0f) << "one selected channel moves no other";

    const int bus = engine->addAuxBus ("Wedge", false, true);
    main.rebuildStrips();
    // With a bus as mix target, the same faderMoved() call changes the channels' sends to that bus
    // and leaves their main faders alone.
    main.setMixTarget (bus);
    main.selectChannel (0, none);
    main.selectChannel (1, command);
    main.faderMoved (0, -6.0f);
    EXPECT_FLOAT_EQ (ch (1).sends[(size_t) bus].load(), -60.0f) << "a send at the bottom stays there";
    // Counted from the floor, -60 + 12 = -48. The earlier move of -6 that had no room leaves no
    // debt behind.
    main.faderMoved (0, 12.0f);
    EXPECT_FLOAT_EQ (ch (1).sends[(size_t) bus].load(), -48.0f);
    EXPECT_FLOAT_EQ (ch (1).faderDb.load(), -5.0f) << "with a bus as target the main gain stays";
}

TEST_F (ChannelActions, SwitchesSpreadOverTheSelectionAndTheirButtonsShowIt)
{
    auto& main = open();
    main.selectChannel (0, none);
    main.selectChannel (2, shift);

    // The test plays the strip's part: it writes the switched channel first and then reports it.
    // channelSwitched() has to bring the other selected channels into line.
    ch (0).mute = true;
    main.channelSwitched (0, cindral::MixerActions::Switch::mute, true);
    // Arm is spread from channel 1 and mute from channel 0, which shows that the source may be
    // anywhere in the selection and not just its anchor.
    ch (1).armed = true;
    main.channelSwitched (1, cindral::MixerActions::Switch::arm, true);

    for (const int c : { 0, 1, 2 })
    {
        EXPECT_TRUE (ch (c).mute.load()) << c;
        EXPECT_TRUE (ch (c).armed.load()) << c;
        // The switched strip set its own button; the others are set for it.
        if (c != 0)
        {
            EXPECT_TRUE (strip (c)->muteButton.getToggleState()) << c;
        }
        if (c != 1)
        {
            EXPECT_TRUE (strip (c)->armButton.getToggleState()) << c;
        }
    }
    EXPECT_FALSE (ch (3).mute.load());

    // Channel 5 lies outside the selection 0 to 2, so its solo must not reach them.
    ch (5).solo = true;
    main.channelSwitched (5, cindral::MixerActions::Switch::solo, true);
    EXPECT_FALSE (ch (0).solo.load()) << "a switch outside the selection stays its own";
}

TEST_F (ChannelActions, BusSelectionSpreadsFadersMutesAndEffectsOff)
{
    auto& main = open();
    // The three buses take the indexes 0 to 2 on a fresh engine, and the rest of the test relies
    // on that.
    for (const char* name : { "A", "B", "C" })
        engine->addAuxBus (name, true, true);
    main.rebuildStrips();

    main.selectBus (2, shift);   // no anchor yet: a plain click
    EXPECT_TRUE (main.isBusSelected (2));
    // The click before this one made bus 2 the anchor, so the range runs backwards from 2 to 0 and
    // includes bus 1.
    main.selectBus (0, shift);
    EXPECT_TRUE (main.isBusSelected (0) && main.isBusSelected (1) && main.isBusSelected (2));
    EXPECT_TRUE (main.selection().busesSelectedLast());

    engine->auxBuses[0]->faderDb = -3.0f;
    // As with channels, the argument is a change. The other two buses land on -3, having started
    // at 0 dB.
    main.busFaderMoved (0, -3.0f);
    EXPECT_FLOAT_EQ (engine->auxBuses[1]->faderDb.load(), -3.0f);
    EXPECT_FLOAT_EQ (engine->auxBuses[2]->faderDb.load(), -3.0f);

    engine->auxBuses[1]->mute = true;
    // The bool picks which switch is spread, true for mute and false for effects off. It isn't the
    // new state: the call with false below still turns fxOff on for all three.
    main.busSwitched (1, true);
    engine->auxBuses[2]->chain.fxOff = true;
    main.busSwitched (2, false);
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_TRUE (engine->auxBuses[(size_t) b]->mute.load()) << b;
        EXPECT_TRUE (engine->auxBuses[(size_t) b]->chain.fxOff.load()) << b;
    }

    // The plain click first cuts the selection down to bus 1, so that the command click after it
    // removes the last one.
    main.selectBus (1, none);
    main.selectBus (1, command);
    EXPECT_FALSE (main.isBusSelected (1)) << "toggling the only bus leaves none";
}

TEST_F (ChannelActions, StereoLinkRefusalsAndTheDirectOutputMovingOntoAPair)
{
    auto& main = open();
    juce::String error;
    // Gtr becomes the left half of the pair 1 and 2. Vox would need channel 1 as its own right
    // half, so linking it has to be refused.
    ASSERT_TRUE (engine->setChannelStereo (1, true, error));
    main.rebuildStrips();

    main.stereoToggled (0);
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Can't make Vox stereo");
    EXPECT_EQ (fx->messages[0].second, "Gtr is already stereo. Make it mono first.");
    EXPECT_FALSE (ch (0).stereo.load());

    // Outputs count from 0 and -1 means no direct output. From 5 a pair starts at 4. With five
    // outputs, 4 has no partner, so the direct output is dropped. Width 1 leaves 5 where it is.
    // Width 2 pairs again, moving 7 to 6.
    struct Case { int outputs; int directOut; int width; int expected; };
    for (const auto c : { Case { 8, 5, 0, 4 }, Case { 5, 4, 0, -1 }, Case { 8, 5, 1, 5 }, Case { 8, 7, 2, 6 } })
    {
        engine->prepare (48000.0, 256, 8, c.outputs);
        // Both halves are set back by hand, so each case starts from a mono channel whatever the
        // case before it left behind.
        ch (4).stereo = false;
        ch (5).pairedRight = false;
        ch (4).outWidth = cindral::outWidthFromNumber (c.width);
        ch (4).directOut = c.directOut;
        main.rebuildStrips();

        main.stereoToggled (4);
        EXPECT_TRUE (ch (4).stereo.load());
        EXPECT_EQ (ch (4).directOut.load(), c.expected) << c.outputs << " outputs, from " << c.directOut;
        EXPECT_EQ (strip (5), nullptr) << "the right half has no strip";
        // Switches the pair back to mono, since the next case expects its first toggle to link the
        // channels.
        main.stereoToggled (4);
    }
}

TEST_F (ChannelActions, MovingTheSelectionStepsOverHiddenHalvesAndSelectAllTakesEveryStrip)
{
    auto& main = open();
    juce::String error;
    ASSERT_TRUE (engine->setChannelStereo (4, true, error));
    main.rebuildStrips();
    main.setSize (600, 700);   // a narrow window, so the row must scroll

    main.selectChannel (2, none);
    // The second argument extends the selection instead of moving it. The anchor stays on 2 while
    // the far end goes to 3 and then 4.
    main.moveSelection (1, true);
    EXPECT_EQ (selected(), juce::Array<int> ({ 2, 3 }));
    main.moveSelection (1, true);
    EXPECT_EQ (selected(), juce::Array<int> ({ 2, 3, 4 }));
    EXPECT_EQ (main.selection().channelAnchor(), 2);

    // A plain move starts from the far end of the range, 4, and not from the anchor 2. The next
    // strip after 4 is 6, because 5 is the right half of the pair.
    main.moveSelection (1, false);
    EXPECT_EQ (selected(), juce::Array<int> ({ 6 })) << "the hidden half 5 is stepped over";
    // One step reaches channel 7, and the other four find no strip further on and must leave the
    // selection as it is.
    for (int i = 0; i < 5; ++i)
        main.moveSelection (1, false);
    EXPECT_EQ (selected(), juce::Array<int> ({ 7 })) << "the last strip keeps it";
    EXPECT_EQ (main.getMasterPanel().channel, 7);
    const auto view = main.getStripViewport().getViewArea();
    EXPECT_GE (view.getRight(), strip (7)->getRight()) << "the cursor's strip is scrolled into view";

    // Seven strips for eight records: the hidden half 5 is left out. The anchor stays on 7, where
    // the last move put it.
    main.selectAllChannels();
    EXPECT_EQ (selected(), juce::Array<int> ({ 0, 1, 2, 3, 4, 6, 7 }));
    EXPECT_EQ (main.selection().channelAnchor(), 7);
    EXPECT_EQ (main.getMasterPanel().selectedCount, 7);

    engine->addAuxBus ("A", true, true);
    engine->addAuxBus ("B", true, true);
    main.rebuildStrips();
    main.selectAllBuses();
    EXPECT_TRUE (main.selection().busesSelectedLast());
    // No bus had been clicked, so the anchor falls on the first one.
    EXPECT_EQ (main.selection().busAnchor(), 0);
    EXPECT_TRUE (main.getBusStrips()[0]->selected && main.getBusStrips()[1]->selected);
}

//==============================================================================
// The channel menu

TEST_F (ChannelActions, TheMenuActsOnTheSelectionOrTheClickedChannelAlone)
{
    auto& main = open();
    main.selectChannel (0, none);
    main.selectChannel (2, shift);

    // Opening the menu on an outside channel must not change the selection. The next menu, on
    // channel 1, still speaks for three channels.
    main.showChannelMenu (5, *strip (5));
    ASSERT_EQ (fx->menus.size(), 1u);
    auto items = RecordedEffects::items (fx->menus.back().menu);
    EXPECT_EQ (items.front().text, "Bass") << "a channel outside the selection has the menu to itself";

    main.showChannelMenu (1, *strip (1));
    items = RecordedEffects::items (fx->menus.back().menu);
    EXPECT_EQ (items.front().text, "3 channels");
    EXPECT_TRUE (std::any_of (items.begin(), items.end(), [] (const auto& item)
                              { return item.itemID == cindral::MainComponent::presetMenuBaseId - 2; }))
        << "the chain preset sub-menu (its \"Show the presets folder\") is part of the channel menu";
    EXPECT_EQ (fx->menus.back().options.getTargetComponent(), strip (1));

    // The recorder answers the latest menu, and the same menu can be answered several times. These
    // two items are toggles of the clicked channel, so channel 1 flips while 0 and 2 keep their
    // state.
    fx->choose (channelmenu::sendToMain);
    fx->choose (channelmenu::recallSafe);
    for (const int c : { 0, 2 })
    {
        EXPECT_TRUE (ch (c).toMain.load()) << c;
        EXPECT_FALSE (ch (c).recallSafe.load()) << c;
    }
    EXPECT_FALSE (ch (1).toMain.load()) << "only the clicked channel flips";
    EXPECT_TRUE (ch (1).recallSafe.load());

    const auto& teal = cindral::colours::palette()[6];
    // A colour's item id is the base plus its place in the palette, so +6 must give palette()[6].
    // Unlike the toggles above, a colour goes to the whole selection.
    fx->choose (channelmenu::colourBase + 6);
    for (const int c : { 0, 1, 2 })
        EXPECT_EQ (ch (c).colour, teal.colour.getARGB()) << c;
    EXPECT_NE (ch (3).colour, teal.colour.getARGB());

    main.showChannelMenu (1, *strip (1));
    fx->choose (channelmenu::remove);
    ASSERT_EQ (fx->questions.size(), 1u);
    EXPECT_EQ (fx->questions.back().question.title, "Remove 3 channels?");
    // Answers are button positions: 0 is the action and 1 is Cancel.
    fx->answer (1);
    EXPECT_EQ (engine->activeChannelCount.load(), 8) << "Cancel removes nothing";

    main.showChannelMenu (1, *strip (1));
    // Zero is what a JUCE menu reports when it is dismissed, and 4242 stands for an id that no
    // command answers to. Neither may change the channels.
    fx->choose (0);
    fx->choose (4242);
    EXPECT_EQ (engine->activeChannelCount.load(), 8);
}

TEST_F (ChannelActions, ColouringAStereoChannelColoursItsHalfAndSelectByColourTakesStripsOnly)
{
    auto& main = open();
    juce::String error;
    ASSERT_TRUE (engine->setChannelStereo (4, true, error));
    main.rebuildStrips();
    const auto red = cindral::colours::palette()[0].colour;

    // Each channel is selected alone before it is coloured, so channel 5 can only turn red as the
    // right half of 4.
    for (const int c : { 0, 4 })
    {
        main.selectChannel (c, none);
        main.colourSelection (red);
    }
    EXPECT_EQ (ch (5).colour, red.getARGB()) << "the hidden right half follows";

    main.selectChannel (2, none);
    // Channel 5 is red too but has no strip, so it isn't selected. The old anchor 2 isn't red, and
    // the anchor moves to the first match, 0.
    main.selectSameColour (red);
    EXPECT_EQ (selected(), juce::Array<int> ({ 0, 4 }));
    EXPECT_EQ (main.selection().channelAnchor(), 0);
    EXPECT_EQ (main.getMasterPanel().selectedCount, 2);

    const auto odd = juce::Colour (0xff010203);
    main.selectChannel (6, none);
    // Written straight to the record with a colour that no other channel has, so the only match is
    // the clicked channel itself.
    ch (6).colour = odd.getARGB();
    main.showChannelMenu (6, *strip (6));
    fx->choose (channelmenu::selectSameColour);
    EXPECT_EQ (selected(), juce::Array<int> ({ 6 }));
    EXPECT_EQ (main.selection().channelAnchor(), 6);
}

//==============================================================================
// Adding, removing and duplicating, with Undo

TEST_F (ChannelActions, AddingNamesWhatWasAddedAndScrollsToIt)
{
    // Sixteen inputs against eight channels leave inputs 9 to 16 free, and the additions below use
    // them up in order.
    auto& main = open (16);
    main.setSize (1000, 800);

    // The arguments are the place, stereo or not, and how many. A place of -1 adds after the last
    // channel.
    main.addChannels (-1, false, 1);
    EXPECT_EQ (main.getBanner().getTitle(), "Added Input 9");
    EXPECT_EQ (main.getBanner().getDetail(), "On the next free input. Undo takes it away again.");
    EXPECT_EQ (main.getBanner().getActionButton (0)->getButtonText(), "Undo");

    // A pair may start on any free input: input 9 is taken, so the pairs are 10-11, 12-13 and
    // 14-15. That leaves input 16 alone.
    main.addChannels (-1, true, 3);
    EXPECT_EQ (main.getBanner().getTitle(), "Added 3 stereo channels");
    juce::StringArray shown;
    for (auto* s : main.getStrips())
        shown.add (s->channel.name);
    EXPECT_EQ (shown.joinIntoString (","), "Vox,Gtr,Keys,Kick,Snare,Bass,Pads,Choir,Input 9,Inputs 10-11,Inputs 12-13,Inputs 14-15")
        << "each pair on the next free pair of inputs";
    EXPECT_TRUE (ch (9).stereo.load() && ch (11).stereo.load() && ch (13).stereo.load());
    // The furthest the view can scroll. The expected position is capped to it, as the viewport
    // can't go past the end of the strips.
    const int furthest = main.getStripHolder().getWidth() - main.getStripViewport().getViewWidth();
    EXPECT_EQ (main.getStripViewport().getViewPositionX(),
               juce::jlimit (0, furthest, 106 * 15 - main.getStripViewport().getViewWidth() / 2));
    EXPECT_GT (main.getStripViewport().getViewPositionX(), 0);
    EXPECT_TRUE (selected().size() <= 1) << "the selection was cleared";

    // Only input 16 is left and a pair needs two, so the channel is still added but without an
    // input. With no input to name it after, it is named by its place: record 15 becomes "Channel
    // 16".
    main.addChannels (-1, true, 1);
    EXPECT_EQ (main.getBanner().getDetail(), "No input was free, so it has none yet: click its IN button to choose one.");
    EXPECT_TRUE (ch (15).noInput.load());
    EXPECT_EQ (ch (15).name, "Channel 16");

    // A mono channel can take the single input 16. It goes in at 3, which moves Kick from 3 to 4.
    main.addChannels (3, false, 1);
    EXPECT_EQ (ch (3).name, "Input 16") << "the one input still free";
    EXPECT_EQ (ch (4).name, "Kick") << "inserted before the channel at the index";
}

TEST_F (ChannelActions, TheAddDialogReadsItsFieldsAndStopsWhereTheRecordsRunOut)
{
    auto& main = open();
    main.askHowManyChannels();
    ASSERT_EQ (fx->forms.size(), 1u);
    const auto& form = fx->forms.back();
    EXPECT_EQ (form.question.title, "Add channels");
    EXPECT_EQ (form.question.message, "How many channels, and what kind? They go after the last one, each on the next free input.");
    EXPECT_EQ (form.question.buttons, juce::StringArray ({ "Add", "Cancel" }));
    ASSERT_EQ (form.fields.size(), 2u);
    EXPECT_EQ (form.fields[0].label, "How many");
    EXPECT_EQ (form.fields[0].initial, "4");
    EXPECT_EQ (form.fields[1].label, "Kind");
    EXPECT_EQ (form.fields[1].choices, juce::StringArray ({ "Mono", "Stereo" }));
    EXPECT_EQ (form.fields[1].initial, "Mono");

    // The first argument is the button and the list holds the fields in order. The form stays
    // answerable, so one dialog serves all three answers.
    fx->answerForm (1, { "4", "Mono" });
    EXPECT_EQ (engine->activeChannelCount.load(), 8) << "Cancel adds nothing";

    // Text that isn't a number still adds one channel, so the count goes from 8 to 9.
    fx->answerForm (0, { "abc", "Mono" });
    EXPECT_EQ (engine->activeChannelCount.load(), 9) << "no number adds one";

    // More than fits is cut down instead of refused: 9 + 59 x 2 = 127, and the one record left
    // can't hold another pair.
    fx->answerForm (0, { "500", "Stereo" });
    EXPECT_EQ (engine->activeChannelCount.load(), 127) << "59 stereo channels fit in the 118 records left";
    EXPECT_EQ (main.getBanner().getTitle(), "Added 59 stereo channels");

    // With one record free nothing can be added at all, so this time there is a message and the
    // count stays put.
    main.addChannels (-1, true, 1);
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Couldn't add a channel");
    EXPECT_EQ (fx->messages[0].second, "Pondera has room for 128 channels.");
    EXPECT_EQ (engine->activeChannelCount.load(), 127);
}

TEST_F (ChannelActions, RemovingAsksThenUndoPutsBackTheExactDocument)
{
    auto& main = open();
    // The plug-in sits on Pads, which is not removed but moves from 6 to 4. The test thus covers
    // what happens to a channel that shifts, not only to those that go.
    auto* slot = addPlugin (6);
    ASSERT_NE (slot, nullptr);
    // A setting changed by hand, so that an Undo which brought back the plug-in without its state
    // would show up in the document.
    ASSERT_TRUE (testing_support::setParameter (*slot->plugin, "Gain", 0.3f));
    engine->userKeys.keys[0].channels = { 6 };
    engine->sceneManager.add ("Verse");
    ch (7).faderDb = -12.0f;
    // Taken after all the setup above, since the text must match exactly after the Undo.
    const auto before = document();
    fakeEditor (slot);

    // Given out of order on purpose to the numbering before the removal: 2 is Keys and 5 is Bass.
    // If 2 went first and 5 were not adjusted, Pads would be removed instead of Bass.
    main.askToRemoveChannels ({ 5, 2 });
    ASSERT_EQ (fx->questions.size(), 1u);
    const auto& asked = fx->questions.back().question;
    EXPECT_EQ (asked.title, "Remove 2 channels?");
    EXPECT_EQ (asked.message, "Their plug-ins, sends and scenes go with them. The channels after move up; their inputs "
                              "and outputs stay as they are. Undo on the banner brings them back.");
    EXPECT_EQ (asked.buttons, juce::StringArray ({ "Remove", "Cancel" }));
    EXPECT_EQ (main.windows().openCount(), 1u) << "nothing closes before the answer";

    fx->answer (0);
    EXPECT_EQ (namesInUse(), juce::StringArray ({ "Vox", "Gtr", "Kick", "Snare", "Pads", "Choir" }));
    // Both removed channels lie below 6, so the user key's reference drops by two, to 4.
    EXPECT_EQ (engine->userKeys.keys[0].channels, (std::vector<int> { 4 }));
    EXPECT_EQ (ch (4).effectiveInput(), 6) << "Pads kept hearing its input";
    // Editors are closed even for a plug-in whose channel stays.
    EXPECT_TRUE (main.windows().noneOpen());
    EXPECT_FALSE (slot->editorOpen);
    EXPECT_EQ (main.getBanner().getTitle(), "Removed 2 channels");
    EXPECT_EQ (main.getBanner().getDetail(), "Undo brings back the channel, its plug-ins and its settings.");

    ch (5).faderDb = 3.0f;   // an edit after the removal is lost by the undo
    // Undo puts back the whole snapshot instead of replaying single changes, so the later fader
    // edit goes with it.
    clickBannerAction();
    EXPECT_EQ (document(), before);
    EXPECT_FALSE (main.getBanner().isVisible());
    EXPECT_EQ ((int) main.getStrips().size(), 8);
}

TEST_F (ChannelActions, ARefusedOrCancelledRemovalChangesNothing)
{
    // Set before open(), so the window is built with a single channel, the least a session may
    // have.
    engine->setChannelCount (1);
    auto& main = open();
    main.rebuildStrips();
    fakeEditor (addPlugin (0));

    main.askToRemoveChannels ({ 0 });
    EXPECT_EQ (fx->questions.back().question.title, "Remove Vox?");
    EXPECT_EQ (fx->questions.back().question.message,
               "Its plug-ins, sends and scenes go with it. The channels after move up; their inputs and outputs stay as "
               "they are. Undo on the banner brings it back.");
    fx->answer (1);
    EXPECT_EQ (main.windows().openCount(), 1u) << "a cancelled removal leaves the editors open";

    main.askToRemoveChannels ({ 0 });
    // The question comes first and the engine refuses only after the answer. By then the editors
    // are closed, and no banner appears because there is nothing to undo.
    fx->answer (0);
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Couldn't remove Vox");
    EXPECT_EQ (fx->messages[0].second, "A session needs at least one channel.");
    EXPECT_EQ (engine->activeChannelCount.load(), 1);
    EXPECT_TRUE (main.windows().noneOpen()) << "a confirmed removal closes the editors even when it fails";
    EXPECT_FALSE (main.getBanner().isVisible());

    main.askToRemoveChannels ({});
    // Two questions have been recorded so far, the cancelled one and the confirmed one, and the
    // empty list must not add a third.
    EXPECT_EQ (fx->questions.size(), 2u) << "an empty list asks nothing";
}

TEST_F (ChannelActions, DuplicatingFromTheMenuAndUndoingIt)
{
    auto& main = open();
    auto* slot = addPlugin (3);
    ASSERT_NE (slot, nullptr);
    fakeEditor (slot);
    const auto before = document();

    main.selectChannel (3, none);
    main.showChannelMenu (3, *strip (3));
    fx->choose (channelmenu::duplicate);

    EXPECT_TRUE (main.windows().noneOpen());
    EXPECT_EQ (namesInUse()[4], "Kick 2");
    // The copy listens to the same input as Kick, not to the one that matches its new place, 4.
    EXPECT_EQ (ch (4).input.load(), 3);
    EXPECT_EQ (ch (4).chain.getNumSlots(), 1);
    EXPECT_EQ (main.getBanner().getTitle(), "Duplicated Kick");
    EXPECT_EQ (main.getBanner().getDetail(), "The copy is right after it, with its own copies of the plug-ins.");
    EXPECT_TRUE (selected().size() <= 1);

    // What the user sees: the copy's strip and the green banner with Undo.
    cindral::CindralLookAndFeel look;
    main.setLookAndFeel (&look);
    main.setBounds (0, 0, 1440, 900);
    const auto shot = main.createComponentSnapshot (main.getLocalBounds(), false);
    main.setLookAndFeel (nullptr);
    ui_test::keepShot (shot, "channels-duplicated.png");
    // The banner's bounds are used directly as pixel positions in the picture, which covers the
    // window from its top left corner at 0, 0.
    const auto bannerArea = main.getBanner().getBounds();
    int green = 0;
    for (int y = bannerArea.getY(); y < bannerArea.getBottom(); ++y)
        for (int x = bannerArea.getX(); x < bannerArea.getRight(); ++x)
            if (ui_test::distance (shot.getPixelAt (x, y), cindral::RouteBanner::toneColour (cindral::RouteBanner::green)) < 60)
                ++green;
    EXPECT_GT (green, 30) << "the banner shows its green accent";
    EXPECT_TRUE (strip (4) != nullptr && strip (4)->isVisible()) << "the copy has a strip of its own";

    clickBannerAction();
    EXPECT_EQ (document(), before);

    // All 128 records are in use, so there is no room for a copy and the request ends in a
    // message.
    engine->setChannelCount (128);
    main.rebuildStrips();
    main.duplicateChannel (0);
    ASSERT_EQ (fx->messages.size(), 1u);
    EXPECT_EQ (fx->messages[0].first, "Couldn't duplicate the channel");
    EXPECT_EQ (fx->messages[0].second, "Pondera has room for 128 channels.");
}

TEST_F (ChannelActions, ReplacingTheMixDropsTheUndoAndItsSnapshot)
{
    auto& main = open();
    main.addChannels (-1, false, 1);
    ASSERT_TRUE (main.getBanner().isVisible());
    // The action is copied out while the button still exists, so it can be called later, as a late
    // click would, after the banner has gone.
    auto undo = main.getBanner().getActionButton (0)->onClick;

    main.sessions().dropChannelUndo();
    EXPECT_FALSE (main.getBanner().isVisible());
    // The added channel stays, 8 + 1 = 9, because the snapshot was dropped together with the
    // banner.
    undo();
    EXPECT_EQ (engine->activeChannelCount.load(), 9) << "an Undo after the mix was replaced does nothing";

    main.addChannels (-1, false, 1);
    // The banner now shows another message while an Undo is still held. Dropping the Undo may only
    // hide the banner that offered it.
    main.getBanner().show (cindral::RouteBanner::amber, "Something else", {}, {}, 0);
    main.sessions().dropChannelUndo();
    EXPECT_TRUE (main.getBanner().isVisible()) << "another message stays";
    EXPECT_EQ (main.getBanner().getTitle(), "Something else");
}

TEST_F (ChannelActions, TheChannelCountMenuOnlyChangesTheRequestedCount)
{
    auto& main = open();
    main.showChannelCountMenu();
    ASSERT_EQ (fx->menus.size(), 1u);
    EXPECT_EQ (fx->menus.back().options.getTargetComponent(), &main.getChannelCountButton());

    // The item id carries the number itself, as base plus count.
    fx->choose (cindral::channelcount::fixedBase + 16);
    EXPECT_EQ (engine->channelCount.load(), 16);
    fx->choose (cindral::channelcount::matchInterface);
    // A stored 0 means no fixed number, so the count follows the interface.
    EXPECT_EQ (engine->channelCount.load(), 0);

    struct Case { const char* typed; int count; };
    // Typed numbers are held to 1 to 128: "0" becomes 1, "200" becomes 128, and 12 passes
    // unchanged.
    for (const auto c : { Case { "0", 1 }, Case { "200", 128 }, Case { "12", 12 } })
    {
        fx->choose (cindral::channelcount::otherNumber);
        const auto& asked = fx->questions.back();
        EXPECT_EQ (asked.question.title, "Channel strips");
        EXPECT_EQ (asked.question.message, "How many channels? (1 to 128)");
        // The question starts from the channels in use, not from the stored request, which is
        // still 0 on the first pass.
        EXPECT_EQ (asked.initial, juce::String (engine->activeChannelCount.load()));
        fx->answer (0, c.typed);
        EXPECT_EQ (engine->channelCount.load(), c.count) << c.typed;
    }
    fx->choose (cindral::channelcount::otherNumber);
    fx->answer (1, "40");
    EXPECT_EQ (engine->channelCount.load(), 12);
    EXPECT_FALSE (main.getBanner().isVisible()) << "no banner and no undo for a count";
}

//==============================================================================
// Colour by name and new groups

TEST_F (ChannelActions, ColourByNameColoursWhatItKnowsAndCountsTheRest)
{
    auto& main = open();
    // Four names are known: 0, 1, 2 and 7. "Lead Gtr" must count as a guitar despite its first
    // word. "Audience", "12" and the empty name are the three that the banner reports.
    const juce::StringArray given { "Lead Vox 1", "Lead Gtr", "Keys", "Kick12", "Audience", "12", "", "Pastor Lav" };
    for (int n = 0; n < given.size(); ++n)
        ch (n).name = given[n];
    juce::String error;
    ASSERT_TRUE (engine->setChannelStereo (2, true, error));   // "Keys" takes 3 as its right half
    const auto untouched = ch (4).colour;
    main.rebuildStrips();

    main.colourAllByName();

    const auto& palette = cindral::colours::palette();
    EXPECT_EQ (ch (0).colour, palette[0].colour.getARGB());
    EXPECT_EQ (ch (1).colour, palette[5].colour.getARGB());
    EXPECT_EQ (ch (2).colour, palette[7].colour.getARGB());
    // "Kick12" is not judged by its own name, because as a right half it takes the colour of its
    // pair. The pair counts once in the banner.
    EXPECT_EQ (ch (3).colour, palette[7].colour.getARGB()) << "the right half of the keys pair";
    EXPECT_EQ (ch (4).colour, untouched);
    EXPECT_EQ (ch (7).colour, palette[1].colour.getARGB());
    EXPECT_EQ (main.getBanner().getTitle(), "Coloured 4 channels by name");
    EXPECT_EQ (main.getBanner().getDetail(), "3 names didn't say what they are; colour those with the swatches above the strips.");
    EXPECT_EQ (main.getBanner().getNumActionButtons(), 0);

    // Only the two known names remain, so the detail switches from the count of unknown names to
    // the key of colours.
    engine->setChannelCount (2);
    main.rebuildStrips();
    main.colourAllByName();
    EXPECT_EQ (main.getBanner().getTitle(), "Coloured 2 channels by name");
    EXPECT_EQ (main.getBanner().getDetail(), "Vocals red, speech pink, drums orange, bass yellow, guitars green, keys blue, playback violet, FX teal.");
}

TEST_F (ChannelActions, ANewGroupIsNamedByItsChannelsAndTakesThem)
{
    auto& main = open();
    using R = cindral::focus::Role;
    struct Case { std::vector<R> roles; const char* name; };
    // A name is suggested only when all the channels agree: lead and voice together give "Vocals",
    // and instruments give "Band". An empty list or a mixture falls back to "Group 1".
    for (const auto& c : { Case { {}, "Group 1" }, Case { { R::lead, R::voice, R::voice }, "Vocals" },
                           Case { { R::instrument, R::instrument }, "Band" }, Case { { R::lead, R::instrument }, "Group 1" } })
    {
        std::vector<int> channels;
        for (size_t i = 0; i < c.roles.size(); ++i)
        {
            ch ((int) i).focus = c.roles[i];
            channels.push_back ((int) i);
        }
        // The roles are written straight into the records, so they have to be worked out again
        // before newGroup() reads them.
        engine->updateFocusRoles();
        main.newGroup (channels);
        EXPECT_EQ (fx->forms.back().fields[0].initial, c.name) << c.roles.size() << " channels";
        fx->answerForm (1, { "x" });
    }
    EXPECT_EQ (engine->auxBus (0)->active.load(), false) << "Cancel makes no group";

    main.newGroup ({});
    EXPECT_EQ (fx->forms.back().question.message,
               "A group sums channels and feeds Main L/R, with its own fader and plugins. Send channels to it from their output chip.");
    // A name of nothing but spaces is empty once trimmed, and "Group" is used in its place. The
    // group takes the first bus, 0, since the cancelled forms used none.
    fx->answerForm (0, { "  " });
    EXPECT_TRUE (engine->auxBus (0)->group.load());
    EXPECT_EQ (engine->auxBus (0)->name, "Group");
    EXPECT_EQ (main.getBanner().getTitle(), "Group \"Group\" made");
    EXPECT_EQ (main.getBanner().getDetail(), "Send channels to it from their output chip (at the bottom of each strip).");

    main.newGroup ({ 5 });
    EXPECT_EQ (fx->forms.back().question.message, "1 channel goes into it, and it goes into Main L/R.");
    EXPECT_EQ (fx->forms.back().fields[0].initial, "Band") << "Bass plays an instrument";
    // Turned off beforehand so the test can see it being turned on: a channel put in a group must
    // also have its main output on, with the group as its destination.
    ch (5).toMain = false;
    fx->answerForm (0, { " Drums " });
    EXPECT_EQ (engine->auxBus (1)->name, "Drums");
    EXPECT_TRUE (engine->auxBus (1)->stereo.load());
    EXPECT_FALSE (engine->auxBus (1)->preFader.load());
    EXPECT_TRUE (ch (5).toMain.load());
    EXPECT_EQ (ch (5).group.load(), cindral::groupOnAux (1));
    EXPECT_EQ (main.getBanner().getDetail(), "1 channels go into it; it goes into Main L/R.");
    EXPECT_EQ ((int) main.getBusStrips().size(), 2);

    main.newGroup ({ 0, 1, 2 });
    EXPECT_EQ (fx->forms.back().question.message, "3 channels go into it, and it goes into Main L/R.");
    fx->answerForm (1, { "x" });

    // Takes the buses that are left; addAuxBus() returns a negative number once none is free,
    // which ends the loop.
    while (engine->addAuxBus ("Fill", true, true) >= 0) {}
    main.newGroup ({});
    // The form still opens with all the buses taken, and the refusal comes only after a name has
    // been given.
    fx->answerForm (0, { "One too many" });
    ASSERT_FALSE (fx->messages.empty());
    EXPECT_EQ (fx->messages.back().first, "No more buses");
    EXPECT_EQ (fx->messages.back().second, "Pondera has room for 8 buses and groups.");
}
