/*
 * Reads a WING's routing into a tree, plans changes from such trees and carries a plan out over a
 * link. The planning methods rebuild a DeskState from the tree they are given and return a list of
 * changes without talking to the desk; applyThrough sends one and then checks where the returns
 * ended up. Nothing read is kept in the object, so the caller has to hold on to the original tree
 * for planSwitch and planRestore.
 */
#include "desk/DeskDriver.h"
#include "desk/DeskMakers.h"
#include "desk/PlanApply.h"
#include "desk/WingDiscovery.h"
#include "desk/WingPlanText.h"
#include "desk/WingRead.h"
#include "desk/WingStripPlan.h"
#include "desk/WingThroughPlan.h"

#include <set>

namespace cindral::remote
{
namespace
{
using wing::Conn;
using wing::DeskState;
using wing::IoScope;
using wing::Plan;

/** The WING, over USB ("USB") or over the option card in its module slot ("MOD").
    Channels keep their microphones as Main source and get Pondera's return as
    Alt source; the desk's global Main/Alt switch then chooses between the two,
    so switching back to Main always puts every microphone back. */
class WingDesk final : public Desk
{
public:
    WingDesk (juce::String group, DiscoveryOptions options)
        : io (std::move (group)), discovery (options) {}

    bool isCard() const { return io == "MOD"; }

    juce::String family() const override { return isCard() ? "WING card" : "WING"; }
    juce::String settingsPrefix() const override { return isCard() ? "wingcard" : "wing"; }
    int port() const override { return 2223; }
    int numChannels() const override { return 40; }

    juce::Array<int> lastChannelChoices() const override
    {
        juce::Array<int> choices;
        for (int n = 1; n <= 40; ++n)
            choices.add (n);
        return choices;
    }

    juce::String ioWord() const override { return isCard() ? "Card" : "USB"; }

    juce::String throughDetail() const override
    {
        juce::String text ("Each mic stays the channel's Main source. Pondera becomes its Alt source, and the WING switches to Alt.");
        if (isCard())
            text << " Audio goes over the option card: route the card and this computer to each other in SoundGrid Studio (or Dante Controller).";
        return text;
    }

    juce::String bypassHelp() const override { return "On the WING: SETUP > Audio > Input Select > Main."; }
    juce::String ipHelp() const override { return "on the WING: SETUP > Network"; }
    juce::String switchPath() const override { return "/io/altsw"; }

    std::vector<wing::Console> discover (int timeoutMs, const juce::String& typedIp,
                                         const std::function<bool()>& shouldStop) const override
    {
        return wing::discoverWings (timeoutMs, typedIp, discovery, shouldStop);
    }

    bool read (wing::Link& link, juce::ValueTree& out, juce::String& error, const Progress& progress) const override
    {
        DeskState state;
        // `out` is assigned only after a complete read, so a failed or stopped one leaves the
        // caller's earlier tree as it was.
        if (! wing::readState (link, state, error, progress, io))
            return false;
        out = state.toTree();
        return true;
    }

    // Walks down from the last channel to the first one whose Main source is routable and not on
    // the computer link. With microphones on 1 to 12, USB returns on 13 to 16 and nothing above,
    // it gives 12; without any such channel, 0.
    int suggestedLast (const juce::ValueTree& tree) const override
    {
        const auto state = DeskState::fromTree (tree);
        // Makes currentIo() the link the tree was read over.
        const IoScope scope (state.io);
        for (int n = (int) state.channels.size(); n >= 1; --n)
        {
            const auto& grp = state.channels[(size_t) n - 1].main.grp;
            if (wing::isRoutable (grp) && grp != wing::currentIo())
                return n;
        }
        return 0;
    }

    bool isSwitchedThrough (const juce::ValueTree& tree) const override
    {
        return DeskState::fromTree (tree).altsw == 1;
    }

    Plan planThrough (const juce::ValueTree& tree, int lastChannel) const override
    {
        return wing::planThroughPondera (DeskState::fromTree (tree), lastChannel);
    }

    // True when the plan touches just the global switch and the channels' Alt selection, so no
    // source is repatched. The channel test is needed because all_of says yes to an empty list.
    bool onlySwitches (const Plan& plan) const override
    {
        if (plan.channels < 1)
            return false;
        return std::all_of (plan.changes.begin(), plan.changes.end(), [] (const wing::Change& c) {
            return c.path == "/io/altsw" || c.path.endsWith ("/altsrc");
        });
    }

    // Switches the channels that planThroughPondera picks from the original routing, whatever the
    // desk holds now. A different tree or last channel would switch other channels. Three routes
    // give four changes: the global switch and three altsrc values.
    Plan planSwitch (const juce::ValueTree& original, int lastChannel, bool through) const override
    {
        const auto state = DeskState::fromTree (original);
        const IoScope scope (state.io);
        const auto value = wing::osc::Arg::integer (through ? 1 : 0);

        Plan plan;
        plan.changes.push_back ({ "/io/altsw", value });
        for (const auto& route : wing::planThroughPondera (state, lastChannel).routes)
        {
            plan.changes.push_back ({ wing::chPath (route.channel, "/in/set/altsrc"), value });
            ++plan.channels;
        }
        return plan;
    }

