/*
 * Pins down how a desk's routing snapshot is read, stored and looked up. Block values and channel
 * numbers are turned into names and paths, and a DeskState is built from a tree and written back
 * to one. The lookups then go from an input to the channel that hears it, and from there to names,
 * pairs and the inputs of a block. Most lookups start from the factory desk, where channel n hears
 * input n, and change a few channels.
 */
#include "X32TestSupport.h"

using namespace x32test;

// The cases take values from both ends of each family: 0 to 3 local, 4 to 9 and 10 to 15 for the
// two AES50 ports, 16 to 19 card. Numbers outside the table, such as 26 and -3, come back as plain
// text with the number in it.
TEST (X32State, NamesEveryBlockValue)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "Local 1-8" }, { 3, "Local 25-32" }, { 4, "AES50 A 1-8" }, { 9, "AES50 A 41-48" },
        { 10, "AES50 B 1-8" }, { 15, "AES50 B 41-48" }, { 16, "Card 1-8" }, { 19, "Card 25-32" },
        { 20, "Out 1-8" }, { 21, "Out 9-16" }, { 22, "P16 1-8" }, { 23, "P16 9-16" },
        { 24, "Aux 1-6 / Monitor" }, { 25, "Aux in 1-6 / Talkback" }, { 26, "value 26" }, { -3, "value -3" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ (blockName (value), text) << value;

    EXPECT_TRUE (isInputBlock (0) && isInputBlock (15));
    // 16 and -1 lie just outside the input range 0 to 15, so both ends are checked; 16 already
    // belongs to the card.
    EXPECT_FALSE (isInputBlock (16) || isInputBlock (-1));
    EXPECT_TRUE (isCardBlock (16) && isCardBlock (19));
    EXPECT_FALSE (isCardBlock (15) || isCardBlock (20));
}

