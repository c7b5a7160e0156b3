// The strip rebuild over a real engine: which strips exist and where they
// stand, the repairs of the mix target and the selections, the target bar,
// and the pure rules underneath (selection repair, slot rows).

#include "tests/common/TestSupport.h"
#include "engine/AudioEngine.h"
#include "tests/ui/MixerTestSupport.h"
#include "ui/BusStripView.h"
#include "ui/ChannelStripView.h"
#include "ui/MasterPanel.h"
#include "ui/Theme.h"
#include "ui/main/AddTile.h"
#include "ui/main/MixSelection.h"
#include "ui/main/SelectionRepair.h"
#include "ui/main/StripLayout.h"
#include "ui/main/StripRebuild.h"
#include "ui/main/StripViewport.h"
#include "ui/main/TargetBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace mixer_test;
using R = juce::Rectangle<int>;

// The set drops duplicates and keeps its values in ascending order, so a case may list { 4, 2 }
// and still stand for channels 2 and 4.
juce::SortedSet<int> setOf (std::initializer_list<int> values)
{
    juce::SortedSet<int> s;
    for (int v : values)
        s.add (v);
    return s;
}

// A vector compares element by element and prints its numbers when an expectation fails. The set
// iterates in ascending order, so expected lists have to be written in that order.
std::vector<int> toVector (const juce::SortedSet<int>& s)
{
    return { s.begin(), s.end() };
}

TEST (SelectionRepair, Cases)
{
    struct Case
    {
        const char* what;
        // One character per channel, so the length is also the channel count. An "a" stands at the
        // right half of a stereo pair: in "---a----" channels 2 and 3 are a pair and channel 3 has
        // no strip of its own.
        const char* pairs;
        // The listed numbers live as long as the cases array, because braces initialise the
        // aggregate directly. A Case copied out and kept longer would refer to numbers that are
        // gone.
        std::initializer_list<int> selected;
        int anchor;
        std::vector<int> expected;
        int expectedAnchor;
    };
    // Two rules meet in these rows. Selected channels are filtered first, and the anchor is used
    // as a fallback selection only when none survive. With "------a" and anchor 9 nothing is
    // selected in range, so 9 is clamped to the last channel, 6; that is a right half, so the
    // result is 5. If some do survive but the anchor is not among them, the lowest survivor
    // becomes the anchor: { 2, 6, 9 } in four channels leaves 2.
    const Case cases[] {
        { "kept as it was", "--------", { 1, 5 }, 5, { 1, 5 }, 5 },
        { "the right half drops out", "---a----", { 2, 3 }, 2, { 2 }, 2 },
        { "a lone right half moves to its left half", "----a---", { 4 }, 4, { 3 }, 3 },
        { "removed channels drop out", "----", { 2, 6, 9 }, 9, { 2 }, 2 },
        { "nothing left: the anchor, clamped", "----", { 6 }, 6, { 3 }, 3 },
        { "clamped onto a right half: its left half", "------a", { 9 }, 9, { 5 }, 5 },
        { "negative anchor", "---", {}, -4, { 0 }, 0 },
        { "anchor not selected: the lowest", "------", { 4, 2 }, 0, { 2, 4 }, 2 },
        { "no channels", "", { 0, 1 }, 3, {}, 0 },
    };
    for (const auto& c : cases)
    {
        const auto r = cindral::repairChannelSelection (setOf (c.selected), c.anchor, c.pairs);
        EXPECT_EQ (toVector (r.channels), c.expected) << c.what;
        EXPECT_EQ (r.channelAnchor, c.expectedAnchor) << c.what;
    }
}