    // Plans the way back to the original routing. The global switch goes to Main first, so the
    // channels take their microphones while sources and outputs change, and gets its original
    // value last. In between only differing values are listed; the two switch changes are there
    // even for equal trees.
    Plan planRestore (const juce::ValueTree& originalTree, const juce::ValueTree& currentTree) const override
    {
        const auto original = DeskState::fromTree (originalTree);
        const auto current = DeskState::fromTree (currentTree);
        const IoScope scope (original.io);
        using wing::osc::Arg;

        Plan plan;
        plan.changes.push_back ({ "/io/altsw", Arg::integer (0) });

        // Only outputs that both trees hold are compared: a USB read has 48, a card read 64.
        const size_t outputs = juce::jmin (original.usb.size(), current.usb.size());
        for (size_t k = 0; k < outputs; ++k)
            if (original.usb[k] != current.usb[k])
            {
                plan.changes.push_back ({ wing::usbPath ((int) k + 1, "/grp"), Arg::text (original.usb[k].grp) });
                plan.changes.push_back ({ wing::usbPath ((int) k + 1, "/in"), Arg::integer (original.usb[k].in) });
            }

        // Input modes stand right behind the first switch, highest input first.
        const int inputs = juce::jmin (original.inModes.size(), current.inModes.size());
        // Each insert pushes the earlier ones back. If inputs 3 and 7 differ, the list reads
        // switch, input 7, input 3, then the outputs.
        for (int k = 0; k < inputs; ++k)
            if (original.inModes[k] != current.inModes[k])
                plan.changes.insert (plan.changes.begin() + 1, { wing::inPath (k + 1, "/mode"), Arg::text (original.inModes[k]) });

        const size_t channels = juce::jmin (original.channels.size(), current.channels.size());
        for (size_t k = 0; k < channels; ++k)
        {
            const auto& was = original.channels[k];
            const auto& now = current.channels[k];
            const int n = (int) k + 1;
            // However many of its four values differ, a channel counts once.
            const auto before = plan.changes.size();
            if (was.alt.grp != now.alt.grp)
                plan.changes.push_back ({ wing::chPath (n, "/in/conn/altgrp"), Arg::text (was.alt.grp) });
            if (was.alt.in != now.alt.in)
                plan.changes.push_back ({ wing::chPath (n, "/in/conn/altin"), Arg::integer (was.alt.in) });
            if (was.srcauto != now.srcauto)
                plan.changes.push_back ({ wing::chPath (n, "/in/set/srcauto"), Arg::integer (was.srcauto) });
            if (was.altsrc != now.altsrc)
                plan.changes.push_back ({ wing::chPath (n, "/in/set/altsrc"), Arg::integer (was.altsrc) });
            if (plan.changes.size() > before)
                ++plan.channels;
        }

        plan.changes.push_back ({ "/io/altsw", Arg::integer (original.altsw) });
        return plan;
    }

    // Sends the plan, then asks each routed channel which input it really has, because the desk
    // may settle on another one. A move to free inputs is accepted and written back into the
    // plan's routes and lines; a move onto taken ones becomes a problem.
    bool applyThrough (wing::Link& link, Plan& plan, const juce::ValueTree& tree,
                       juce::StringArray& problems, const Progress& progress) const override
    {
        const auto state = DeskState::fromTree (tree);
        const IoScope scope (state.io);
        const auto& group = wing::currentIo();

        wing::apply (link, plan, problems, progress, "WING");

        const int N = (int) state.usb.size();
        // Link inputs already taken: those feeding a Main source and those the plan asks for.
        // Numbers outside 1 to N are ignored.
        std::set<int> used;
        auto mark = [&] (int input) {
            if (input >= 1 && input <= N)
                used.insert (input);
        };
        for (const auto& cs : state.channels)
            if (cs.main.grp == group)
            {
                mark (cs.main.in);
                // The neighbour is reserved whatever the channel's width: a Main source on input 9
                // blocks 9 and 10.
                mark (cs.main.in + 1);
            }
        for (const auto& route : plan.routes)
        {
            mark (route.in);
            if (route.stereo)
                mark (route.in + 1);
        }

        const juce::String inWords = isCard() ? "card in " : "USB in ";
        for (auto& route : plan.routes)
        {
            // Unchecked routes must not pass for taken ones.
            if (link.stopped())
            {
                if (problems.isEmpty())
                    problems.add (wing::stoppedCheckText());
                return false;
            }
            const auto path = wing::chPath (route.channel, "/in/conn/altin");
            wing::osc::Message reply;
            // An unanswered check leaves the route as planned and adds no problem of its own.
            if (! link.query (path, reply, 250))
                continue;
            const int v = reply.asInt (route.in);
            if (v == route.in)
                continue;

            const int width = route.stereo ? 2 : 1;
            auto ownInput = [&] (int input) { return input >= route.in && input < route.in + width; };
            // The whole width must fit and be free, apart from inputs this route asked for itself.
            // With 48 inputs, a stereo return planned on 5/6 may move to 6/7 if 7 is free, but not
            // to 48, since 49 doesn't exist.
            bool accepted = v >= 1 && v + width - 1 <= N;
            for (int j = 0; accepted && j < width; ++j)
                accepted = used.count (v + j) == 0 || ownInput (v + j);

            if (! accepted)
            {
                problems.add (path + " (the WING moved it to USB " + juce::String (v) + ", which is already in use)");
                continue;
            }

            // The new inputs count as taken for the routes still to be checked; the ones first
            // asked for stay marked too.
            for (int j = 0; j < width; ++j)
                used.insert (v + j);

            // Accepting the move settles problems noted for this path. Going backwards keeps the
            // remaining indices valid during removal, and the blank keeps longer paths from
            // matching.
            for (int k = problems.size(); --k >= 0;)
                if (problems[k].startsWith (path + " "))
                    problems.remove (k);

            // The whole pair text is replaced: a stereo return reads "in 5/6", never "in 5/4".
            const auto channelPrefix = juce::String (route.channel) + " ";
            // With the blank in its prefix, channel 1 can't match the line of channel 12.
            const auto oldText = inWords + wing::pairText (route.in, route.stereo);
            const auto newText = inWords + wing::pairText (v, route.stereo);
            for (auto& line : plan.lines)
                if (line.startsWith (channelPrefix))
                    line = line.replace (oldText, newText);

            route.in = v;
        }
        // Problems left over from apply count too, unless an accepted move removed them.
        return problems.isEmpty();
    }