TEST (X32State, FormsRangesAndChannelPaths)
{
    EXPECT_EQ (range (0), "1-8");
    EXPECT_EQ (range (3), "25-32");
    EXPECT_EQ (chPath (5, "/config/name"), "/ch/05/config/name");
    EXPECT_EQ (chPath (32, "/config/source"), "/ch/32/config/source");
    EXPECT_EQ (juce::String (blockPaths[2]), "17-24");
    // CharPointer_UTF8 makes JUCE read the escaped bytes as UTF-8. The dot has two spaces on each
    // side and the arrow one, and plan texts elsewhere are compared with exactly this spacing.
    EXPECT_EQ (dot(), juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  ")));
    EXPECT_EQ (arrow(), juce::String (juce::CharPointer_UTF8 (" \xe2\x86\x92 ")));
}

TEST (X32State, AnEmptyTreeReadsAsTheLocalBlocksOnRec)
{
    const auto s = DeskState::fromTree ({});
    for (int b = 0; b < 4; ++b)
    {
        EXPECT_EQ (s.rec[(size_t) b], b);
        EXPECT_EQ (s.play[(size_t) b], b);
        EXPECT_EQ (s.card[(size_t) b], b);
    }
    EXPECT_EQ (s.routswitch, 0);
    EXPECT_EQ (s.cardChannels, 32);
    for (const auto& ch : s.channels)
    {
        EXPECT_TRUE (ch.name.isEmpty());
        // With no child for a channel its source is 0, not its own number, so the lookup below
        // finds no channel even for input 1.
        EXPECT_EQ (ch.source, 0);
    }
    EXPECT_EQ (channelOf (s, 1), 0);
}

TEST (X32State, ReadsChannelChildrenWithDefaults)
{
    // The root's type is arbitrary, because fromTree reads the properties and children whatever
    // the root is called.
    juce::ValueTree tree ("Anything");
    tree.setProperty ("play2", 18, nullptr);
    // Channel 5 has a child but no source, so its source falls back to its own number, 5.
    juce::ValueTree five ("Ch");
    five.setProperty ("n", 5, nullptr);
    five.setProperty ("name", "Kick", nullptr);
    tree.appendChild (five, nullptr);
    // 0 and 33 are just outside channels 1 to 32, and such children must be skipped rather than
    // used as an index.
    for (const int n : { 0, 33 })
    {
        juce::ValueTree stray ("Ch");
        stray.setProperty ("n", n, nullptr);
        stray.setProperty ("source", 9, nullptr);
        tree.appendChild (stray, nullptr);
    }
    // Only Ch children count: were this one read as channel 6, its missing source would become 6
    // instead of staying 0.
    juce::ValueTree other ("Bus");
    other.setProperty ("n", 6, nullptr);
    tree.appendChild (other, nullptr);
    juce::ValueTree later ("Ch");
    later.setProperty ("n", 7, nullptr);
    later.setProperty ("source", 1, nullptr);
    tree.appendChild (later, nullptr);
    // A ValueTree refers to shared data, so without the copy the next line would change the child
    // already in the tree. With two children for channel 7, the later one wins.
    later = later.createCopy();
    later.setProperty ("source", 2, nullptr);
    tree.appendChild (later, nullptr);

    const auto s = DeskState::fromTree (tree);
    EXPECT_EQ (s.play[2], 18);
    EXPECT_EQ (s.rec[2], 2);
    EXPECT_EQ (s.channels[4].name, "Kick");
    EXPECT_EQ (s.channels[4].source, 5);
    EXPECT_EQ (s.channels[5].source, 0);
    EXPECT_EQ (s.channels[6].source, 2);
}

TEST (X32State, TreeRoundTripsInItsStoredOrder)
{
    auto s = factory();
    s.rec = { 4, 1, 20, 16 };
    s.play = { 16, 17, 2, 3 };
    s.card = { 4, 1, 2, 3 };
    s.routswitch = 1;
    s.cardChannels = 16;
    s.link[0] = s.link[15] = true;
    name (s, 1, "Keys L");
    s.channels[31].source = 7;

    const auto tree = s.toTree();
    EXPECT_EQ (tree.getType().toString(), "X32Routing");
    EXPECT_EQ (tree.getPropertyName (0).toString(), "routswitch");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "cardChannels");
    EXPECT_EQ (tree.getPropertyName (2).toString(), "rec0");
    EXPECT_EQ (tree.getPropertyName (3).toString(), "play0");
    EXPECT_EQ (tree.getPropertyName (4).toString(), "card0");
    EXPECT_EQ (tree.getPropertyName (5).toString(), "rec1");
    // Two leading properties and four blocks of rec, play and card make 2 + 4 * 3 = 14, the index
    // of the first link.
    EXPECT_EQ (tree.getPropertyName (14).toString(), "link0");
    EXPECT_EQ (tree.getNumChildren(), 32);

    const auto back = DeskState::fromTree (tree);
    EXPECT_EQ (back.rec, s.rec);
    EXPECT_EQ (back.play, s.play);
    EXPECT_EQ (back.card, s.card);
    EXPECT_EQ (back.link, s.link);
    EXPECT_EQ (back.routswitch, 1);
    EXPECT_EQ (back.cardChannels, 16);
    EXPECT_TRUE (back.cardChannelsRead);
    EXPECT_FALSE (tree.hasProperty ("cardChannelsUnread")) << "trees of desks that told their card stay as they were";

    // Only an unread card size needs the extra property, and the flag has to survive the round
    // trip too.
    s.cardChannelsRead = false;
    EXPECT_FALSE (DeskState::fromTree (s.toTree()).cardChannelsRead);
    EXPECT_EQ (back.channels[0].name, "Keys L");
    EXPECT_EQ (back.channels[31].source, 7);
}

TEST (X32State, WalksBlocksByChannelAndPair)
{
    auto s = factory();
    // Two channels on input 3: the lower channel is its channel.
    s.channels[9].source = 3;
    EXPECT_EQ (channelOf (s, 3), 3);
    // Input 40 is in none of the four blocks, so channel 3 drops out and channel 10 is the only
    // one left on input 3.
    s.channels[2].source = 40;
    EXPECT_EQ (channelOf (s, 3), 10);

    // An input no channel uses.
    EXPECT_EQ (displayName (s, 3 + 0), "In 3");
    s.channels[19].source = 0;
    EXPECT_EQ (channelOf (s, 20), 0);
    EXPECT_EQ (displayName (s, 20), "In 20");

    s.link[0] = true;
    EXPECT_TRUE (startsPair (s, 1));
    // Input 2 is covered by the pair that starts at 1, so the walk skips it.
    EXPECT_EQ (walkBlock (s, 0), juce::Array<int> ({ 1, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (pairText (1, true), "1/2");
    EXPECT_EQ (pairText (5, false), "5");

    // Linked channels 1-2 on inputs 2 and 3: input 2 is even, so no pair.
    s.channels[0].source = 2;
    s.channels[1].source = 3;
    s.channels[9].source = 10;
    EXPECT_FALSE (startsPair (s, 1));
    EXPECT_FALSE (startsPair (s, 2));
    // Without a pair all eight inputs are walked, including input 1, which no channel hears now.
    EXPECT_EQ (walkBlock (s, 0).size(), 8);
}