TEST (SelectionRepair, TargetsBusesAndCountText)
{
    // Index 1 is a gap, as after a bus was removed. A target or selection is therefore checked by
    // membership in the list; a test against the highest index would wrongly keep bus 1.
    const juce::Array<int> inUse { 0, 2 };
    EXPECT_EQ (cindral::repairMixTarget (-1, inUse), -1);
    EXPECT_EQ (cindral::repairMixTarget (2, inUse), 2);
    EXPECT_EQ (cindral::repairMixTarget (1, inUse), -1);
    EXPECT_EQ (toVector (cindral::repairBusSelection (setOf ({ 0, 1, 2, 7 }), inUse)), (std::vector<int> { 0, 2 }));

    // The bytes are one UTF-8 character, a small down-pointing triangle after two spaces. They
    // must go through fromUTF8, since a plain juce::String built from a char pointer expects
    // ASCII.
    const auto arrow = juce::String::fromUTF8 ("  \xe2\x96\xbe");
    EXPECT_EQ (cindral::channelCountText (0), "0 channels" + arrow);
    EXPECT_EQ (cindral::channelCountText (1), "1 channel" + arrow);
    EXPECT_EQ (cindral::channelCountText (64), "64 channels" + arrow);
}

TEST (StripLayout, SlotRows)
{
    struct Case { int height, slots, rows; };
    // The longest chain asks for one row more than it has slots, held between 6 and 10, and the
    // height may cut that down but not below 6. Nine slots want 10 rows: 645 pixels give 7, 672
    // give 8, and 500 still give 6. With 900 pixels the chain decides: 5 slots give 6 rows, 7 give
    // 8, and 10 stay at 10.
    const Case cases[] {
        { 500, 9, 6 }, { 591, 9, 6 }, { 617, 9, 6 }, { 645, 9, 7 }, { 672, 9, 8 },
        { 900, 10, 10 }, { 2000, 10, 10 }, { 900, 4, 6 }, { 900, 5, 6 }, { 900, 7, 8 }, { 645, 0, 6 },
    };
    for (const auto c : cases)
        EXPECT_EQ (cindral::slotRowsFor (c.height, c.slots), c.rows) << c.height << " " << c.slots;
}

TEST (StripLayout, ScrollBarReserve)
{
    // 7 channels and 2 buses: 742 + 212 + 16 + 112 = 1082 pixels of content.
    const auto fits = cindral::layoutStripHolder (7, 2, 1082, 632, 10, 0);
    // Content exactly as wide as the view still fits, so the whole height of 632 goes to the
    // strips.
    EXPECT_EQ (fits.contentWidth, 1082);
    EXPECT_EQ (fits.reserve, 0);
    EXPECT_EQ (fits.holderHeight, 632);
    // One pixel less and the content must scroll. The reserve of 14 is 4 more than the 10 passed
    // in, and 632 - 14 leaves 618 for the holder, whose width stays that of the content.
    const auto scrolls = cindral::layoutStripHolder (7, 2, 1081, 632, 10, 0);
    EXPECT_EQ (scrolls.reserve, 14);
    EXPECT_EQ (scrolls.holderHeight, 618);
    EXPECT_EQ (scrolls.holderWidth, 1082);

    // With no strips and no room the tile alone sets the width of 112, and the height is raised to
    // 1 instead of reaching zero or less.
    const auto empty = cindral::layoutStripHolder (0, 0, 0, 0, 10, 0);
    EXPECT_EQ (empty.addTile, R (0, 0, 112, 1));
    EXPECT_EQ (empty.holderWidth, 112);
    EXPECT_EQ (empty.holderHeight, 1) << "never below one pixel";
}

/** The strips' owner as the window is: the mix target they ask for is the selection's. */
struct SelectionActions : RecordingActions
{
    SelectionActions (cindral::AudioEngine& e, const cindral::MixSelection& s) : RecordingActions (e), selection (s) {}
    // Read through the reference at each call, so a target changed by a repair or by showMixTarget
    // is what the strips get the next time they ask. A copied number would go stale.
    int getMixTarget() const override { return selection.mixTarget(); }
    const cindral::MixSelection& selection;
};

/** The main window's mixer area without the window: the views and state the
    rebuild borrows. */
