// The routing window: chips, polling, rebuilds and the output menu.

#include "tests/common/TestSupport.h"
#include "tests/ui/MixerTestSupport.h"
#include "tests/ui/main/RecordedEffects.h"
#include "tests/ui/setup/SetupTestSupport.h"
#include "ui/CindralLookAndFeel.h"
#include "ui/setup/RoutingPanel.h"

using namespace cindral;

namespace
{
// Starts each test with 8 inputs, 6 outputs and 4 channels, so the channel rows and the output
// rows differ in number and can't be mixed up.
class RoutingWindow : public setup_test::Fixture
{
protected:
    void SetUp() override
    {
        // Overriding SetUp replaces the base version, so it has to be called here, and first,
        // because the lines below use the engine.
        Fixture::SetUp();
        setup_test::openInterface (engine, 8, 6);
        engine.setChannelCount (4);
    }
    // Records the calls a chip makes. It refers to the inherited engine, which is constructed
    // before it and destroyed after it.
    mixer_test::RecordingActions actions { engine };
};
} // namespace

TEST_F (RoutingWindow, ChipsFollowTheEngineAndRebuildOnlyWhenTheLayoutChanges)
{
    RoutingPanel panel (engine, actions);
    auto& content = panel.content();
    EXPECT_EQ (panel.getWidth(), 1060);
    EXPECT_TRUE ((bool) panel.doneButton().getProperties()[CindralLookAndFeel::primaryButton]);
    ASSERT_EQ (content.inputChips.size(), 4u);
    ASSERT_EQ (content.carryChips.size(), 6u);
    // The six output rows decide the height, not the four channel rows: 6 * 38 + 42 = 270.
    EXPECT_EQ (content.getHeight(), 6 * 38 + 42);
    EXPECT_EQ (content.inputChips[2]->getButtonText(), "In 3");
    const int rebuilds = content.rebuilds;

    // Outputs count from zero, so 5 is Out 6. One change must show on both sides: on the channel's
    // chip and on the chip of the output that carries it.
    engine.channels[0]->directOut = 5;
    panel.poll();
    EXPECT_EQ (content.rebuilds, rebuilds) << "a routing change only updates texts";
    EXPECT_EQ (content.outputChips[0]->getButtonText(), "Main L/R + Out 6");
    EXPECT_EQ (content.carryChips[5]->getButtonText(), "Input 1");

    juce::String error;
    ASSERT_TRUE (engine.setChannelStereo (1, true, error));
    panel.poll();
    EXPECT_EQ (content.rebuilds, rebuilds + 1);
    // Channel 2 is now the right half of channel 1 and loses its row. From here on a chip's index
    // is a row, not a channel: row 2 is channel 3.
    EXPECT_EQ (content.rows, (std::vector<int> { 0, 1, 3 }));
    EXPECT_EQ (content.inputChips.size(), 3u);
    EXPECT_EQ (content.inputChips[1]->getButtonText(), "In 2-3");

    // Eight inputs and no outputs: the output side falls back to 16 rows, and the height grows to
    // 650 with them.
    engine.prepare (48000.0, 256, 8, 0);
    panel.poll();
    EXPECT_EQ (content.carryChips.size(), 16u) << "no device outputs: 16 rows";
    EXPECT_EQ (content.getHeight(), 16 * 38 + 42);
}

TEST_F (RoutingWindow, ChannelChipsOpenTheMainWindowsMenus)
{
    RoutingPanel panel (engine, actions);
    panel.content().inputChips[3]->triggerClick();
    panel.content().outputChips[2]->triggerClick();
    testing_support::settleMessages (20);
    // The chips hand the request on with the channel number; with no stereo pairs, row and channel
    // are the same here.
    EXPECT_EQ (actions.calls, (std::vector<juce::String> { "showChannelInputs 3", "showChannelOutputs 2" }));

    int closed = 0;
    panel.onClose = [&] { ++closed; };
    panel.doneButton().triggerClick();
    testing_support::settleMessages (20);
    EXPECT_EQ (closed, 1);
}

