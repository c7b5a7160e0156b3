/*
 * Plans a round trip through the computer for a range of desk channels. It first reserves the
 * computer-link inputs in use, then gives each channel an output and a return, and last works out
 * which inputs must change between mono and stereo. Channels are planned in ascending order and
 * share the working vectors, so an earlier channel's choice limits the later ones. The snapshot
 * itself stays unchanged and serves as the baseline for the changes.
 */
#include "desk/WingThroughPlan.h"

#include "desk/WingPlanner.h"

namespace cindral::wing
{
namespace
{
/** The working state of one planning run, indexed by 1-based numbers with room for 0..U+1. */
class ThroughPlanner : private PlannerBase
{
public:
    explicit ThroughPlanner (const DeskState& s)
        : PlannerBase (s),
          taken ((size_t) U + 2, false),
          freeOutputs ((size_t) U + 2, false),
          working ((size_t) U + 2),
          wantedModes ((size_t) U + 2)
    {
        for (int u = 1; u <= U; ++u)
        {
            working[(size_t) u] = state.usb[(size_t) u - 1];
            // An output counts as free when its group is "OFF", whatever number it still holds.
            freeOutputs[(size_t) u] = working[(size_t) u].grp == "OFF";
        }
    }

    Plan run (int lastChannel)
    {
        // A negative `lastChannel` becomes 0 and one above the channel count is cut to it, so
        // channel (n) stays in range in the loops below.
        const int N = lastChannel < 0 ? 0 : juce::jmin (lastChannel, (int) state.channels.size());

        for (const auto& cs : state.channels)
        {
            if (cs.main.grp == io)
                take (cs.main.in, cs.stereo);
            if (cs.alt.grp == io && ! alreadyThrough (cs))
                take (cs.alt.in, cs.stereo);
        }
        // A channel that already goes through the computer keeps its present return. Reserving it
        // before any planning stops a lower-numbered channel from being given that input first.
        for (int n = 1; n <= N; ++n)
        {
            const auto& cs = channel (n);
            if (alreadyThrough (cs))
                take (cs.alt.in, cs.stereo);
        }

        for (int n = 1; n <= N; ++n)
            planChannel (n);

        planInputModes();
        return finish();
    }

private:
    std::vector<bool> taken, freeOutputs;
    std::vector<Conn> working;
    std::vector<juce::String> wantedModes;

    const ChannelState& channel (int n) const { return state.channels[(size_t) n - 1]; }

    // Looks at the channel's own settings, not at the global Alt switch. The Main source must be a
    // real input too, since a channel fed from the computer link has nothing to send there.
    bool alreadyThrough (const ChannelState& cs) const
    {
        return cs.alt.grp == io && cs.srcauto == 1 && isRoutable (cs.main.grp) && cs.main.grp != io;
    }

    // An input without a recorded mode counts as mono.
    juce::String currentMode (int k) const
    {
        return k >= 1 && k <= state.inModes.size() ? state.inModes[k - 1] : juce::String ("M");
    }

    // Pairs are 1-2, 3-4 and so on: partner (3) is 4 and partner (4) is 3.
    static int partner (int k) { return (k % 2 != 0) ? k + 1 : k - 1; }

    bool inRange (int k) const { return k >= 1 && k <= U; }

    // A mono channel on input 4 takes just 4 when that input is "M", but 3 and 4 when it is part
    // of a stereo pair. A stereo channel also takes the input after its own.
    void take (int i, bool stereo)
    {
        if (! inRange (i))
            return;
        taken[(size_t) i] = true;
        if (! stereo && currentMode (i) == "M")
            return;
        // A channel on one half of a desk-side stereo pair holds the whole pair.
        taken[(size_t) partner (i)] = true;
        if (stereo && i < U)
            taken[(size_t) i + 1] = true;
    }

    bool acceptable (int k, bool stereo) const
    {
        // A stereo return must start on an odd number, because the desk pairs odd with even, and
        // both halves must be free.
        if (stereo)
            return k % 2 != 0 && k >= 1 && k + 1 <= U && ! taken[(size_t) k] && ! taken[(size_t) k + 1];

        if (! inRange (k) || taken[(size_t) k])
            return false;
        const int p = partner (k);
        // A mono return fits an input that is mono or will be made so, or a stereo pair whose
        // other half is free to be split. With 5-6 in stereo and unused, 5 is accepted; once
        // planChannel wants both as "M", 6 is accepted too although 5 is taken.
        return currentMode (k) == "M" || wantedModes[(size_t) k] == "M" || (inRange (p) && ! taken[(size_t) p]);
    }

    /** Lowest output already carrying the source (reused), else the lowest free one (new); 0 when none. */
    int chooseOutput (const Conn& source, int width, bool& isNew) const
    {
        isNew = false;
        // Searches `working`, not the snapshot, so two channels with the same source share one
        // output even when this plan has only just assigned it. For a stereo LCL 3 the output
        // after it must carry LCL 4.
        for (int u = 1; u + width - 1 <= U; ++u)
            if (working[(size_t) u] == source
                && (width == 1 || working[(size_t) u + 1] == Conn { source.grp, source.in + 1 }))
                return u;

        isNew = true;
        for (int u = 1; u + width - 1 <= U; ++u)
            if (freeOutputs[(size_t) u] && (width == 1 || freeOutputs[(size_t) u + 1]))
                return u;
        return 0;
    }