    std::vector<wing::Strip> strips (const juce::ValueTree& tree, juce::StringArray& problems) const override
    {
        const auto state = DeskState::fromTree (tree);
        const IoScope scope (state.io);
        const auto& group = wing::currentIo();
        const int N = (int) state.usb.size();

        std::vector<wing::Strip> result;
        for (size_t k = 0; k < state.channels.size(); ++k)
        {
            const auto& cs = state.channels[k];
            const int n = (int) k + 1;
            // A channel qualifies when its Alt source is on the computer link and its Main source
            // is a routable one elsewhere. Whether Alt is switched on plays no part.
            if (cs.alt.grp != group || ! wing::isRoutable (cs.main.grp) || cs.main.grp == group)
                continue;

            int found = 0;
            const int width = cs.sourceStereo ? 2 : 1;
            // The first link output carrying the Main source wins. A stereo source needs its
            // second half on the very next output: for A 3 that means A 3 on output i and A 4 on i
            // + 1.
            for (int i = 1; found == 0 && i + width - 1 <= N; ++i)
                if (state.usb[(size_t) i - 1] == cs.main
                    && (! cs.sourceStereo || state.usb[(size_t) i] == Conn { cs.main.grp, cs.main.in + 1 }))
                    found = i;

            if (found == 0)
            {
                problems.add (wing::label (n, cs) + wing::dot() + cs.main.toString() + " isn't sent to the computer on any "
                              + (isCard() ? "card" : "USB") + " out");
                continue;
            }

            wing::Strip strip;
            strip.channel = n;
            strip.name = cs.name.isNotEmpty() ? cs.name : "Ch " + juce::String (n);
            strip.listensTo = found;
            // The two widths are separate: the source's input may be stereo while the channel is
            // mono, or the other way round.
            strip.listensStereo = cs.sourceStereo;
            strip.returnsOn = cs.alt.in;
            strip.returnsStereo = cs.stereo;
            result.push_back (strip);
        }
        return result;
    }

    Plan planFromPondera (const juce::ValueTree& tree, const std::vector<wing::Strip>& hostStrips) const override
    {
        return wing::planFromPondera (DeskState::fromTree (tree), hostStrips);
    }

    // Names computer outputs, counted from 1, after the first channel whose Main source they
    // carry. Outputs that are off or match no named channel get no entry. If a channel "Keys" has
    // the stereo source A 5, the output with A 5 is "Keys" and the one with A 6 "Keys R".
    std::map<int, juce::String> names (const juce::ValueTree& tree) const override
    {
        const auto state = DeskState::fromTree (tree);
        std::map<int, juce::String> result;
        for (size_t k = 0; k < state.usb.size(); ++k)
        {
            const auto& out = state.usb[k];
            if (out.grp == "OFF")
                continue;
            for (const auto& cs : state.channels)
            {
                if (cs.name.isEmpty() || cs.main.grp != out.grp)
                    continue;
                if (cs.main.in == out.in)
                {
                    result[(int) k + 1] = cs.name;
                    break;
                }
                if (cs.sourceStereo && cs.main.in + 1 == out.in)
                {
                    result[(int) k + 1] = cs.name + " R";
                    break;
                }
            }
        }
        return result;
    }

private:
    // Decides which link read() asks about and how texts are worded; the planning methods go by
    // the link stored in the tree.
    const juce::String io;
    const DiscoveryOptions discovery;
};
} // namespace

std::unique_ptr<Desk> makeWingDesk (const juce::String& group, const DiscoveryOptions& discovery)
{
    return std::make_unique<WingDesk> (group, discovery);
}
} // namespace cindral::remote
