#pragma once

#include "desk/DeskPlan.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

/** The part of an X32 or M32 that matters for sending its inputs through the
    computer. The desk routes its 32 inputs in blocks of 8; each block has a
    REC and a PLAY source and one global switch chooses which feeds the
    inputs, while each block of 8 card outputs sends a source block of its
    own. Going through the computer keeps REC on the mics, so switching back
    to REC bypasses the computer at once. */
namespace cindral::x32
{
/** One desk channel: its name and the desk input (1..32) it hears. */
struct ChannelInfo
{
    juce::String name;
    int source = 0;
};

/** A snapshot of the desk's routing; block values as `blockName` lists them. */
struct DeskState
{
    std::array<int, 4> rec {};
    std::array<int, 4> play {};
    std::array<int, 4> card {};
    int routswitch = 0;             ///< 0 REC, 1 PLAY
    std::array<bool, 16> link {};   ///< entry i: channels 2i+1 and 2i+2 are a stereo pair
    std::array<ChannelInfo, 32> channels {};
    int cardChannels = 32;          ///< channels the expansion card carries each way
    /** False when the desk never said what its card carries: cardChannels
        then holds the smaller card planned for, not what the desk has. */
    bool cardChannelsRead = true;

    /** Reads an "X32Routing" tree; missing items take a desk's factory routing. */
    static DeskState fromTree (const juce::ValueTree& tree);

    /** The "X32Routing" tree, in the order it is stored. */
    juce::ValueTree toTree() const;
};

extern const char* const blockPaths[4];

/** "  ·  " and " → ": the separators of every line this desk's plans show. */
const juce::String& dot();
const juce::String& arrow();

juce::String blockName (int value);
bool isInputBlock (int value);   ///< 0..15: a desk's own or stage-box inputs
bool isCardBlock (int value);    ///< 16..19: what the computer plays into the desk

/** "1-8" .. "25-32" for block 0..3. */
juce::String range (int block);

/** "/ch/05" + tail for channel 5. */
juce::String chPath (int channel, const juce::String& tail);

/** Adds `path` = `wanted` to the plan only when the desk holds something else. */
void setIfDifferent (wing::Plan& plan, const juce::String& path, int current, int wanted);

/** The card size planned for when the desk does not say: a 16-channel card
    planned as 32 would send inputs 17-32 to card channels that do not exist. */
constexpr int cardChannelsWhenUnread = 16;

/** How many card blocks of 8 fit the card: 0..4. */
int cardBlocks (const DeskState& state);

// The walk over a block's inputs, shared by the planners and the strips.

/** The lowest channel that hears input `u`, or 0. */
int channelOf (const DeskState& state, int u);
/** Input `u` is the left half of a linked pair of channels on `u` and `u`+1. */
bool startsPair (const DeskState& state, int u);
/** The name of the channel on input `u`, or "In u". */
juce::String displayName (const DeskState& state, int u);
/** "u", or "u/u+1" for a pair. */
juce::String pairText (int u, bool stereo);
/** The inputs of block `b` in order, right halves of pairs left out. */
juce::Array<int> walkBlock (const DeskState& state, int block);
} // namespace cindral::x32