TEST_F (RoutingWindow, OutputMenuOffersSourcesAndAChoiceMovesThem)
{
    RoutingPanel panel (engine, actions);
    auto& content = panel.content();
    engine.channels[3]->name = "Vox";
    // Puts Vox on Out 1 first, so the menu for Out 5 has a present place to mention beside the
    // name.
    engine.channels[3]->directOut = 0;
    int changed = 0;
    panel.onChanged = [&] { ++changed; };

    content.outputMenu (4, *content.carryChips[4]);
    // Without the second argument the iterator stays on the top level; the one further down passes
    // true to go into the submenus as well.
    juce::PopupMenu::MenuItemIterator it (content.lastMenu);
    juce::StringArray top;
    while (it.next())
        top.add (it.getItem().text);
    const juce::String nowOn = juce::CharPointer_UTF8 ("   \xc2\xb7  now on Out ");
    EXPECT_EQ (top, (juce::StringArray { "Out 5 carries", "Nothing", "Main L" + nowOn + "1", "Main R" + nowOn + "2",
                                          "Buses: none yet (+ Add bus)", "A channel on its own (direct out)" }));
    juce::PopupMenu::MenuItemIterator all (content.lastMenu, true);
    juce::StringArray directs;
    // Ids 1 to 3 are Nothing, Main L and Main R, so anything above them is a channel's direct out.
    while (all.next())
        if (all.getItem().itemID > 3)
            directs.add (all.getItem().text);
    EXPECT_EQ (directs, (juce::StringArray { "Input 1", "Input 2", "Input 3", "Vox" + nowOn + "1" }));
    juce::PopupMenu::dismissAllActiveMenus();

    // A copy, so that the list used for the results below can't change when the panel refreshes
    // after a choice.
    const auto offered = content.lastOffered;
    const auto vox = std::find_if (offered.begin(), offered.end(), [] (const outputs::Source& s) { return s.kind == 3 && s.index == 3; });
    ASSERT_NE (vox, offered.end());
    // A result is the position in the offered list plus one, because a popup reports 0 when it is
    // dismissed.
    content.menuResult (4, offered, (int) (vox - offered.begin()) + 1);
    EXPECT_EQ (engine.channels[3]->directOut.load(), 4);
    EXPECT_EQ (content.carryChips[4]->getButtonText(), "Vox") << "refreshed at once";
    EXPECT_EQ (changed, 1);

    content.menuResult (4, offered, 0);
    content.menuResult (4, offered, 99);
    EXPECT_EQ (changed, 1) << "dismissed or stale results do nothing";
}

TEST_F (RoutingWindow, AnOutputChipsMenuGoesThroughTheWindowAndEachChoiceIsTickedNextTime)
{
    // Declared before the panel, which is given its address, so it is still there when the panel
    // is destroyed.
    main_test::RecordedEffects effects;
    RoutingPanel panel (engine, actions, &effects);
    auto& content = panel.content();
    engine.channels[3]->name = "Vox";

    // What a chip's menu offers, and which item it ticks, as the window sees it.
    const auto open = [&] (int q)
    {
        // Emptied each time, so a size of one proves that this click opened exactly one menu.
        effects.menus.clear();
        content.carryChips[(size_t) q]->triggerClick();
        testing_support::settleMessages (20);
        EXPECT_EQ (effects.menus.size(), 1u);
        EXPECT_EQ (effects.menus.back().options.getTargetComponent(), content.carryChips[(size_t) q].get());
        // Stays 0 when no item is ticked, a value no offered source has as its id.
        int ticked = 0;
        for (const auto& item : main_test::RecordedEffects::items (effects.menus.back().menu))
            if (item.isTicked)
                ticked = item.itemID;
        return ticked;
    };
    const auto idOf = [&] (int kind, int index)
    {
        // The list belongs to the menu opened last, so `open` has to run before an id is looked
        // up.
        const auto& offered = content.lastOffered;
        for (size_t i = 0; i < offered.size(); ++i)
            if (offered[i].kind == kind && offered[i].index == index)
                return (int) i + 1;
        // ADD_FAILURE notes the failure and carries on; an ASSERT or FAIL returns without a value
        // and won't compile in a lambda that returns an int.
        ADD_FAILURE() << "not offered: " << kind << " " << index;
        return 0;
    };

    using outputs::Source;
    struct Case
    {
        const char* what;
        int output, kind, index;
    };
    // The cases share one engine and depend on their order: Vox goes to output 4, is cleared from
    // it, channel 1 goes to output 5 and is then moved to 4.
    const Case cases[] = {
        { "a channel on its own", 4, Source::channel, 3 },
        { "nothing", 4, Source::nothing, -1 },
        { "another channel on another output", 5, Source::channel, 1 },
        { "the same channel moved back", 4, Source::channel, 1 },
    };
    int changed = 0;
    panel.onChanged = [&] { ++changed; };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        open (c.output);
        const int id = idOf (c.kind, c.index);
        effects.choose (id);
        // Opening the menu again reads the tick from the engine's new routing, and the item ticked
        // must be the one just chosen.
        EXPECT_EQ (open (c.output), id) << "ticked when the menu opens again";
        // Dismisses the menu opened for the check, which must not count as a change.
        effects.choose (0);
    }
    EXPECT_EQ (changed, 4) << "each choice once; a dismissal nothing";
    // The last case decides the end state: channel 1 has left output 5 and sits on 4 alone.
    EXPECT_EQ (engine.channels[1]->directOut.load(), 4);
    EXPECT_EQ (content.carryChips[4]->getButtonText(), "Input 2");
}
