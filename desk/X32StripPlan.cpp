/*
 * Translates between the desk's block routing and the host's strips, in both directions. stripsOf
 * reads a snapshot and yields strips for the blocks that isBlockThrough accepts, while
 * planFromPondera takes strips and works out the desk settings they need. Both rest on the same
 * rule: block b goes out on card block b and comes back on value 16 + b, so an input keeps its
 * number on the card. The desk routes in eights, so one strip decides for its whole block.
 */
#include "desk/X32StripPlan.h"

#include "desk/X32ThroughPlan.h"

namespace cindral::x32
{
bool isBlockThrough (const DeskState& state, int b)
{
    const auto bi = (size_t) b;
    // For block 1 this means PLAY holds 17 and the card output sends what REC holds. The last test
    // keeps out a block whose REC source is a card return or one of the desk's outputs.
    return state.play[bi] == 16 + b && state.card[bi] == state.rec[bi] && isInputBlock (state.rec[bi]);
}

std::vector<wing::Strip> stripsOf (const DeskState& state, juce::StringArray& problems)
{
    std::vector<wing::Strip> result;
    for (int b = 0; b < 4; ++b)
    {
        const auto bi = (size_t) b;
        if (! isBlockThrough (state, b))
        {
            const auto reason = state.play[bi] == state.rec[bi]
                                  ? juce::String ("PLAY is the same as REC: not through the computer")
                                  : "PLAY uses " + blockName (state.play[bi]) + ", card out sends " + blockName (state.card[bi]);
            problems.add ("Inputs " + range (b) + dot() + reason);
            continue;
        }

        for (const int u : walkBlock (state, b))
        {
            const int c = channelOf (state, u);
            const bool stereo = startsPair (state, u);
            auto name = displayName (state, u);
            // A pair becomes one strip, so the left channel's side mark goes: "Keys L" turns into
            // "Keys".
            if (stereo && (name.endsWith (" L") || name.endsWith (" l")))
                name = name.dropLastCharacters (2);
            // An input that no channel hears still gets a strip, under its own number.
            result.push_back ({ c != 0 ? c : u, name, u, stereo, u, stereo });
        }
    }

    if (state.routswitch == 0 && ! result.empty())
        problems.add ("The desk is on REC, so these channels hear their mics until it's switched to PLAY");
    return result;
}

std::map<int, juce::String> namesOf (const DeskState& state)
{
    std::map<int, juce::String> result;
    for (int b = 0; b < 4; ++b)
    {
        const int v = state.card[(size_t) b];
        if (! isInputBlock (v))
            continue;
        int k = 0;
        // Finds the inputs that hear the block the card sends. If card block 0 and REC block 2
        // hold the same source, card channel 1 takes the name of the channel on input 17. When
        // several REC blocks match, the first is used.
        while (k < 4 && state.rec[(size_t) k] != v)
            ++k;
        if (k == 4)
            continue;

        for (int a = 0; a < 8; ++a)
        {
            const int i = 8 * k + a + 1;
            const int c = channelOf (state, i);
            if (c == 0)
                continue;
            const auto& name = state.channels[(size_t) c - 1].name;
            result[8 * b + a + 1] = name.isNotEmpty() ? name : "In " + juce::String (i);
        }
    }
    return result;
}

wing::Plan planFromPondera (const DeskState& state, const std::vector<wing::Strip>& strips)
{
    wing::Plan plan;
    std::array<bool, 4> marked {};

    for (const auto& strip : strips)
    {
        if (strip.listensTo < 1 || strip.listensTo > 32)
            continue;

        if (strip.returnsOn != strip.listensTo)
        {
            plan.left.add (strip.name + dot() + "listens to card " + juce::String (strip.listensTo) + " but returns on "
                           + juce::String (strip.returnsOn)
                           + ": the X32 / M32 takes returns in blocks, on the same number. Change the strip's output in Pondera.");
            continue;
        }

        // Card channels 1..8 give block 0 and 17..24 give block 2.
        const int k = (strip.listensTo - 1) / 8;
        // blockRefusal would turn this block down as well; testing here first gives the strip its
        // own wording.
        if (isCardBlock (state.rec[(size_t) k]))
        {
            plan.left.add (strip.name + dot() + "inputs " + range (k) + " play from the card");
            continue;
        }

        // A block beyond the card has no returns, and a REC block that is no
        // input would send the desk's own outputs round to the card and back.
        const auto refusal = blockRefusal (state, k);
        if (refusal.isNotEmpty())
        {
            plan.left.add (strip.name + dot() + "inputs " + range (k) + ": " + refusal);
            continue;
        }

        marked[(size_t) k] = true;
        auto line = strip.name + dot() + "card " + juce::String (strip.listensTo);
        if (strip.listensStereo)
            line << "/" << (strip.listensTo + 1);
        plan.lines.add (line);
        plan.routes.push_back ({ strip.channel, strip.listensTo, strip.returnsOn, strip.listensStereo, strip.returnsStereo });
        ++plan.channels;
    }

    // With no usable strip the desk is left untouched, switch included; the plan then carries just
    // the reasons in `left`.
    if (std::none_of (marked.begin(), marked.end(), [] (bool m) { return m; }))
        return plan;

    for (int b = 0; b < 4; ++b)
    {
        const auto bi = (size_t) b;
        const auto path = juce::String (blockPaths[b]);
        // Working from the marks rather than the strips writes each block's settings once, however
        // many strips share it.
        if (marked[bi])
        {
            setIfDifferent (plan, "/config/routing/CARD/" + path, state.card[bi], state.rec[bi]);
            setIfDifferent (plan, "/config/routing/PLAY/" + path, state.play[bi], 16 + b);
        }
        else
        {
            setIfDifferent (plan, "/config/routing/PLAY/" + path, state.play[bi], state.rec[bi]);
        }
    }
    // Added without comparing, even if the desk is already on PLAY, and placed last so that the
    // sources come before the switch in the list.
    plan.changes.push_back ({ "/config/routing/routswitch", wing::osc::Arg::integer (1) });
    return plan;
}
} // namespace cindral::x32
