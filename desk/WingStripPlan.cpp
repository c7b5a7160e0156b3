/*
 * Turns the host's strips into desk changes, one strip after the other. The constructor notes
 * which computer-link inputs the desk already plays from; planStrip then checks the source and the
 * return, claims the outputs and hands the route to the shared planner base. Changes, notes and
 * refusals gather in one plan, which finish() completes after the last strip.
 */
#include "desk/WingStripPlan.h"

#include "desk/WingPlanner.h"

namespace cindral::wing
{
namespace
{
// Serves a single run: `working` and the plan carry over from strip to strip, so a second run on
// the same object would start from the first one's results.
class StripPlanner : private PlannerBase
{
public:
    // The vectors are indexed by 1-based input number. A stereo channel whose Main is input 5
    // marks 5 and 6; the extra room keeps an index of U + 1 valid.
    explicit StripPlanner (const DeskState& s)
        : PlannerBase (s),
          played ((size_t) U + 2, false),
          working (s.usb)
    {
        for (const auto& cs : state.channels)
        {
            if (cs.main.grp != io)
                continue;
            const int p = cs.main.in;
            if (p < 1 || p > U)
                continue;
            played[(size_t) p] = true;
            if (cs.stereo && p < U)
                played[(size_t) p + 1] = true;
        }
    }

    Plan run (const std::vector<Strip>& strips)
    {
        for (const auto& strip : strips)
            planStrip (strip);
        return finish();
    }

private:
    std::vector<bool> played;
    /** The outputs as the desk will have them once the changes planned so far are applied. */
    std::vector<Conn> working;

    /** Puts `wanted` on output `o` when it is off or already right; false (with a line) when it carries something else. */
    bool claimOutput (int o, const Conn& wanted, const juce::String& L)
    {
        // The caller must have checked that `o` is from 1 to U, since it indexes the vector
        // directly.
        auto& current = working[(size_t) o - 1];
        if (current == wanted)
            return true;

        if (current.grp == "OFF")
        {
            plan.changes.push_back ({ "/io/out/" + io + "/" + juce::String (o) + "/grp", osc::Arg::text (wanted.grp) });
            plan.changes.push_back ({ "/io/out/" + io + "/" + juce::String (o) + "/in", osc::Arg::integer (wanted.in) });
            // Recording the claim at once lets a later strip with the same source share this
            // output, while one with another source is refused.
            current = wanted;
            return true;
        }

        plan.left.add (L + dot() + ioWord + " out " + juce::String (o) + " sends " + current.toString()
                       + " (left alone); Pondera's input for it would cut that");
        return false;
    }

    void planStrip (const Strip& strip)
    {
        const int n = strip.channel;
        if (n < 1 || n > (int) state.channels.size())
            return;

        const auto& cs = state.channels[(size_t) n - 1];
        const auto L = label (n, cs);
        const int o = strip.listensTo, r = strip.returnsOn;
        const bool os = strip.listensStereo, rs = strip.returnsStereo;

        // The source and return checks come before claimOutput, so a strip refused by them adds no
        // output changes to the plan.
        if (! isRoutable (cs.main.grp) || cs.main.grp == io)
        {
            plan.left.add (L + dot() + "its Main source isn't an input");
            return;
        }
        if (r < 1 || r + (rs ? 1 : 0) > U)
        {
            plan.left.add (L + dot() + "Pondera returns on a channel the WING's " + ioWord + " doesn't have");
            return;
        }
        if (played[(size_t) r] || (rs && played[(size_t) r + 1]))
        {
            plan.left.add (L + dot() + "Pondera returns on " + ioWord + " " + pairText (r, rs)
                           + ", which the desk already plays from");
            return;
        }
        // A width mismatch adds a note but does not stop the strip from being planned.
        if (rs != cs.stereo)
            plan.notes.add (L + dot() + "the desk channel is " + (cs.stereo ? "stereo" : "mono") + " but Pondera returns "
                            + (rs ? "stereo" : "mono") + ": change one of them to match");

        if (o < 1 || o > U)
            return;
        if (! claimOutput (o, cs.main, L))
            return;
        if (os)
        {
            if (o + 1 > U)
                return;
            // The right half takes the next source number: a stereo strip on output 5 fed by LCL 3
            // needs LCL 4 on output 6.
            if (! claimOutput (o + 1, { cs.main.grp, cs.main.in + 1 }, L))
                return;
        }

        routeThroughComputer (cs, { n, o, r, os, rs },
                              L + dot() + cs.main.grp + " " + pairText (cs.main.in, os) + arrow() + ioWord + " out "
                                  + pairText (o, os) + arrow() + strip.name + arrow() + ioWord + " in " + pairText (r, rs));
    }
};
} // namespace

Plan planFromPondera (const DeskState& state, const std::vector<Strip>& strips)
{
    // The scope has to outlive the run, so that path helpers called while planning write this
    // desk's group.
    const IoScope scope (state.io);
    return StripPlanner (state).run (strips);
}
} // namespace cindral::wing