class RebuildFixture : public ::testing::Test
{
protected:
    // The theme starts before a test builds strips or measures text. The engine begins with 8
    // channels, the count the tests rely on unless they change it.
    void SetUp() override
    {
        cindral::theme::startUp();
        engine.prepare (48000.0, 512, 8, 16);
        // False keeps ownership here: the holder is a member of the fixture, and a viewport that
        // owned it would delete it a second time.
        viewport.setViewedComponent (&holder, false);
        viewport.setScrollBarsShown (false, true, false, false);
        viewport.setScrollBarThickness (10);
        // The width of 1118 leaves 36 pixels to spare beside seven channel strips and two buses,
        // which need 1082.
        viewport.setBounds (36, 208, 1118, 632);
        // The tile is added once here and survives each rebuild, unlike the strips, which are
        // deleted and made again.
        holder.addAndMakeVisible (tile);
    }

    // The strips are cleared while everything they refer to is alive. Left to the destructor,
    // members go in reverse order, and selection, declared after the strip arrays, would be
    // destroyed before them.
    void TearDown() override
    {
        strips.clear();
        busStrips.clear();
    }

    // The order matters: the first call makes the views and repairs the selection, the second
    // gives the new views their places. Placing first would position views that are about to be
    // deleted.
    void rebuild()
    {
        cindral::rebuildStripViews (area);
        cindral::layoutStripViews (area);
    }

    // The parts refer to the fixture's own members, so one set made at the start of a test serves
    // later rebuilds too. The callback records the chosen bus and leaves the selection alone, so a
    // click shows up in chosen and not in mixTarget().
    cindral::TargetBarParts barParts()
    {
        return { engine, bar, buttons, addBus, selection, layoutBuses, [this] (int t) { chosen.add (t); }, nullptr };
    }

    cindral::AudioEngine engine;
    // Only a reference to selection is stored here, which is allowed although selection is
    // constructed further down. The mix target must not be read until then; master, which takes
    // these actions, is declared after it.
    SelectionActions actions { engine, selection };
    cindral::StripViewport viewport;
    juce::Component holder, bar;
    cindral::AddTile tile;
    juce::OwnedArray<cindral::ChannelStripView> strips;
    juce::OwnedArray<cindral::BusStripView> busStrips;
    int layoutChannelCount = -1;
    juce::String layoutPairs;
    juce::Array<int> layoutBuses;
    cindral::MixSelection selection;
    juce::TextButton openAudio { "Open audio settings" }, channelCount, addBus { "+ Add bus" };
    cindral::MasterPanel master { engine, actions };
    juce::OwnedArray<juce::TextButton> buttons;
    juce::Array<int> chosen;

    // Declared last because it borrows the members above. The rebuild writes its results back
    // through these references, which is how the tests can read layoutPairs or layoutBuses
    // afterwards.
    cindral::StripArea area { engine, actions, viewport, holder, tile, strips, busStrips, layoutChannelCount,
                              layoutPairs, layoutBuses, selection,
                              openAudio, channelCount, master };
};

