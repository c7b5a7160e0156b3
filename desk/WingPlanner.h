#pragma once

#include "desk/WingPlanText.h"

namespace cindral::wing
{
/** What the WING's planning runs share: the desk's state, the computer link
    they plan on (made inside the state's IoScope, so currentIo() is that
    link), the plan they fill, and the two steps every run ends with. */
class PlannerBase
{
protected:
    explicit PlannerBase (const DeskState& s)
        : state (s),
          io (currentIo()),
          ioWord (ioWordFor (io)),
          U ((int) s.usb.size())
    {
    }

    /** Channel `n` takes its Alt source from link input `returnIn` and
        follows it; only values the desk does not have yet become changes.
        The route and its line join the plan. */
    void routeThroughComputer (const ChannelState& cs, const Plan::Route& route, const juce::String& line)
    {
        const int n = route.channel;
        setIfDifferent (plan, chPath (n, "/in/conn/altgrp"), osc::Arg::text (cs.alt.grp), osc::Arg::text (io));
        setIfDifferent (plan, chPath (n, "/in/conn/altin"), osc::Arg::integer (cs.alt.in), osc::Arg::integer (route.in));
        setIfDifferent (plan, chPath (n, "/in/set/srcauto"), osc::Arg::integer (cs.srcauto), osc::Arg::integer (1));
        setIfDifferent (plan, chPath (n, "/in/set/altsrc"), osc::Arg::integer (cs.altsrc), osc::Arg::integer (1));
        plan.lines.add (line);
        plan.routes.push_back (route);
        ++plan.channels;
    }

    /** The plan; once it routes a channel, the desk's global Alt switch goes on. */
    Plan finish()
    {
        if (plan.channels > 0)
            plan.changes.push_back ({ "/io/altsw", osc::Arg::integer (1) });
        return plan;
    }

    const DeskState& state;
    const juce::String io, ioWord;
    const int U;   ///< the link's channel count
    Plan plan;
};
} // namespace cindral::wing
