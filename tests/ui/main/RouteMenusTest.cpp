// The input and output menus of channels, buses and Main L/R, and the bus
// and add-bus menus, read as data from a real engine and answered by id.

#include "engine/AudioEngine.h"
#include "model/OutputMap.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/main/BusMenu.h"
#include "ui/main/RouteMenus.h"

#include <gtest/gtest.h>

using namespace cindral;

namespace
{
using Items = std::vector<juce::PopupMenu::Item>;

// The items come back by value, so each call yields a separate list that does not change when the
// menu variable is given a new menu.
Items itemsOf (const juce::PopupMenu& menu)
{
    return main_test::RecordedEffects::items (menu);
}

/** Every line as shown: "## " before a header, "--" for a separator. */
juce::StringArray lines (const juce::PopupMenu& menu)
{
    juce::StringArray out;
    // Separators are tested before headers, and headers before plain text, so every item gives
    // exactly one line and positions in the result match positions in the menu.
    for (const auto& item : itemsOf (menu))
        out.add (item.isSeparator ? juce::String ("--") : item.isSectionHeader ? "## " + item.text : item.text);
    return out;
}

// The pointer reaches into the list passed in and is good only while that list lives. That is why
// the helpers below keep a named copy; where a test passes a temporary, it compares the result
// with nullptr in the same expression and does not read through it.
const juce::PopupMenu::Item* find (const Items& items, int id)
{
    for (const auto& item : items)
        if (item.itemID == id && ! item.isSectionHeader && ! item.isSeparator)
            return &item;
    return nullptr;
}

// A missing item gives a marker text with its id instead of a crash, so a failed comparison shows
// which item was not there.
juce::String textOf (const juce::PopupMenu& menu, int id)
{
    const auto items = itemsOf (menu);
    const auto* item = find (items, id);
    return item != nullptr ? item->text : juce::String ("<no item " + juce::String (id) + ">");
}

// A missing item also reads as unticked. An expected false therefore does not show that the item
// exists; compare the ids or the text where that matters.
bool ticked (const juce::PopupMenu& menu, int id)
{
    const auto items = itemsOf (menu);
    const auto* item = find (items, id);
    return item != nullptr && item->isTicked;
}

// As with ticks, an item that is not in the menu reads as disabled.
bool enabled (const juce::PopupMenu& menu, int id)
{
    const auto items = itemsOf (menu);
    const auto* item = find (items, id);
    return item != nullptr && item->isEnabled;
}

/** The ids of the items that can be picked, in order. */
std::vector<int> ids (const juce::PopupMenu& menu)
{
    std::vector<int> out;
    for (const auto& item : itemsOf (menu))
        if (! item.isSectionHeader && ! item.isSeparator)
            out.push_back (item.itemID);
    return out;
}

// The middle dot is two bytes in UTF-8, hence fromUTF8. Expected texts join an item's name and its
// note with this string, so its spacing, three blanks before and two after, is part of what the
// tests compare.
const juce::String dot = juce::String::fromUTF8 ("   \xc2\xb7  ");

/** An engine with a device of `ins` inputs and `outs` outputs, `count`
    channels on their own inputs, nothing on any output. */
class RouteMenus : public ::testing::Test
{
protected:
    // Main L/R is taken off its outputs so that no "now Main" note appears unless a test puts it
    // there. A test may call this again for another device; that replaces the engine, so
    // references from ch() and bus indices from before the call no longer apply.
    void build (int ins, int outs, int count)
    {
        engine = std::make_unique<AudioEngine>();
        engine->prepare (48000.0, 256, ins, outs);
        engine->setChannelCount (count);
        engine->mainBus.outLeft.store (-1);
        engine->mainBus.outRight.store (-1);
    }

    void SetUp() override { build (8, 8, 8); }

    // Indices count from 0 while default names and menu texts count from 1: ch (2) is "Input 3",
    // and its own input is menu id 102.
    Channel& ch (int c) { return *engine->channels[(size_t) c]; }

