// The channel menu and the channel-count menu read as data: texts, ids,
// ticks and enabled flags, walked the way the screen would show them.

#include "model/ChannelColours.h"
#include "tests/ui/main/RecordedEffects.h"
#include "ui/main/ChannelCountMenu.h"
#include "ui/main/ChannelMenu.h"

#include <gtest/gtest.h>

namespace
{
using main_test::RecordedEffects;
namespace channelmenu = cindral::channelmenu;
namespace channelcount = cindral::channelcount;

// One menu item reduced to the four properties the tests compare. The text is copied, so a Shown
// stays usable after its menu is gone; the tests rely on this when they hand a freshly built
// temporary menu to itemsOf.
struct Shown
{
    int id;
    juce::String text;
    bool enabled;
    bool ticked;
};

/** The items with an id, in the order shown (sub-menus depth first). */
std::vector<Shown> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Shown> shown;
    // JUCE reserves item id 0 for "nothing chosen", and headers and separators carry it too.
    // Skipping it leaves the items that can report a choice.
    for (const auto& item : RecordedEffects::items (menu))
        if (item.itemID != 0)
            shown.push_back ({ item.itemID, item.text, item.isEnabled, item.isTicked });
    return shown;
}

// Returns the first match, or nullptr when no item has the id. The pointer points into the given
// vector, so it is good only while that vector lives and is not changed.
const Shown* find (const std::vector<Shown>& items, int id)
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

/** Section headers and sub-menu titles, in order. */
juce::StringArray headingsOf (const juce::PopupMenu& menu)
{
    juce::StringArray headings;
    // A sub-menu's title usually has no id of its own, so itemsOf drops it; testing subMenu as
    // well as isSectionHeader brings it in here, in its place among the headers.
    for (const auto& item : RecordedEffects::items (menu))
        if (item.isSectionHeader || item.subMenu != nullptr)
            headings.add (item.text);
    return headings;
}

// The state behind the channel menu tests. Only the count varies; the main send is on and recall
// safe is off, so the tick checks see one of each.
channelmenu::State kick (int count)
{
    channelmenu::State s;
    s.name = "Kick";
    s.count = count;
    s.colour = cindral::colours::palette()[2].colour;
    s.toMain = true;
    s.recallSafe = false;
    return s;
}
} // namespace

TEST (ChannelMenu, OneChannelAndASelectionOfThreeReadAsTheyShould)
{
    // With one channel each row must be enabled, so only the state for three needs a column.
    // Rename and Duplicate are the two that a selection of several turns off.
    struct Row { int id; const char* one; const char* three; bool enabledForThree; };
    const Row rows[] {
        { channelmenu::rename, "Rename", "Rename", false },
        { channelmenu::sendToMain, "Send to Main L/R", "Send to Main L/R", true },
        { channelmenu::input, "Input...", "Input...", true },
        { channelmenu::outputs, "Outputs...", "Outputs...", true },
        { channelmenu::recallSafe, "Recall safe (scenes leave this channel alone)", "Recall safe (scenes leave this channel alone)", true },
        { channelmenu::insertBefore, "Insert a channel before", "Insert a channel before", true },
        { channelmenu::insertAfter, "Insert a channel after", "Insert a channel after", true },
        { channelmenu::insertStereoAfter, "Insert a stereo channel after", "Insert a stereo channel after", true },
        { channelmenu::duplicate, "Duplicate (with its plug-ins)", "Duplicate (with its plug-ins)", false },
        { channelmenu::audioIO, "Audio I/O setup...", "Audio I/O setup...", true },
        { channelmenu::remove, "Remove channel...", "Remove the 3 selected channels...", true },
    };

    // The second argument is the callback that adds the preset sub-menu. It is left empty here, so
    // build must cope without one.
    const auto one = itemsOf (channelmenu::build (kick (1), {}));
    const auto three = itemsOf (channelmenu::build (kick (3), {}));
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.one);
        const auto* a = find (one, row.id);
        const auto* b = find (three, row.id);
        // ASSERT rather than EXPECT, because the lines below dereference both pointers: a missing
        // id has to end the test here.
        ASSERT_NE (a, nullptr);
        ASSERT_NE (b, nullptr);
        EXPECT_EQ (a->text, row.one);
        EXPECT_TRUE (a->enabled);
        EXPECT_EQ (b->text, row.three);
        EXPECT_EQ (b->enabled, row.enabledForThree);
    }
    EXPECT_TRUE (find (one, channelmenu::sendToMain)->ticked);
    EXPECT_FALSE (find (one, channelmenu::recallSafe)->ticked);

    // The first heading is the channel's name for one channel and the count for several, and the
    // colour heading changes with it. The order of the sections stays the same.
    EXPECT_EQ (headingsOf (channelmenu::build (kick (1), {})),
               juce::StringArray ({ "Kick", "Colour", "Routing", "Plugins", "Scenes", "Channels" }));
    EXPECT_EQ (headingsOf (channelmenu::build (kick (3), {})),
               juce::StringArray ({ "3 channels", "Colour these 3 channels", "Routing", "Plugins", "Scenes", "Channels" }));
}

