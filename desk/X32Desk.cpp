/*
 * Adapts the X32 and M32 routing functions to the common desk interface. A read turns the desk's
 * answers into a tree, and the planning methods rebuild a DeskState from such a tree on every
 * call, so no routing is held in the object. Plans are lists of changes that reach the desk
 * through applyThrough. Going through the computer rests on one global switch, where 1 is PLAY and
 * 0 is REC.
 */
#include "desk/DeskDriver.h"
#include "desk/DeskMakers.h"
#include "desk/PlanApply.h"
#include "desk/X32Discovery.h"
#include "desk/X32Read.h"
#include "desk/X32StripPlan.h"
#include "desk/X32ThroughPlan.h"

namespace cindral::remote
{
namespace
{
using wing::Plan;
using x32::DeskState;

// Used both to write the switch and to recognise plans that touch nothing else, so the two must
// share this one constant.
const juce::String switchAddress ("/config/routing/routswitch");

/** The Behringer X32 and Midas M32. The desk switches all of its inputs
    between REC (the mics) and PLAY (the card's returns) with one global
    value, so going through the computer and back is one change. */
class X32Desk final : public Desk
{
public:
    explicit X32Desk (DiscoveryOptions options) : discovery (options) {}

    juce::String family() const override { return "X32"; }
    juce::String settingsPrefix() const override { return "x32"; }
    int port() const override { return 10023; }
    int numChannels() const override { return 32; }
    // Steps of eight, because the desk routes its inputs in blocks of eight channels.
    juce::Array<int> lastChannelChoices() const override { return { 8, 16, 24, 32 }; }
    juce::String ioWord() const override { return "Card"; }

    juce::String throughDetail() const override
    {
        return "The card sends the mics to Pondera. The desk's PLAY inputs listen to the card, and the desk switches "
               "from REC to PLAY. REC stays on the mics.";
    }

    juce::String bypassHelp() const override { return "On the desk: ROUTING > Home (Inputs): switch from PLAY back to REC."; }
    juce::String ipHelp() const override { return "on the desk: SETUP > Network"; }
    juce::String switchPath() const override { return switchAddress; }

    std::vector<wing::Console> discover (int timeoutMs, const juce::String& typedIp,
                                         const std::function<bool()>& shouldStop) const override
    {
        return x32::discoverDesks (timeoutMs, typedIp, discovery, shouldStop);
    }

    // `out` is assigned after a successful read, so a failed one leaves the caller's earlier tree
    // in place.
    bool read (wing::Link& link, juce::ValueTree& out, juce::String& error, const Progress& progress) const override
    {
        DeskState state;
        if (! x32::readState (link, state, error, progress))
            return false;
        out = state.toTree();
        return true;
    }

    int suggestedLast (const juce::ValueTree& tree) const override
    {
        const auto state = DeskState::fromTree (tree);
        // Walks down from the last block the card can carry to the highest one fed by inputs. If
        // blocks 1 and 2 are inputs and 3 and 4 are not, the answer is 16; with none it is 8.
        for (int k = x32::cardBlocks (state); k >= 1; --k)
            if (x32::isInputBlock (state.rec[(size_t) k - 1]))
                return 8 * k;
        return 8;
    }

    bool isSwitchedThrough (const juce::ValueTree& tree) const override
    {
        return DeskState::fromTree (tree).routswitch == 1;
    }

    Plan planThrough (const juce::ValueTree& tree, int lastChannel) const override
    {
        return x32::planThroughPondera (DeskState::fromTree (tree), lastChannel);
    }

    // all_of is true for an empty list, so a plan without channels is ruled out first. A plan that
    // has channels but no changes still counts as switching only.
    bool onlySwitches (const Plan& plan) const override
    {
        if (plan.channels < 1)
            return false;
        return std::all_of (plan.changes.begin(), plan.changes.end(), [] (const wing::Change& c) { return c.path == switchAddress; });
    }

    Plan planSwitch (const juce::ValueTree&, int, bool through) const override
    {
        Plan plan;
        plan.changes.push_back ({ switchAddress, wing::osc::Arg::integer (through ? 1 : 0) });
        // Set to 1 although no channel is counted, because onlySwitches rejects a plan with fewer.
        plan.channels = 1;
        return plan;
    }

    // Writes the original values wherever the current ones differ. The switch is written at both
    // ends even when every block already matches, so the plan is never empty.
    Plan planRestore (const juce::ValueTree& originalTree, const juce::ValueTree& currentTree) const override
    {
        const auto o = DeskState::fromTree (originalTree);
        const auto c = DeskState::fromTree (currentTree);

        // Back to REC first, so the inputs hear their mics while the blocks change.
        Plan plan;
        plan.changes.push_back ({ switchAddress, wing::osc::Arg::integer (0) });
        for (int b = 0; b < 4; ++b)
        {
            const auto bi = (size_t) b;
            const auto path = juce::String (x32::blockPaths[b]);
            x32::setIfDifferent (plan, "/config/routing/PLAY/" + path, c.play[bi], o.play[bi]);
            x32::setIfDifferent (plan, "/config/routing/CARD/" + path, c.card[bi], o.card[bi]);
            x32::setIfDifferent (plan, "/config/routing/IN/" + path, c.rec[bi], o.rec[bi]);
            // Counts blocks rather than channels: PLAY differing in blocks 1 and 2 gives 2, and a
            // block where just IN differs adds nothing.
            if (c.play[bi] != o.play[bi] || c.card[bi] != o.card[bi])
                ++plan.channels;
        }
        // The original switch position comes last, so a desk that was on PLAY returns to it after
        // its PLAY blocks are restored.
        plan.changes.push_back ({ switchAddress, wing::osc::Arg::integer (o.routswitch) });
        return plan;
    }

    // The tree is not needed here, as the plan already holds every path and value to send.
    bool applyThrough (wing::Link& link, Plan& plan, const juce::ValueTree&, juce::StringArray& problems,
                       const Progress& progress) const override
    {
        return wing::apply (link, plan, problems, progress, "X32");
    }

    std::vector<wing::Strip> strips (const juce::ValueTree& tree, juce::StringArray& problems) const override
    {
        return x32::stripsOf (DeskState::fromTree (tree), problems);
    }

    Plan planFromPondera (const juce::ValueTree& tree, const std::vector<wing::Strip>& hostStrips) const override
    {
        return x32::planFromPondera (DeskState::fromTree (tree), hostStrips);
    }

    std::map<int, juce::String> names (const juce::ValueTree& tree) const override
    {
        return x32::namesOf (DeskState::fromTree (tree));
    }

private:
    const DiscoveryOptions discovery;
};
} // namespace

// The class is local to this source, so other code gets the desk through this function and sees
// just the Desk interface.
std::unique_ptr<Desk> makeX32Desk (const DiscoveryOptions& discovery)
{
    return std::make_unique<X32Desk> (discovery);
}
} // namespace cindral::remote