    std::unique_ptr<AudioEngine> engine;
};

//==============================================================================
TEST_F (RouteMenus, TheMenusChannelsAreTheSelectionOnlyWhenTheClickedOneIsInIt)
{
    juce::SortedSet<int> selected;
    for (const int c : { 1, 3, 5 })
        selected.add (c);
    // Channel 3 is one of the selected, so the menu acts on all of 1, 3 and 5. Channel 2 is not,
    // so its menu acts on it alone and leaves the selection out of account.
    EXPECT_EQ (routemenus::menuChannels (*engine, 3, selected), (juce::Array<int> { 1, 3, 5 }));
    EXPECT_EQ (routemenus::menuChannels (*engine, 2, selected), (juce::Array<int> { 2 }));

    juce::SortedSet<int> alone;
    alone.add (4);
    EXPECT_EQ (routemenus::menuChannels (*engine, 4, alone), (juce::Array<int> { 4 }));
    // With 8 channels the last index is 7. Index 8 gives an empty list rather than a list holding
    // a channel that is not in use.
    EXPECT_TRUE (routemenus::menuChannels (*engine, 8, alone).isEmpty()) << "a channel past the ones in use";
}

TEST_F (RouteMenus, ChannelInputMenuOfOneMonoChannel)
{
    const auto menu = routemenus::channelInputs (*engine, 2, { 2 });
    juce::StringArray expected { "## Input for Input 3", "Automatic (Input 3)", "None (this channel hears nothing)", "--",
                                 "## Choose an input" };
    for (int i = 1; i <= 8; ++i)
        expected.add ("Input " + juce::String (i));
    EXPECT_EQ (lines (menu), expected) << "channels on their own inputs under default names are no news";
    // Ids 1 and 2 are the fixed choices and an input is 100 plus its index, so "Input 3" is 102.
    // The apply functions are given these same ids, which ties the menu and its answer together.
    EXPECT_EQ (ids (menu), (std::vector<int> { 1, 2, 100, 101, 102, 103, 104, 105, 106, 107 }));
    EXPECT_TRUE (ticked (menu, 1));
    EXPECT_FALSE (ticked (menu, 102)) << "an automatic channel ticks no input";
}

TEST_F (RouteMenus, InputUsersAreTheOtherChannelsThatSayTheyAreThere)
{
    // Channel 2 hears input 2 by itself under its default name: nothing to say.
    EXPECT_EQ (textOf (routemenus::channelInputs (*engine, 0, { 0 }), 102), "Input 3");

    ch (2).name = "Kick";
    EXPECT_EQ (textOf (routemenus::channelInputs (*engine, 0, { 0 }), 102), "Input 3" + dot + "also on Kick");

    // Chosen explicitly, a default name is listed; "None" is not consulted;
    // the menu's own channels never list themselves.
    ch (5).input.store (2);
    // The stored input stays 2 while the channel is set to hear nothing. The list of users goes by
    // the stored input, so "Input 6" still appears in the note.
    ch (5).noInput.store (true);
    EXPECT_EQ (textOf (routemenus::channelInputs (*engine, 0, { 0 }), 102), "Input 3" + dot + "also on Kick, Input 6");
    // The same input seen from channel 2's own menu: Kick drops out because it belongs to the
    // menu, and only the other user is left.
    EXPECT_EQ (textOf (routemenus::channelInputs (*engine, 2, { 2 }), 102), "Input 3" + dot + "also on Input 6");

    // The right half of a stereo pair is not a channel of its own.
    juce::String error;
    ch (6).name = "Keys";
    ASSERT_TRUE (engine->setChannelStereo (6, true, error)) << error;
    ch (7).name = "Keys R";
    // Channel 7 now has a name and an explicit input, each of which would list an ordinary
    // channel. As the right half of the pair begun at channel 6 it must still be passed over, so
    // the note stays as it was.
    ch (7).input.store (2);
    EXPECT_EQ (textOf (routemenus::channelInputs (*engine, 0, { 0 }), 102), "Input 3" + dot + "also on Kick, Input 6");
}

TEST_F (RouteMenus, SeveralChannelsTakeOneInputTogether)
{
    const juce::Array<int> channels { 1, 3, 4 };
    auto menu = routemenus::channelInputs (*engine, 3, channels);
    EXPECT_EQ (lines (menu)[0], "## Input for 3 selected channels");
    EXPECT_EQ (textOf (menu, 1), "Automatic (each channel uses its own input)");
    EXPECT_EQ (textOf (menu, 2), "None (these channels hear nothing)");

    // Id 104 stands for input index 4. One call stores it in every channel of the list, and true
    // reports that the choice was carried out.
    ASSERT_TRUE (routemenus::applyChannelInput (*engine, channels, 104));
    for (const int c : channels)
        EXPECT_EQ (ch (c).input.load(), 4) << c;
    // For a channel's input, -1 means automatic, the state a new channel starts in here.
    EXPECT_EQ (ch (2).input.load(), -1) << "a channel outside the menu";
    menu = routemenus::channelInputs (*engine, 3, channels);
    EXPECT_TRUE (ticked (menu, 104));
    EXPECT_FALSE (ticked (menu, 1));

    // Mixed states tick nothing; None ticks only when every channel hears nothing.
    ch (4).noInput.store (true);
    menu = routemenus::channelInputs (*engine, 3, channels);
    // Channels 1 and 3 hear input index 4 while channel 4 hears nothing, although its stored input
    // is also 4. Neither line holds for all three, so neither is ticked.
    EXPECT_FALSE (ticked (menu, 104));
    EXPECT_FALSE (ticked (menu, 2));
    ASSERT_TRUE (routemenus::applyChannelInput (*engine, channels, 2));
    EXPECT_TRUE (ticked (routemenus::channelInputs (*engine, 3, channels), 2));
    // None sets only the noInput flag. The chosen input survives underneath it, so the flag and
    // the index have to be read together to know what a channel hears.
    for (const int c : channels)
        EXPECT_EQ (ch (c).input.load(), 4) << "None keeps the chosen input";

    // Automatic resets both parts: the index returns to -1 and the noInput flag is cleared.
    // Clearing just one would leave the channel on its old input or silent.
    ASSERT_TRUE (routemenus::applyChannelInput (*engine, channels, 1));
    for (const int c : channels)
        EXPECT_TRUE (ch (c).input.load() == -1 && ! ch (c).noInput.load()) << c;

    // Inputs run from 0 to 7, so index 8 is refused and the call returns false.
    EXPECT_FALSE (routemenus::applyChannelInput (*engine, channels, 100 + 8)) << "an input the device does not have";
}

TEST_F (RouteMenus, AStereoChannelChoosesAmongWholePairs)
{
    // Seven inputs give whole pairs at 0-1, 2-3 and 4-5; index 6 would need index 7. Six channels
    // are enough for the stereo pair made of channels 2 and 3.
    build (7, 8, 6);
    juce::String error;
    ASSERT_TRUE (engine->setChannelStereo (2, true, error)) << error;
    const auto menu = routemenus::channelInputs (*engine, 2, { 2 });
    EXPECT_EQ (lines (menu), (juce::StringArray { "## Input for Input 3 (stereo)", "Automatic (Input 3)",
                                                  "None (this channel hears nothing)", "--", "## Choose an input pair",
                                                  "Inputs 1-2", "Inputs 3-4", "Inputs 5-6" }))
        << "the 7th input has no partner";
    // A pair goes by the id of its first input, so the ids step by two and 101 or 103 is not
    // offered.
    EXPECT_EQ (ids (menu), (std::vector<int> { 1, 2, 100, 102, 104 }));
}

TEST_F (RouteMenus, WithoutDeviceInputsOnlyAutomaticAndNoneRemain)
{
    // With no inputs on the device the list under the two fixed choices is empty, and ids 1 and 2
    // remain usable.
    build (0, 8, 4);
    EXPECT_EQ (ids (routemenus::channelInputs (*engine, 1, { 1 })), (std::vector<int> { 1, 2 }));
}

//==============================================================================
TEST_F (RouteMenus, ChannelOutputMenuOfOneMonoChannel)
{
    // The two flags are stereo and pre-fader, and the returned index addresses the bus from then
    // on. Of these two buses only the one made a group is offered as a destination; the other
    // shows up just as a user of outputs 3 and 4.
    const int monitors = engine->addAuxBus ("Mon", true, true);
    const int drums = engine->addAuxBus ("Drums", true, false);
    engine->setBusGroup (drums, true);
    engine->auxBus (monitors)->outLeft.store (2);
    engine->auxBus (monitors)->outRight.store (3);
    engine->mainBus.outLeft.store (0);
    engine->mainBus.outRight.store (1);
    ch (1).name = "Vox";
    ch (1).directOut.store (3);   // shares output 4 with the monitors' right side

    const auto menu = routemenus::channelOutputs (*engine, 1, { 1 });
    EXPECT_EQ (lines (menu),
               (juce::StringArray { "## Vox goes to", "Main L/R", "Drums   (group, into Main L/R)", "New group from this channel...",
                                    "Not in the mix (direct out only)", "--", "## Also out of its own output (direct out)",
                                    "No direct output", "Out 1" + dot + "now Main L", "Out 2" + dot + "now Main R",
                                    "Out 3" + dot + "now Mon L", "Out 4" + dot + "now Mon R", "Out 5", "Out 6", "Out 7", "Out 8",
                                    "--", "## Output format", "Same as the input (mono)", "Mono",
                                    "Stereo pair (mono in, stereo out: stereo plugins work)", "--",
                                    "Take it before the fader (pre-fader)", "--",
                                    "Routing window (every channel and output at once)..." }));
    // Ids follow meaning, not position: 1 to 9 are fixed choices, 100 plus an index is an output
    // and 600 plus an index is a group. That is why 8 and 9 stand before 2, and 3 comes near the
    // end.
    EXPECT_EQ (ids (menu), (std::vector<int> { 1, 600 + drums, 8, 9, 2, 100, 101, 102, 103, 104, 105, 106, 107, 4, 5, 6, 3, 7 }));
    EXPECT_TRUE (ticked (menu, 1));
    // Three ticks stand side by side because the menu holds three separate choices: destination,
    // direct output and output format.
    EXPECT_TRUE (ticked (menu, 103));
    EXPECT_TRUE (ticked (menu, 4));
    EXPECT_TRUE (enabled (menu, 103));
    EXPECT_TRUE (enabled (menu, 3)) << "pre-fader needs a direct output, and there is one";

    // Without a direct output there is nothing to take before the fader, so that item is disabled
    // and "No direct output" takes the tick.
    ch (1).directOut.store (-1);
    EXPECT_FALSE (enabled (routemenus::channelOutputs (*engine, 1, { 1 }), 3));
    EXPECT_TRUE (ticked (routemenus::channelOutputs (*engine, 1, { 1 }), 2));
}

TEST_F (RouteMenus, AStereoOutputListsPairsAndNamesEachFeedOnce)
{
    juce::String error;
    ASSERT_TRUE (engine->setChannelStereo (0, true, error)) << error;
    ch (0).name = "Keys";
    const int iem = engine->addAuxBus ("IEM 1", true, true);
    // A source is given as its kind, the bus index and the side, 0 for left and 1 for right.
    // Outputs 4 and 5 together are the pair shown as "Out 5-6".
    outputs::assign (*engine, 4, { outputs::Source::auxBus, iem, 0 });
    outputs::assign (*engine, 5, { outputs::Source::auxBus, iem, 1 });
    ch (3).name = "Click";
    // Storing the index directly leaves the bus in place, so two feeds share one output. Choosing
    // it through applyChannelOutput would have taken the output from the bus.
    ch (3).directOut.store (4);   // also on output 5

    const auto menu = routemenus::channelOutputs (*engine, 0, { 0 });
    EXPECT_EQ (lines (menu)[0], "## Keys (stereo) goes to");
    // The feeds are gathered output by output: IEM 1 L and Click from the first, then IEM 1 R from
    // the second.
    EXPECT_EQ (textOf (menu, 104), "Out 5-6" + dot + "now IEM 1 L + Click + IEM 1 R");
    EXPECT_EQ (find (itemsOf (menu), 105), nullptr) << "pairs start on odd numbers";
    EXPECT_EQ (textOf (menu, 4), "Same as the input (stereo)");
    EXPECT_EQ (textOf (menu, 5), "Mono (both sides summed)");
    EXPECT_EQ (textOf (menu, 6), "Stereo pair");
    EXPECT_TRUE (lines (menu).contains ("## Also out of its own output pair (direct out)"));

    // Its own direct output is not news.
    ch (0).directOut.store (6);
    // Output index 6 is the channel's own, and the item reads as if it were free; compare the
    // monitor bus above, which is named on its pair.
    EXPECT_EQ (textOf (routemenus::channelOutputs (*engine, 0, { 0 }), 106), "Out 7-8");
}

TEST_F (RouteMenus, SeveralChannelsShareEverythingButTheirOwnOutput)
{
    // Channel 4 is the clicked one throughout. The other two start from different direct outputs
    // so that the shared choices can be seen to bring all three together.
    const juce::Array<int> channels { 2, 4, 6 };
    ch (4).directOut.store (4);
    ch (4).directOutPre.store (true);
    ch (6).directOut.store (6);
    auto menu = routemenus::channelOutputs (*engine, 4, channels);
    EXPECT_EQ (lines (menu)[0], "## 3 channels go to");
    EXPECT_EQ (textOf (menu, 8), "New group from these 3 channels...");
    EXPECT_TRUE (lines (menu).contains ("## Its own output (one channel at a time)"));
    // A direct output belongs to one channel at a time, so with three channels the outputs are
    // still listed but none can be picked.
    for (int o = 0; o < 8; ++o)
        EXPECT_FALSE (enabled (menu, 100 + o)) << o;

    // Pre-fader: every channel gets the opposite of the clicked one.
    ch (2).directOutPre.store (true);
    // The clicked channel 4 is pre-fader, so all three are set to post-fader. Flipping each by
    // itself would instead switch on any channel that had been off.
    ASSERT_EQ (routemenus::applyChannelOutput (*engine, 4, channels, 3).then, routemenus::OutputChoice::Then::refresh);
    for (const int c : channels)
        EXPECT_FALSE (ch (c).directOutPre.load()) << c;

    // Id 6 is the stereo pair format. Channels 4 and 6 already sit on the first output of a pair
    // and channel 2 has no direct output, so widening has nothing to move here.
    ASSERT_EQ (routemenus::applyChannelOutput (*engine, 4, channels, 6).then, routemenus::OutputChoice::Then::refresh);
    for (const int c : channels)
        EXPECT_EQ (ch (c).outWidth.load(), cindral::OutWidth::stereo) << c;

    routemenus::applyChannelOutput (*engine, 4, channels, 2);
    for (const int c : channels)
        EXPECT_EQ (ch (c).directOut.load(), -1) << c;
    // Some choices are only named in the result and left to the caller: making a group and opening
    // the routing window. An id the menu does not use, such as 55, comes back as nothing.
    EXPECT_EQ (routemenus::applyChannelOutput (*engine, 4, channels, 8).then, routemenus::OutputChoice::Then::newGroup);
    EXPECT_EQ (routemenus::applyChannelOutput (*engine, 4, channels, 7).then, routemenus::OutputChoice::Then::routingWindow);
    EXPECT_EQ (routemenus::applyChannelOutput (*engine, 4, channels, 55).then, routemenus::OutputChoice::Then::nothing);
}

TEST_F (RouteMenus, GroupsMainAndOutOfTheMix)
{
    const int g = engine->addAuxBus ("Band", true, false);
    engine->setBusGroup (g, true);
    const juce::Array<int> one { 1 };

    routemenus::applyChannelOutput (*engine, 1, one, 600 + g);
    // Choosing a group sets two fields: toMain says that the channel is in the mix, and group says
    // by which way it gets there.
    EXPECT_TRUE (ch (1).toMain.load());
    EXPECT_EQ (ch (1).group.load(), groupOnAux (g));
    auto menu = routemenus::channelOutputs (*engine, 1, one);
    EXPECT_TRUE (ticked (menu, 600 + g));
    EXPECT_FALSE (ticked (menu, 1));

    routemenus::applyChannelOutput (*engine, 1, one, 9);
    EXPECT_FALSE (ch (1).toMain.load());
    EXPECT_EQ (ch (1).group.load(), groupOnAux (g)) << "out of the mix keeps the group";
    menu = routemenus::channelOutputs (*engine, 1, one);
    // With toMain off the group is only remembered, so the tick moves to "Not in the mix" even
    // though the group field is unchanged.
    EXPECT_TRUE (ticked (menu, 9));
    EXPECT_FALSE (ticked (menu, 600 + g));

    // Main L/R puts the channel back in the mix and drops the remembered group; otherwise the
    // channel would return by way of the group.
    routemenus::applyChannelOutput (*engine, 1, one, 1);
    EXPECT_TRUE (ch (1).toMain.load());
    EXPECT_EQ (ch (1).group.load(), ChannelGroup::main);

    // A group that is no longer a group is not the channel's current group.
    routemenus::applyChannelOutput (*engine, 1, one, 600 + g);
    // Clearing the flag on the bus alone leaves the channel's group field pointing at it. The menu
    // must therefore ask the bus whether it is still a group, and falls back to ticking Main L/R
    // when it is not.
    engine->auxBus (g)->group.store (false);
    menu = routemenus::channelOutputs (*engine, 1, one);
    EXPECT_TRUE (ticked (menu, 1));
    EXPECT_EQ (find (itemsOf (menu), 600 + g), nullptr);
}

TEST_F (RouteMenus, ADirectOutputTakesTheOutputFromWhatFedIt)
{
    engine->mainBus.outLeft.store (0);
    engine->mainBus.outRight.store (1);
    // Id 101 is output index 1, which Main R is using. Only that side of Main is taken off; its
    // left side keeps output 0.
    routemenus::applyChannelOutput (*engine, 3, { 3 }, 101);
    EXPECT_EQ (ch (3).directOut.load(), 1);
    EXPECT_EQ (engine->mainBus.outRight.load(), -1);
    EXPECT_EQ (engine->mainBus.outLeft.load(), 0);
    EXPECT_TRUE (ticked (routemenus::channelOutputs (*engine, 3, { 3 }), 101));

    // Index 8 is one past the last of 8 outputs. The earlier direct output must survive, so the
    // index has to be checked before anything is stored.
    routemenus::applyChannelOutput (*engine, 3, { 3 }, 100 + 8);
    EXPECT_EQ (ch (3).directOut.load(), 1) << "an output past the device changes nothing";
}

TEST_F (RouteMenus, WideningAnOutputMovesItOntoAPairOrSaysThereIsNone)
{
    // Both output numbers count from 0 and the texts count from 1. An empty title stands for no
    // notice, and tone and seconds are then not compared.
    struct Case
    {
        const char* what;
        int outputs, directOut;
        int expectedOut;
        RouteBanner::Tone tone;
        const char* title;
        const char* detail;
        int seconds;
    };
    // Index 5 is the second half of a pair, so it moves to 4, shown as "Outputs 5-6". With 5
    // outputs, index 4 starts a pair whose second half would be index 5, past the device, so the
    // direct output becomes -1. Index 2 starts a whole pair and stays.
    const Case cases[] {
        { "the 6th of 8 moves down to 5-6", 8, 5, 4, RouteBanner::brass, "Vox now returns on a pair",
          "Stereo outputs always use a pair starting on an odd output: Outputs 5-6.", 8 },
        { "the 5th of 5 has no partner", 5, 4, -1, RouteBanner::amber, "Vox has no output pair",
          "There's no output after 5 to make a pair. Choose another output.", 0 },
        { "already the start of a pair", 8, 2, 2, RouteBanner::brass, "", "", 0 },
        { "no direct output", 8, -1, -1, RouteBanner::brass, "", "", 0 },
    };
    for (const auto& c : cases)
    {
        // The number of outputs differs between cases, so each gets a new engine, and its channel
        // is fetched only after that.
        build (8, c.outputs, 8);
        ch (1).name = "Vox";
        ch (1).directOut.store (c.directOut);
        const auto choice = routemenus::applyChannelOutput (*engine, 1, { 1 }, 6);
        // The format becomes stereo in every case, even when the direct output is lost for want of
        // a pair.
        EXPECT_EQ (ch (1).outWidth.load(), cindral::OutWidth::stereo) << c.what;
        EXPECT_EQ (ch (1).directOut.load(), c.expectedOut) << c.what;
        EXPECT_EQ (choice.notice.title, c.title) << c.what;
        EXPECT_EQ (choice.notice.detail, c.detail) << c.what;
        if (choice.notice.title.isNotEmpty())
        {
            EXPECT_EQ (choice.notice.tone, c.tone) << c.what;
            EXPECT_EQ (choice.notice.seconds, c.seconds) << c.what;
        }
    }
}

//==============================================================================
TEST_F (RouteMenus, ABusInputMenuOffersOnlyWhatNoChannelTakes)
{
    build (10, 8, 6);   // channels take inputs 1-6; 7-10 are free
    // A mono bus is offered single inputs; a stereo one, like Main L/R in the next test, is
    // offered pairs.
    const int wedge = engine->addAuxBus ("Wedge 1", false, true);
    auto menu = routemenus::busInputs (*engine, wedge);
    EXPECT_EQ (lines (menu), (juce::StringArray { "## Wedge 1 hears", "The channels' sends to it (as usual)",
                                                  "None (quiet; its sends are kept)", "--", "## Interface inputs no channel uses",
                                                  "Input 7", "Input 8", "Input 9", "Input 10", "6 more are used by channels" }));
    // The usual choice, id 2, comes first although None has id 1. Id 3 is a disabled note that
    // only counts what was withheld.
    EXPECT_EQ (ids (menu), (std::vector<int> { 2, 1, 106, 107, 108, 109, 3 }));
    EXPECT_TRUE (ticked (menu, 2));
    EXPECT_FALSE (enabled (menu, 3));

    ASSERT_TRUE (routemenus::applyBusInput (*engine, wedge, 107));
    // A bus stores an input index as a channel does, but its special values differ: -1 is None and
    // -2 is the channels' sends. For a channel, -1 means automatic.
    EXPECT_EQ (engine->auxBus (wedge)->input.load(), 7);
    ASSERT_TRUE (routemenus::applyBusInput (*engine, wedge, 1));
    EXPECT_EQ (engine->auxBus (wedge)->input.load(), -1);
    EXPECT_TRUE (ticked (routemenus::busInputs (*engine, wedge), 1));
    ASSERT_TRUE (routemenus::applyBusInput (*engine, wedge, 2));
    EXPECT_EQ (engine->auxBus (wedge)->input.load(), -2);
    EXPECT_FALSE (routemenus::applyBusInput (*engine, wedge, 3)) << "the note does nothing";

    // One withheld reads in the singular.
    engine->setChannelCount (1);
    // One channel is left and takes input 1, so the other seven are free and the note counts one.
    EXPECT_EQ (textOf (routemenus::busInputs (*engine, wedge), 3), "1 more is used by a channel");
}

TEST_F (RouteMenus, WhenChannelsTakeEveryInputTheBusKeepsOnlyItsOwn)
{
    // SetUp gives 8 channels on 8 inputs, so no pair is free. Index -1 addresses Main L/R in these
    // functions.
    const juce::String note = "Every input is used by a channel. Set one to None, or remove one, to free it.";
    // Main L/R is stereo: pairs, and the note when none is free.
    auto menu = routemenus::busInputs (*engine, -1);
    EXPECT_EQ (lines (menu), (juce::StringArray { "## Main L/R hears", "The channels sent to Main (mixing in Pondera)",
                                                  "None (Main is off)", "--", "## Interface inputs no channel uses (pairs)", note }));
    EXPECT_FALSE (enabled (menu, 3));

    // The bus's own input stays offered, ticked, and says whose it is now.
    engine->mainBus.input.store (2);
    ch (2).noInput.store (true);   // input 3 free, input 4 still Input 4's
    ch (3).name = "Bass";
    menu = routemenus::busInputs (*engine, -1);
    EXPECT_EQ (textOf (menu, 102), "Inputs 3-4" + dot + "now also Bass's") << "named by the channel on the pair's second input";
    EXPECT_TRUE (ticked (menu, 102));
    // The count is of pairs: 1-2, 5-6 and 7-8 are withheld, while 3-4 is offered because Main
    // itself is on it.
    EXPECT_EQ (textOf (menu, 3), "3 more are used by channels");

    ch (2).noInput.store (false);
    ch (2).name = "Kick";
    // Channel 2 hears the pair's first input again, so it is named ahead of Bass on the second.
    // Only one channel is named.
    EXPECT_EQ (textOf (routemenus::busInputs (*engine, -1), 102), "Inputs 3-4" + dot + "now also Kick's");

    build (0, 8, 4);
    EXPECT_EQ (lines (routemenus::busInputs (*engine, -1)).joinIntoString ("|"),
               "## Main L/R hears|The channels sent to Main (mixing in Pondera)|None (Main is off)|--|"
               "## Interface inputs no channel uses (pairs)|" + note);
    // The rebuilt engine has had no buses added, so index 3 is empty and the menu comes back
    // without items.
    EXPECT_EQ (routemenus::busInputs (*engine, 3).getNumItems(), 0) << "a bus place not in use has no menu";
}

//==============================================================================
TEST_F (RouteMenus, ABusOutputMenuWithholdsChannelOutputsButNeverItsOwn)
{
    const int iem = engine->addAuxBus ("IEM 1", true, true);
    auto& bus = *engine->auxBus (iem);
    bus.outLeft.store (2);
    bus.outRight.store (3);
    engine->mainBus.outLeft.store (0);
    engine->mainBus.outRight.store (1);
    ch (0).name = "Kick";
    ch (0).directOut.store (4);
    ch (1).name = "Snare";
    ch (1).directOut.store (3);   // on the bus's own right output

    auto menu = routemenus::busOutputs (*engine, iem);
    // A pair names just one feed here, so "Out 1-2" says Main L and leaves out Main R. On 3-4 the
    // bus's own sides are skipped, which leaves Snare from the second output. Kick's output
    // withholds the whole pair 5-6, but the bus's own pair stays listed despite Snare.
    EXPECT_EQ (lines (menu), (juce::StringArray { "## IEM 1 goes out of", "Out 1-2" + dot + "now Main L",
                                                  "Out 3-4" + dot + "now Snare", "Out 7-8", "1 output is used by channels (not offered)",
                                                  "--", "No output (stop sending it out)", "Routing window (every output at once)..." }));
    EXPECT_EQ (ids (menu), (std::vector<int> { 100, 102, 106, 3, 1, 2 }));
    EXPECT_TRUE (ticked (menu, 102));
    EXPECT_FALSE (enabled (menu, 3));

    // Taking a pair takes it from every other feed, both sides.
    EXPECT_EQ (routemenus::applyBusOutput (*engine, iem, true, 100), routemenus::BusOutputThen::refresh);
    // Id 100 on a stereo bus means outputs 0 and 1. Main L/R held both, so both its sides end at
    // -1.
    EXPECT_EQ (bus.outLeft.load(), 0);
    EXPECT_EQ (bus.outRight.load(), 1);
    EXPECT_EQ (engine->mainBus.outLeft.load(), -1);
    EXPECT_EQ (engine->mainBus.outRight.load(), -1);

    EXPECT_EQ (routemenus::applyBusOutput (*engine, iem, true, 1), routemenus::BusOutputThen::refresh);
    EXPECT_EQ (bus.outLeft.load(), -1);
    EXPECT_EQ (bus.outRight.load(), -1);
    EXPECT_TRUE (ticked (routemenus::busOutputs (*engine, iem), 1));
    EXPECT_EQ (routemenus::applyBusOutput (*engine, iem, true, 2), routemenus::BusOutputThen::routingWindow);
    // Id 107 would need outputs 7 and 8, and the last index is 7. Both sides must be checked
    // before either is stored, or the left one would be left on output 7.
    EXPECT_EQ (routemenus::applyBusOutput (*engine, iem, true, 107), routemenus::BusOutputThen::nothing)
        << "a pair that does not fit is not half taken";
    EXPECT_EQ (bus.outLeft.load(), -1);
}

TEST_F (RouteMenus, BusOutputUsersLeaveTheBusItselfOut)
{
    const int wedge = engine->addAuxBus ("Wedge 1", false, true);
    outputs::assign (*engine, 5, { outputs::Source::auxBus, wedge, 0 });
    // Stored directly, so Main L joins the wedge on output index 5 instead of taking it over.
    engine->mainBus.outLeft.store (5);
    engine->mainBus.outRight.store (6);

    auto menu = routemenus::busOutputs (*engine, wedge);
    EXPECT_EQ (textOf (menu, 105), "Out 6" + dot + "now Main L");
    EXPECT_TRUE (ticked (menu, 105));

    // Main L/R leaves out its own sides; with nothing on the pair's first
    // output it names what is on the second.
    menu = routemenus::busOutputs (*engine, -1);
    // Output index 4 carries nothing, and index 5 carries both Main L and the wedge. Main is the
    // menu's own bus, so the wedge is named, without a side since it is mono.
    EXPECT_EQ (textOf (menu, 104), "Out 5-6" + dot + "now Wedge 1");
    engine->auxBus (wedge)->outLeft.store (-1);
    EXPECT_EQ (textOf (routemenus::busOutputs (*engine, -1), 104), "Out 5-6");

    // The false says that the bus is mono, so id 103 places its left side on output 3 alone and
    // needs no second output.
    routemenus::applyBusOutput (*engine, wedge, false, 103);
    EXPECT_EQ (engine->auxBus (wedge)->outLeft.load(), 3);
}

TEST_F (RouteMenus, TheMainMenuSaysWhatMainHearsAndWhereItGoes)
{
    engine->mainBus.outLeft.store (0);
    engine->mainBus.outRight.store (1);
    auto menu = routemenus::mainBusMenu (*engine);
    EXPECT_EQ (lines (menu), (juce::StringArray { "## Main L/R", "Input: the channels sent to Main...", "Output: Out 1-2...",
                                                  "Master effects on", "--", "Audio I/O setup...", "Routing window..." }));
    // These ids belong to this menu alone: 1 opens the input choice here, while in the bus input
    // menu 1 means None.
    EXPECT_EQ (ids (menu), (std::vector<int> { 1, 2, 3, 4, 5 }));
    EXPECT_TRUE (ticked (menu, 3));

    engine->mainBus.input.store (2);
    // Only the left side is taken off, and the right is still on output 1. The menu text goes by
    // the left side, so it reads "No output".
    engine->mainBus.outLeft.store (-1);
    // The engine stores that effects are off while the menu item says that they are on, so the
    // tick is the opposite of the flag.
    engine->mainBus.chain.fxOff.store (true);
    menu = routemenus::mainBusMenu (*engine);
    EXPECT_EQ (textOf (menu, 1), "Input: Inputs 3-4...");
    EXPECT_EQ (textOf (menu, 2), "Output: No output...");
    EXPECT_FALSE (ticked (menu, 3));
    engine->mainBus.input.store (-1);
    EXPECT_EQ (textOf (routemenus::mainBusMenu (*engine), 1), "Input: None...");
}

//==============================================================================
TEST_F (RouteMenus, TheBusMenuOfOneBus)
{
    const int wedge = engine->addAuxBus ("Wedge 1", false, true);
    engine->auxBus (wedge)->outLeft.store (4);
    int presetsAdded = 0;
    // After the bus index come the number of selected buses and the bus whose sends are on the
    // faders, -1 for none. The callback is handed the menu while it is being built, so its items
    // land under the Plugins header.
    const auto menu = busmenu::busMenu (*engine, wedge, 1, -1, [&presetsAdded] (juce::PopupMenu& m)
    {
        ++presetsAdded;
        m.addItem (700001, "Save preset");
    });
    EXPECT_EQ (presetsAdded, 1);
    EXPECT_EQ (lines (menu), (juce::StringArray { "## Wedge 1", "Show sends on faders", "Input: the channels' sends...",
                                                  "Output: Out 5...", "Rename...", "Group (feeds Main L/R; channels go into it)",
                                                  "Stereo", "Pre-fader sends (monitors)", "Select all buses   (Cmd/Ctrl + A)", "--",
                                                  "## Plugins", "Save preset", "--", "Remove bus" }));
    // The callback's own id sits among the fixed ones in the list. It is far above them, which
    // keeps a pick from a preset apart from the menu's own choices.
    EXPECT_EQ (ids (menu), (std::vector<int> { 1, 9, 5, 2, 8, 3, 4, 7, 700001, 6 }));
    EXPECT_FALSE (ticked (menu, 1));
    EXPECT_FALSE (ticked (menu, 3));
    EXPECT_TRUE (ticked (menu, 4));
    EXPECT_TRUE (enabled (menu, 3));
}

TEST_F (RouteMenus, TheBusMenuFollowsTheBus)
{
    const int bus = engine->addAuxBus ("Stream", true, false);
    engine->auxBus (bus)->input.store (2);
    engine->auxBus (bus)->outLeft.store (6);
    engine->auxBus (bus)->outRight.store (7);
    engine->setBusGroup (bus, true);

    // An empty callback is accepted and adds nothing. Passing the bus's own index as the one on
    // the faders is what ticks the first item.
    auto menu = busmenu::busMenu (*engine, bus, 3, bus, {});
    EXPECT_EQ (lines (menu)[0], "## 3 buses selected (they move together)");
    // The input is stored as the single index 2; the text turns it into a pair because the bus is
    // stereo.
    EXPECT_EQ (textOf (menu, 9), "Input: Input 3-4...");
    EXPECT_EQ (textOf (menu, 5), "Output: Out 7-8...");
    EXPECT_TRUE (ticked (menu, 1));
    EXPECT_TRUE (ticked (menu, 8));
    EXPECT_TRUE (ticked (menu, 3));
    EXPECT_FALSE (enabled (menu, 3)) << "a group is stereo";
    EXPECT_FALSE (ticked (menu, 4));

    engine->auxBus (bus)->input.store (-1);
    EXPECT_EQ (textOf (busmenu::busMenu (*engine, bus, 1, -1, {}), 9), "Input: None...");
    // Just one bus has been added, so index 5 is not in use and gives an empty menu.
    EXPECT_EQ (busmenu::busMenu (*engine, 5, 1, -1, {}).getNumItems(), 0);
}

TEST_F (RouteMenus, TheAddBusMenu)
{
    const auto menu = busmenu::addBusMenu();
    EXPECT_EQ (lines (menu), (juce::StringArray { "## Add a mix", "Mono wedge (pre-fader)", "Stereo in-ear (pre-fader)",
                                                  "Stereo livestream (post-fader)", "Stereo effects return (post-fader)", "--",
                                                  "## Add a group (as in Ostrelle)",
                                                  "Group: channels go into it, it goes into Main L/R..." }));
    EXPECT_EQ (ids (menu), (std::vector<int> { 1, 2, 3, 4, 5 }));
    for (const auto& item : itemsOf (menu))
        EXPECT_FALSE (item.isTicked);

    struct Kind { int id; const char* base; bool stereo, preFader; };
    for (const auto& k : { Kind { 1, "Wedge", false, true }, Kind { 2, "IEM", true, true }, Kind { 3, "Livestream", true, false },
                           Kind { 4, "FX", true, false } })
    {
        // mixKind turns the id that was picked into the settings for a new bus. The base name
        // carries no number; that is what nextName adds.
        const auto* kind = busmenu::mixKind (k.id);
        ASSERT_NE (kind, nullptr) << k.id;
        EXPECT_STREQ (kind->baseName, k.base);
        EXPECT_EQ (kind->stereo, k.stereo) << k.id;
        EXPECT_EQ (kind->preFader, k.preFader) << k.id;
    }
    // Id 5 makes a group, not a mix, so it has no kind. 0 is what a JUCE popup menu returns when
    // it is dismissed without a choice. The caller must be ready for a null pointer in both cases.
    EXPECT_EQ (busmenu::mixKind (5), nullptr);
    EXPECT_EQ (busmenu::mixKind (0), nullptr);
}

TEST_F (RouteMenus, NewMixesAreNumberedByTheBusesThatShareTheirName)
{
    EXPECT_EQ (busmenu::nextName (*engine, "Wedge"), "Wedge 1");
    const int first = engine->addAuxBus ("Wedge 1", false, true);
    engine->addAuxBus ("Wedge 2", false, true);
    engine->addAuxBus ("IEM 1", true, true);
    // The number is one more than the count of buses whose name begins with the base: two wedges
    // give 3, and one IEM gives 2.
    EXPECT_EQ (busmenu::nextName (*engine, "Wedge"), "Wedge 3");
    EXPECT_EQ (busmenu::nextName (*engine, "IEM"), "IEM 2");

    // Only "Wedge 2" is left, so a count of one gives the number 2 again. Names therefore do not
    // identify a bus; its index does.
    engine->removeAuxBus (first);
    EXPECT_EQ (busmenu::nextName (*engine, "Wedge"), "Wedge 2") << "a number may come round again";

    const int renamed = engine->addAuxBus ("Wedgewood", false, true);
    EXPECT_EQ (busmenu::nextName (*engine, "Wedge"), "Wedge 3") << "a name beginning with Wedge counts";
    // "Wedgewood" had raised the count to two. In lower case the name no longer begins with
    // "Wedge", so the count falls to one and the number to 2.
    engine->auxBus (renamed)->name = "wedge left";
    EXPECT_EQ (busmenu::nextName (*engine, "Wedge"), "Wedge 2") << "the comparison heeds case";
}
} // namespace