TEST (ChannelMenu, ThePresetSubMenuGoesIntoThePluginsSection)
{
    // The callback receives the menu being built, so the place where its item ends up shows when
    // build calls it. The id 700001 only has to differ from the menu's own ids.
    const auto menu = channelmenu::build (kick (1), [] (juce::PopupMenu& m) { m.addItem (700001, "A preset"); });
    const auto items = itemsOf (menu);
    // Starting at -1 makes a missing preset fail: -1 is not greater than outputsAt, whether
    // Outputs was found or not.
    int presetAt = -1, recallAt = -1, outputsAt = -1;
    for (int i = 0; i < (int) items.size(); ++i)
    {
        if (items[(size_t) i].id == 700001) presetAt = i;
        if (items[(size_t) i].id == channelmenu::recallSafe) recallAt = i;
        if (items[(size_t) i].id == channelmenu::outputs) outputsAt = i;
    }
    EXPECT_GT (presetAt, outputsAt);
    EXPECT_LT (presetAt, recallAt);
}

TEST (ChannelMenu, TheColourSubMenuOffersThePaletteAndTicksOnlyAnExactMatch)
{
    const auto& palette = cindral::colours::palette();
    // ticked is the palette index expected to carry the tick, or -1 for none. The third colour is
    // a custom one, for which no entry may be ticked, not even a similar one.
    struct Case { juce::Colour current; int ticked; };
    for (const auto c : { Case { palette[2].colour, 2 }, Case { palette[11].colour, 11 }, Case { juce::Colour (0xff123456), -1 } })
    {
        const auto menu = channelmenu::colourMenu (c.current);
        int seen = 0;
        // Reads the raw items instead of using itemsOf, since Shown does not keep an item's
        // colour.
        for (const auto& item : RecordedEffects::items (menu))
        {
            // Ids outside the palette range, such as "colour all by name", give a negative index
            // and are passed over.
            const int i = channelmenu::paletteIndexOf (item.itemID);
            if (i < 0)
                continue;
            ++seen;
            const auto& entry = palette[(size_t) i];
            // The hint follows the name after three spaces, as in "Red   (Vocals)"; an entry
            // without a hint shows its name alone.
            EXPECT_EQ (item.text, entry.hint.isEmpty() ? entry.name : entry.name + "   (" + entry.hint + ")");
            EXPECT_EQ (item.colour, entry.colour);
            EXPECT_EQ (item.isTicked, i == c.ticked) << entry.name;
        }
        // Without this count, a menu with no colour items at all would pass, as the loop would
        // have checked nothing.
        EXPECT_EQ (seen, (int) palette.size());
    }

    // A colour's id is colourBase plus its palette index, so colourBase + 8 finds entry 8, Indigo.
    // Index 11 is valid above, and colourBase + 12, the next id, must already give -1.
    const auto items = itemsOf (channelmenu::colourMenu ({}));
    EXPECT_EQ (find (items, channelmenu::colourBase)->text, "Red   (Vocals)");
    EXPECT_EQ (find (items, channelmenu::colourBase + 8)->text, "Indigo");
    EXPECT_EQ (find (items, channelmenu::colourAllByName)->text, "Colour all channels by name (vocals, drums, keys ...)");
    EXPECT_EQ (find (items, channelmenu::selectSameColour)->text, "Select every channel this colour");
    EXPECT_EQ (channelmenu::paletteIndexOf (channelmenu::colourBase + 12), -1);
    EXPECT_EQ (channelmenu::paletteIndexOf (channelmenu::colourAllByName), -1);
}