TEST_F (RebuildFixture, PairsAndBusesDecideTheStrips)
{
    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (3, true, error)) << error;
    ASSERT_EQ (engine.addAuxBus ("Wedge 1", true, true), 0);
    ASSERT_EQ (engine.addAuxBus ("Wedge 2", true, true), 1);
    ASSERT_EQ (engine.addAuxBus ("Stream", true, false), 2);
    // Removing the middle bus leaves a gap: Stream keeps index 2 and does not move down to 1.
    // Positions in busStrips and bus indexes therefore differ from here on.
    engine.removeAuxBus (1);

    rebuild();

    EXPECT_EQ (layoutChannelCount, 8);
    EXPECT_EQ (layoutPairs, "----a---");
    EXPECT_EQ (layoutBuses, (juce::Array<int> { 0, 2 }));
    std::vector<int> shown;
    for (auto* s : strips)
        shown.push_back (s->index);
    // Channel 4 is the right half of the pair made from channel 3, so it has no strip, and
    // strips[4] shows channel 5.
    EXPECT_EQ (shown, (std::vector<int> { 0, 1, 2, 3, 5, 6, 7 }));
    ASSERT_EQ (busStrips.size(), 2);
    EXPECT_EQ (busStrips[0]->index, 0);
    EXPECT_EQ (busStrips[1]->index, 2);

    // Every view lives in the holder; buses stand 22 pixels right of the tile.
    const int h = holder.getHeight();
    EXPECT_EQ (h, 632) << "1082 pixels of content fit in 1118: no scroll bar to make room for";
    for (int i = 0; i < strips.size(); ++i)
    {
        EXPECT_EQ (strips[i]->getParentComponent(), &holder);
        // Each strip is 100 pixels wide with a gap of 6. Seven of them put the tile at 742 and the
        // buses at 876 and 982, so the last bus ends at 1082, the holder's width.
        EXPECT_EQ (strips[i]->getBounds(), R (106 * i, 0, 100, h));
    }
    EXPECT_EQ (tile.getBounds(), R (106 * 7, 0, 112, h));
    EXPECT_EQ (busStrips[0]->getBounds(), R (106 * 7 + 134, 0, 100, h));
    EXPECT_EQ (busStrips[1]->getBounds(), R (106 * 7 + 134 + 106, 0, 100, h));
    EXPECT_EQ (busStrips[0]->getParentComponent(), &holder);
    EXPECT_EQ (holder.getWidth(), 1082);

    EXPECT_EQ (toVector (selection.channels()), (std::vector<int> { 0 })) << "the anchor is selected when nothing is";
    EXPECT_TRUE (strips[0]->selected);
    EXPECT_FALSE (strips[1]->selected);
    EXPECT_FALSE (openAudio.isVisible());
    EXPECT_EQ (channelCount.getButtonText(), cindral::channelCountText (8));
    EXPECT_EQ (master.channel, 0);
    EXPECT_EQ (master.selectedCount, 1);

    // A rebuild deletes the old views: nothing is left over in the holder.
    rebuild();
    // One tile, seven channel strips and two bus strips. Old views left behind would raise the
    // count.
    EXPECT_EQ (holder.getNumChildComponents(), 1 + 7 + 2);
}

TEST_F (RebuildFixture, RepairsAfterTheLayoutChanged)
{
    ASSERT_EQ (engine.addAuxBus ("Wedge", true, true), 0);
    ASSERT_EQ (engine.addAuxBus ("Stream", true, false), 1);
    selection.setMixTarget (1);
    // Channel 4 is a valid selection for now. It turns into a right half once channel 3 becomes
    // stereo below, which forces the repair to move to 3.
    selection.setChannels ({ setOf ({ 4 }), 4, 0 });
    selection.selectAllBuses ({ 0, 1 });
    rebuild();
    EXPECT_EQ (selection.mixTarget(), 1);
    EXPECT_TRUE (busStrips[0]->selected && busStrips[1]->selected);

    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (3, true, error)) << error;
    engine.removeAuxBus (1);
    rebuild();
    EXPECT_EQ (selection.mixTarget(), -1) << "the target's bus is gone";
    EXPECT_EQ (toVector (selection.channels()), (std::vector<int> { 3 }));
    EXPECT_EQ (selection.channelAnchor(), 3);
    EXPECT_EQ (toVector (selection.buses()), (std::vector<int> { 0 }));
    ASSERT_EQ (busStrips.size(), 1);
    EXPECT_TRUE (busStrips[0]->selected);
    EXPECT_TRUE (strips[3]->selected);
    EXPECT_EQ (master.channel, 3);
}

TEST_F (RebuildFixture, NoChannels)
{
    // Preparing again with no inputs replaces the eight channels from SetUp. The selection of
    // channel 2 set next is then stale, and with no channel to fall back on it must end up empty
    // with anchor 0.
    engine.prepare (48000.0, 512, 0, 2);
    ASSERT_EQ (engine.activeChannelCount.load(), 0);
    selection.setChannels ({ setOf ({ 2 }), 2, 0 });
    rebuild();
    EXPECT_TRUE (strips.isEmpty());
    EXPECT_TRUE (selection.channels().isEmpty());
    EXPECT_EQ (selection.channelAnchor(), 0);
    EXPECT_TRUE (openAudio.isVisible());
    EXPECT_EQ (channelCount.getButtonText(), cindral::channelCountText (0));
    EXPECT_EQ (tile.getX(), 0);

    engine.setChannelCount (1);
    rebuild();
    EXPECT_FALSE (openAudio.isVisible());
    // The space after "channel" matters: it rejects "1 channels", which a shorter prefix would
    // accept.
    EXPECT_TRUE (channelCount.getButtonText().startsWith ("1 channel "));
}

