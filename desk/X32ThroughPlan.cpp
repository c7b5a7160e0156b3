/*
 * Plans the move of the desk's first inputs through the computer, one block of 8 at a time.
 * blockRefusal decides whether a block can go; planThroughPondera then either collects its CARD
 * and PLAY changes, with a text line and a route per input or pair, or sets PLAY to the REC
 * source. The switch to PLAY is added last, and only if at least one block was routed.
 */
#include "desk/X32ThroughPlan.h"

namespace cindral::x32
{
namespace
{
const juce::String routingPath ("/config/routing/");

/** Where input p (1..8) of source block v comes from: "Local 3", "AES50 B 12". */
void sourceOf (int v, int p, juce::String& prefix, int& number)
{
    // Expects v in 0..15, the range isInputBlock accepts. AES50 A starts at block 4 and B at block
    // 10, which gives the offsets 32 and 80: v = 11 with p = 4 is 88 + 4 - 80, "AES50 B 12".
    if (v <= 3)
    {
        prefix = "Local ";
        number = 8 * v + p;
    }
    else if (v <= 9)
    {
        prefix = "AES50 A ";
        number = 8 * v + p - 32;
    }
    else
    {
        prefix = "AES50 B ";
        number = 8 * v + p - 80;
    }
}
} // namespace

juce::String blockRefusal (const DeskState& state, int b)
{
    const int v = state.rec[(size_t) b];
    if (isCardBlock (v))
        return "plays from " + blockName (v) + " (computer playback)";
    // Tested before the message below, which quotes the channel count: an unread card has an
    // assumed count that must not be shown as the desk's setting.
    if (b >= cardBlocks (state) && ! state.cardChannelsRead)
        return "the card's size could not be read";
    if (b >= cardBlocks (state))
        return "the card is set to " + juce::String (state.cardChannels)
             + " channels; change it to 32/32 on the desk (SETUP > Card)";
    if (! isInputBlock (v))
        return "its inputs come from " + blockName (v);
    return {};
}

wing::Plan planThroughPondera (const DeskState& state, int lastChannel)
{
    wing::Plan plan;
    bool anyRouted = false;

    for (int b = 0; b < 4; ++b)
    {
        const auto bi = (size_t) b;
        const int v = state.rec[bi];
        const auto path = juce::String (blockPaths[b]);
        // A block counts as soon as its first channel is asked for: with lastChannel 12, blocks 0
        // and 1 are in range and block 2, which needs more than 16, is not.
        const bool inRange = lastChannel > 8 * b;
        const auto reason = inRange ? blockRefusal (state, b) : juce::String();

        if (reason.isNotEmpty())
            plan.left.add ("Inputs " + range (b) + dot() + reason);

        // Blocks beyond the requested range get no line in `left`, unlike refused ones, but both
        // have PLAY matched to REC.
        if (! inRange || reason.isNotEmpty())
        {
            setIfDifferent (plan, routingPath + "PLAY/" + path, state.play[bi], v);
            continue;
        }

        if (state.card[bi] != v)
            plan.notes.add ("Card out " + range (b) + " sent " + blockName (state.card[bi]) + ", now " + blockName (v));
        setIfDifferent (plan, routingPath + "CARD/" + path, state.card[bi], v);
        setIfDifferent (plan, routingPath + "PLAY/" + path, state.play[bi], 16 + b);

        for (const int u : walkBlock (state, b))
        {
            const int c = channelOf (state, u);
            const bool stereo = startsPair (state, u);
            juce::String prefix;
            int number = 0;
            // The walk yields desk inputs 1..32, while sourceOf wants the place within the block:
            // input 10 in block 1 is place 2.
            sourceOf (v, u - 8 * b, prefix, number);

            juce::String line;
            line << u << "  " << displayName (state, u) << dot() << prefix << number;
            if (stereo)
                line << "/" << (number + 1);
            line << arrow() << "Card out " << pairText (u, stereo) << arrow() << "Pondera" << arrow()
                 << "Card in " << pairText (u, stereo);
            if (stereo)
                line << "  (stereo)";
            plan.lines.add (line);

            plan.routes.push_back ({ c != 0 ? c : u, u, u, stereo, stereo });
            ++plan.channels;
        }
        anyRouted = true;
    }

    if (! state.cardChannelsRead)
        plan.checks.add ("The card's size could not be read: planned for a " + juce::String (state.cardChannels)
                        + "-channel card. Check SETUP > Card on the desk.");

    if (anyRouted)
        plan.changes.push_back ({ routingPath + "routswitch", wing::osc::Arg::integer (1) });
    return plan;
}
} // namespace cindral::x32