TEST (ChannelCountMenu, TextsAndTicksFollowTheInterfaceAndTheRequest)
{
    // The arguments are the number of inputs and the requested count. A request of 0 means "follow
    // the interface", which puts the tick on the first item.
    const auto withOne = itemsOf (channelcount::menu (1, 0));
    EXPECT_EQ (find (withOne, channelcount::matchInterface)->text, "Match my interface (1 input)");
    EXPECT_TRUE (find (withOne, channelcount::matchInterface)->ticked);

    const auto withTwenty = itemsOf (channelcount::menu (20, 16));
    EXPECT_EQ (find (withTwenty, channelcount::matchInterface)->text, "Match my interface (20 inputs)");
    EXPECT_FALSE (find (withTwenty, channelcount::matchInterface)->ticked);
    for (const int n : { 8, 16, 24, 32, 48, 64, 96, 128 })
    {
        const auto* item = find (withTwenty, channelcount::fixedBase + n);
        ASSERT_NE (item, nullptr) << n;
        // With 20 inputs, 8 and 16 read plainly, while 24 and above get the added note. They are
        // still offered.
        EXPECT_EQ (item->text, juce::String (n) + " channels" + (n > 20 ? "   (more than your inputs)" : ""));
        EXPECT_EQ (item->ticked, n == 16);
        EXPECT_EQ (channelcount::requestedFor (item->id), n);
    }
    EXPECT_FALSE (find (withTwenty, channelcount::otherNumber)->ticked);
    // requestedFor turns an id back into a request: 0 for matching the interface, the count for a
    // listed number, and -1 for the rest. fixedBase + 20 gives -1 because 20 is not among the
    // listed counts.
    EXPECT_EQ (channelcount::requestedFor (channelcount::matchInterface), 0);
    EXPECT_EQ (channelcount::requestedFor (channelcount::otherNumber), -1);
    EXPECT_EQ (channelcount::requestedFor (channelcount::fixedBase + 20), -1);

    // 20 equals the input count but is not a listed number, so "Other number..." takes the tick.
    // The temporary vector lives until the end of the statement, which keeps find's pointer valid;
    // storing that pointer for a later line would not work.
    EXPECT_TRUE (find (itemsOf (channelcount::menu (20, 20)), channelcount::otherNumber)->ticked);
    EXPECT_EQ (find (itemsOf (channelcount::menu (20, 20)), channelcount::otherNumber)->text, "Other number...");
    EXPECT_EQ (headingsOf (channelcount::menu (2, 0)), juce::StringArray ({ "Channel strips" }));
}

TEST (ChannelCountMenu, TypedCountsAreReadLikeAPlainDecimalAndLimited)
{
    struct Case { const char* text; int count; };
    // Leading spaces and a sign are accepted, reading stops at the first character that is not a
    // digit, and the result is held to 1..128. So "7x9" gives 7, " - 5" has no digit right after
    // its sign and ends at 1, and the twenty-digit number gives 128 instead of wrapping round.
    for (const auto c : { Case { "4", 4 }, Case { "0", 1 }, Case { "-3", 1 }, Case { "abc", 1 }, Case { "", 1 },
                          Case { "500", 128 }, Case { "200", 128 }, Case { "  +12 channels", 12 }, Case { "7x9", 7 },
                          Case { "128", 128 }, Case { "99999999999999999999", 128 }, Case { " - 5", 1 } })
        EXPECT_EQ (channelcount::parseCount (c.text), c.count) << '"' << c.text << '"';
}