TEST_F (RebuildFixture, SlotRowsFollowTheLongestShownChain)
{
    // Tall enough that the height does not limit the rows, and wide enough to need no scroll bar,
    // so the chain lengths alone decide. Seven slots on channel 2 give 8 rows, then nine on the
    // bus give 10.
    viewport.setBounds (0, 0, 4000, 900);
    for (int i = 0; i < 7; ++i)
        addSlot (engine.channels[2]->chain, "Plug " + juce::String (i));
    rebuild();
    EXPECT_EQ (cindral::ChannelStripView::slotRows, 8);

    const int bus = engine.addAuxBus ("Wedge", true, true);
    for (int i = 0; i < 9; ++i)
        addSlot (engine.auxBus (bus)->chain, "Bus plug " + juce::String (i));
    rebuild();
    EXPECT_EQ (cindral::ChannelStripView::slotRows, 10);

    // A chain past the channels in use is not shown and does not count.
    engine.auxBus (bus)->chain.clearInserts();
    engine.removeAuxBus (bus);
    // Channel 2 still holds its seven slots, but with two channels in use only 0 and 1 are shown,
    // so the rows fall back to the minimum of 6.
    engine.setChannelCount (2);
    rebuild();
    EXPECT_EQ (cindral::ChannelStripView::slotRows, 6);
}

TEST_F (RebuildFixture, TargetBarButtons)
{
    for (auto name : { "Wedge", "Drums group", "Stream" })
        engine.addAuxBus (name, true, true);
    engine.setBusGroup (1, true);
    // This test does not call rebuild(), which would otherwise fill the list, so it is filled here
    // before the buttons are made from it.
    layoutBuses = cindral::busesInUse (engine);
    selection.setMixTarget (2);
    auto parts = barParts();
    cindral::rebuildTargetButtons (parts);

    ASSERT_EQ (buttons.size(), 3) << "a group gets no target button";
    EXPECT_EQ (buttons[0]->getButtonText(), "Main L/R");
    EXPECT_EQ (buttons[1]->getButtonText(), "Wedge");
    EXPECT_EQ (buttons[2]->getButtonText(), "Stream");
    EXPECT_EQ (cindral::busOfTargetButton (*buttons[0]), -1);
    // A button's position is not its bus: the group at index 1 is skipped, so the third button
    // carries bus 2.
    EXPECT_EQ (cindral::busOfTargetButton (*buttons[2]), 2);
    EXPECT_EQ (cindral::busOfTargetButton (bar), -1) << "a component without the property";
    EXPECT_EQ (buttons[0]->getTooltip(), "Faders control the main mix");
    EXPECT_EQ (buttons[2]->getTooltip(), "Faders control each channel's send to Stream. Right-click for bus options.");
    EXPECT_FALSE (buttons[0]->getToggleState());
    EXPECT_TRUE (buttons[2]->getToggleState());
    EXPECT_TRUE (addBus.isEnabled());
    for (auto* b : buttons)
        EXPECT_EQ (b->getParentComponent(), &bar);

    buttons[1]->triggerClick();
    // triggerClick only posts a message, so the callback has not run until the message loop has
    // had time to deliver it.
    testing_support::settleMessages (20);
    EXPECT_EQ (chosen, (juce::Array<int> { 0 })) << "the Wedge button stands for bus 0";

    // The target bus becomes a group: its button goes and Main L/R lights.
    engine.setBusGroup (2, true);
    cindral::rebuildTargetButtons (parts);
    EXPECT_EQ (selection.mixTarget(), -1);
    ASSERT_EQ (buttons.size(), 2);
    EXPECT_TRUE (buttons[0]->getToggleState());

    for (int i = 0; i < 5; ++i)
        engine.addAuxBus ("More", true, true);
    layoutBuses = cindral::busesInUse (engine);
    // Three buses and five more make eight. The two groups count as well: they have no target
    // button but still occupy a place.
    ASSERT_EQ (layoutBuses.size(), 8);
    cindral::rebuildTargetButtons (parts);
    EXPECT_FALSE (addBus.isEnabled()) << "every bus place is taken";
}