    // Tries the output's own number first, so send and return match where possible, then the
    // lowest input that fits.
    int chooseReturn (int u, bool stereo) const
    {
        if (acceptable (u, stereo))
            return u;
        for (int k = 1; k <= U; ++k)
            if (acceptable (k, stereo))
                return k;
        return 0;
    }

    void planChannel (int n)
    {
        const auto& cs = channel (n);
        const auto L = label (n, cs);

        if (! isRoutable (cs.main.grp) || cs.main.grp == io)
        {
            if (cs.main.grp == "OFF")
                plan.left.add (L + dot() + "no source");
            else if (cs.main.grp != io)
                plan.left.add (L + dot() + cs.main.toString() + " isn't an input");
            else
                plan.left.add (L + dot() + "plays from " + ioWord + " " + juce::String (cs.main.in) + " (computer playback)");
            return;
        }

        // The output is as wide as the source, while the return below is as wide as the channel;
        // the two can differ.
        const int width = cs.sourceStereo ? 2 : 1;
        bool outputIsNew = false;
        const int u = width <= U ? chooseOutput (cs.main, width, outputIsNew) : 0;
        if (u == 0)
        {
            plan.left.add (L + dot() + "no spare " + ioWord + " output to send it to the computer");
            return;
        }
        // Claimed before the return is chosen, so the claim has to be undone if no return is
        // found.
        if (outputIsNew)
            for (int j = 0; j < width; ++j)
            {
                freeOutputs[(size_t) (u + j)] = false;
                working[(size_t) (u + j)] = { cs.main.grp, cs.main.in + j };
            }

        const bool through = alreadyThrough (cs);
        const int k = through ? cs.alt.in : chooseReturn (u, cs.stereo);
        if (k == 0)
        {
            // Gives the outputs back, so a later channel can use them. A reused output was not
            // altered and needs no undoing.
            if (outputIsNew)
                for (int j = 0; j < width; ++j)
                {
                    freeOutputs[(size_t) (u + j)] = true;
                    working[(size_t) (u + j)] = state.usb[(size_t) (u + j - 1)];
                }
            plan.left.add (L + dot() + "no free " + ioWord + " input for Pondera to send it back on");
            return;
        }

        // A channel already through had its return reserved in run, so it needs neither a new mark
        // nor a mode change.
        if (! through)
        {
            taken[(size_t) k] = true;
            if (cs.stereo)
            {
                taken[(size_t) k + 1] = true;
                if (currentMode (k) == "M")
                    wantedModes[(size_t) k] = wantedModes[(size_t) k + 1] = "ST";
            }
            else if (currentMode (k) != "M" && wantedModes[(size_t) k] != "M")
            {
                // Splitting a pair changes both halves, as the mode belongs to the pair; the
                // partner then remains usable as a mono input.
                wantedModes[(size_t) k] = wantedModes[(size_t) partner (k)] = "M";
            }
        }

        // The comparison is with the snapshot. An output that is off but already holds number 1
        // needs just its group changed to carry LCL 1.
        if (outputIsNew)
            for (int j = 0; j < width; ++j)
            {
                const auto& before = state.usb[(size_t) (u + j - 1)];
                setIfDifferent (plan, "/io/out/" + io + "/" + juce::String (u + j) + "/grp",
                                osc::Arg::text (before.grp), osc::Arg::text (cs.main.grp));
                setIfDifferent (plan, "/io/out/" + io + "/" + juce::String (u + j) + "/in",
                                osc::Arg::integer (before.in), osc::Arg::integer (cs.main.in + j));
            }
        juce::String suffix;
        if (cs.sourceStereo == cs.stereo)
            suffix = cs.stereo ? "  (stereo)" : "";
        else
            suffix = cs.sourceStereo ? "  (stereo in, mono out)" : "  (mono in, stereo out)";

        routeThroughComputer (cs, { n, u, k, cs.sourceStereo, cs.stereo },
                              L + dot() + cs.main.grp + " " + pairText (cs.main.in, cs.sourceStereo)
                                  + arrow() + ioWord + " out " + pairText (u, cs.sourceStereo) + (outputIsNew ? "" : " (already)")
                                  + arrow() + "Pondera" + arrow() + ioWord + " in " + pairText (k, cs.stereo) + suffix);
    }

    void planInputModes()
    {
        std::vector<Change> modes;
        for (int k = 1; k <= U; ++k)
        {
            const auto& wanted = wantedModes[(size_t) k];
            // An empty entry means that no channel asked for a mode, so the input keeps what it
            // has.
            if (wanted.isNotEmpty() && wanted != currentMode (k))
                modes.push_back ({ inPath (k, "/mode"), osc::Arg::text (wanted) });
        }
        if (modes.empty())
            return;

        // The modes go to the front of the list, ahead of the routing changes that rely on them.
        plan.changes.insert (plan.changes.begin(), modes.begin(), modes.end());
        plan.notes.add (juce::String ((int) modes.size()) + " " + ioWord
                        + " inputs from the computer change between stereo pairs and mono");
    }
};
} // namespace

Plan planThroughPondera (const DeskState& state, int lastChannel)
{
    // inPath reads the group of this thread, so without the scope the mode changes could be
    // addressed to the wrong one.
    const IoScope scope (state.io);
    return ThroughPlanner (state).run (lastChannel);
}
} // namespace cindral::wing
