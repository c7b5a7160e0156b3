/*
 * Supplies what the X32 planners share: display names for blocks and inputs, the walk over a
 * block's inputs, and the conversion of a desk snapshot to and from a ValueTree. The walk is
 * layered: walkBlock asks startsPair, which asks channelOf, so what an input means depends on
 * which channel hears it. Blocks count from 0 while inputs and channels count from 1, so array
 * indexes are shifted by one. The helpers keep no routing state of their own and work on the
 * DeskState they are given.
 */
#include "desk/X32State.h"

namespace cindral::x32
{
const char* const blockPaths[4] = { "1-8", "9-16", "17-24", "25-32" };

const juce::String& dot()
{
    // The bytes are UTF-8 and need CharPointer_UTF8, because a juce::String made from a plain char
    // pointer expects ASCII.
    static const juce::String text = juce::CharPointer_UTF8 ("  \xc2\xb7  ");
    return text;
}

const juce::String& arrow()
{
    static const juce::String text = juce::CharPointer_UTF8 (" \xe2\x86\x92 ");
    return text;
}

juce::String blockName (int value)
{
    // The position in the table is the desk's value, so the order must stay in step with
    // isInputBlock (0..15) and isCardBlock (16..19): value 11 is "AES50 B 9-16".
    static const char* const names[] = {
        "Local 1-8", "Local 9-16", "Local 17-24", "Local 25-32",
        "AES50 A 1-8", "AES50 A 9-16", "AES50 A 17-24", "AES50 A 25-32", "AES50 A 33-40", "AES50 A 41-48",
        "AES50 B 1-8", "AES50 B 9-16", "AES50 B 17-24", "AES50 B 25-32", "AES50 B 33-40", "AES50 B 41-48",
        "Card 1-8", "Card 9-16", "Card 17-24", "Card 25-32",
        "Out 1-8", "Out 9-16", "P16 1-8", "P16 9-16", "Aux 1-6 / Monitor", "Aux in 1-6 / Talkback",
    };
    if (value >= 0 && value < (int) std::size (names))
        return names[value];
    return "value " + juce::String (value);
}

// A negative value becomes a huge unsigned one, so the single comparison refuses it too.
bool isInputBlock (int value) { return (unsigned int) value <= 15u; }
bool isCardBlock (int value) { return value >= 16 && value <= 19; }

juce::String range (int block)
{
    return juce::String (8 * block + 1) + "-" + juce::String (8 * block + 8);
}

juce::String chPath (int channel, const juce::String& tail)
{
    return "/ch/" + juce::String (channel).paddedLeft ('0', 2) + tail;
}

void setIfDifferent (wing::Plan& plan, const juce::String& path, int current, int wanted)
{
    if (current != wanted)
        plan.changes.push_back ({ path, wing::osc::Arg::integer (wanted) });
}

int cardBlocks (const DeskState& state)
{
    // The division drops a partial block: 16 channels give 2 blocks, 12 give 1.
    return juce::jlimit (0, 4, state.cardChannels / 8);
}

int channelOf (const DeskState& state, int u)
{
    for (int c = 1; c <= 32; ++c)
        if (state.channels[(size_t) c - 1].source == u)
            return c;
    return 0;
}

bool startsPair (const DeskState& state, int u)
{
    if (u % 2 == 0)
        return false;
    // Index c is channel c + 1. With input 5 on channel 3 and input 6 on channel 4, link entry 1
    // decides whether 5 starts a pair. If a lower channel also hears input 5, that one is tested
    // instead.
    const int c = channelOf (state, u);
    return c != 0 && c % 2 == 1 && c < 32
        && state.link[(size_t) (c - 1) / 2]
        && state.channels[(size_t) c].source == u + 1;
}

juce::String displayName (const DeskState& state, int u)
{
    const int c = channelOf (state, u);
    if (c != 0 && state.channels[(size_t) c - 1].name.isNotEmpty())
        return state.channels[(size_t) c - 1].name;
    return "In " + juce::String (u);
}

juce::String pairText (int u, bool stereo)
{
    return stereo ? juce::String (u) + "/" + juce::String (u + 1) : juce::String (u);
}

juce::Array<int> walkBlock (const DeskState& state, int block)
{
    juce::Array<int> inputs;
    // Pairs start on odd inputs and blocks end on even ones, so no pair spans two blocks. In block
    // 1 with 9 and 10 paired, the list is 9, 11, 12 and on to 16.
    for (int u = 8 * block + 1; u <= 8 * block + 8; ++u)
        if (! (u % 2 == 0 && startsPair (state, u - 1)))
            inputs.add (u);
    return inputs;
}

DeskState DeskState::fromTree (const juce::ValueTree& tree)
{
    DeskState s;
    s.routswitch = tree.getProperty ("routswitch", 0);
    s.cardChannels = tree.getProperty ("cardChannels", 32);
    s.cardChannelsRead = ! (bool) tree.getProperty ("cardChannelsUnread", false);
    for (int b = 0; b < 4; ++b)
    {
        const auto n = juce::String (b);
        // The defaults equal the block number, so a missing entry means the local inputs of the
        // same position, with PLAY equal to REC.
        s.rec[(size_t) b] = tree.getProperty ("rec" + n, b);
        s.play[(size_t) b] = tree.getProperty ("play" + n, b);
        s.card[(size_t) b] = tree.getProperty ("card" + n, b);
    }
    for (int i = 0; i < 16; ++i)
        s.link[(size_t) i] = tree.getProperty ("link" + juce::String (i), false);

    for (const auto& child : tree)
    {
        if (! child.hasType ("Ch"))
            continue;
        const int n = child.getProperty ("n", 0);
        // The number from the tree becomes an array index below, so a child without one, or with
        // one outside 1..32, is dropped. If two children share a number, the later one wins.
        if (n < 1 || n > 32)
            continue;
        auto& ch = s.channels[(size_t) n - 1];
        ch.name = child.getProperty ("name").toString();
        ch.source = child.getProperty ("source", n);
    }
    return s;
}

juce::ValueTree DeskState::toTree() const
{
    juce::ValueTree tree ("X32Routing");
    tree.setProperty ("routswitch", routswitch, nullptr);
    tree.setProperty ("cardChannels", cardChannels, nullptr);
    // Only when true, so that the trees of desks that told their card stay as they were.
    if (! cardChannelsRead)
        tree.setProperty ("cardChannelsUnread", true, nullptr);
    for (int b = 0; b < 4; ++b)
    {
        const auto n = juce::String (b);
        tree.setProperty ("rec" + n, rec[(size_t) b], nullptr);
        tree.setProperty ("play" + n, play[(size_t) b], nullptr);
        tree.setProperty ("card" + n, card[(size_t) b], nullptr);
    }
    for (int i = 0; i < 16; ++i)
        tree.setProperty ("link" + juce::String (i), link[(size_t) i], nullptr);
    for (int n = 1; n <= 32; ++n)
    {
        juce::ValueTree ch ("Ch");
        ch.setProperty ("n", n, nullptr);
        ch.setProperty ("name", channels[(size_t) n - 1].name, nullptr);
        ch.setProperty ("source", channels[(size_t) n - 1].source, nullptr);
        tree.appendChild (ch, nullptr);
    }
    return tree;
}
} // namespace cindral::x32