TEST_F (RebuildFixture, BarPlacementHidesSwatchesThatDoNotFit)
{
    engine.addAuxBus ("Monitor wedge left", true, true);
    layoutBuses = cindral::busesInUse (engine);
    auto parts = barParts();
    cindral::rebuildTargetButtons (parts);
    const auto labels = cindral::targetLabels (buttons);
    ASSERT_EQ (labels.size(), 2u);
    const auto texts = cindral::measureTargetBar (labels, "Mix in Pondera", "8 channels", {}, 40);
    EXPECT_GT (texts.targets[1].width, texts.targets[0].width) << "measured in the bar's face";

    juce::TextButton channels, audioIO, mode, more;
    juce::Component swatches;
    // The same measured texts are laid out at two widths. At 1600 there is room for the swatches;
    // at 900 they are hidden, while both targets keep their buttons.
    for (const auto& c : { std::pair { 1600, true }, std::pair { 900, false } })
    {
        const auto layout = cindral::layoutTargetBar (c.first, 40, texts, 0, 12);
        cindral::placeTargetBar (layout, buttons, { more, addBus, channels, audioIO, mode, swatches });
        EXPECT_FALSE (more.isVisible()) << "both targets have a button";
        EXPECT_EQ (swatches.isVisible(), c.second) << c.first;
        EXPECT_EQ (buttons[1]->getBounds(), layout.targetButtons[1]);
        EXPECT_EQ (addBus.getX(), buttons[1]->getRight() + 6);
        EXPECT_EQ (channels.getRight(), c.first);
    }
}

TEST_F (RebuildFixture, ChoosingATargetShowsEverywhere)
{
    engine.addAuxBus ("Wedge", true, true);
    engine.addAuxBus ("Stream", true, true);
    // The send and the main fader get different levels, so the value on the strip's fader tells
    // which of the two it is showing.
    engine.channels[0]->sends[1] = -12.0f;
    engine.channels[0]->faderDb = -3.0f;
    rebuild();
    layoutBuses = cindral::busesInUse (engine);
    auto parts = barParts();
    cindral::rebuildTargetButtons (parts);

    // No rebuild follows: the existing buttons and strips are updated in place. Bus 1 lights
    // buttons[2], because Main L/R takes the first position.
    cindral::showMixTarget (1, selection, buttons, strips, busStrips);
    EXPECT_EQ (selection.mixTarget(), 1);
    EXPECT_TRUE (buttons[2]->getToggleState());
    EXPECT_FALSE (buttons[0]->getToggleState());
    EXPECT_FLOAT_EQ ((float) strips[0]->fader.getValue(), -12.0f);
    EXPECT_FALSE (busStrips[0]->isTarget);
    EXPECT_TRUE (busStrips[1]->isTarget);
    EXPECT_EQ (busStrips[1]->meterL.background, cindral::theme::colour::stripSel);
    EXPECT_EQ (busStrips[0]->meterL.background, cindral::theme::colour::strip);

    cindral::showMixTarget (-1, selection, buttons, strips, busStrips);
    EXPECT_TRUE (buttons[0]->getToggleState());
    // Back on the main mix the fader shows -3 again, so showing the send at -12 did not overwrite
    // the channel's own level.
    EXPECT_FLOAT_EQ ((float) strips[0]->fader.getValue(), -3.0f);
    EXPECT_FALSE (busStrips[1]->isTarget);
    EXPECT_EQ (busStrips[1]->meterR.background, cindral::theme::colour::strip);
}
} // namespace
