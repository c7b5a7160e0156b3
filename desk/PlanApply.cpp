/*
 * Sends a plan of path and value changes to a desk and checks by query what the desk then holds.
 * apply works in two phases: it sends all changes, then reads back each distinct path, with one
 * resend for a value that did not take. countShown and shownValues use the same check but send
 * nothing. All of them consult the link's stop state, because a query that was cut short looks
 * just like a missing answer.
 */
#include "desk/PlanApply.h"

#include <map>

namespace cindral::wing
{
namespace
{
constexpr int checkTimeoutMs = 250;
constexpr int pauseEveryChanges = 16;
constexpr int pauseMs = 2;
constexpr int repeatPauseMs = 20;

juce::String wantedText (const osc::Arg& value)
{
    return value.type == 's' ? value.s : juce::String (value.i);
}

/** Reads `path` back; `report` gets what the desk said, for the problem line. */
bool check (Link& link, const juce::String& path, const osc::Arg& wanted, juce::String& report)
{
    osc::Message reply;
    if (! link.query (path, reply, checkTimeoutMs))
    {
        report = "no answer";
        return false;
    }

    if (wanted.type == 's')
    {
        report = osc::replyText (reply);
        return report == wanted.s;
    }

    // A reply without a readable number comes back as -9999, and that figure then appears in the
    // problem line.
    const int value = reply.asInt (-9999);
    report = juce::String (value);
    return value == wanted.i;
}
} // namespace

int countShown (Link& link, const std::vector<Change>& values)
{
    int shown = 0;
    for (const auto& v : values)
    {
        juce::String said;
        if (link.stopped() || ! check (link, v.path, v.value, said))
            break;
        ++shown;
    }
    return shown;
}

std::vector<Change> shownValues (Link& link, const std::vector<Change>& values)
{
    std::vector<Change> shown;
    for (const auto& v : values)
    {
        juce::String said;
        // Tested apart from check, so a stop ends the loop while a mere mismatch only skips that
        // value.
        if (link.stopped())
            break;
        if (check (link, v.path, v.value, said))
            shown.push_back (v);
    }
    return shown;
}

juce::String stoppedCheckText()
{
    return "Stopped before every change was checked";
}

bool apply (Link& link, const Plan& plan, juce::StringArray& problems,
            const remote::Progress& progress, const juce::String& deskWord,
            const std::function<bool()>& shouldStop)
{
    problems.clear();

    // Each change counts twice, once sent and once checked; the minimum of 1 avoids dividing by
    // zero for an empty plan.
    const int total = juce::jmax (1, (int) plan.changes.size() * 2);
    int done = 0;
    auto report = [&] {
        if (progress)
            progress ((float) done / (float) total);
    };

    for (const auto& change : plan.changes)
    {
        link.set (change.path, change.value);
        ++done;
        if (done % pauseEveryChanges == 0)
            juce::Thread::sleep (pauseMs);
        report();
    }

    // The map leaves one final value per path, so an earlier value that was overwritten on purpose
    // is not reported as a problem. Checks run in path order, not in sending order.
    std::map<juce::String, osc::Arg> wanted;
    for (const auto& change : plan.changes)
        wanted[change.path] = change.value;

    for (const auto& [path, value] : wanted)
    {
        if ((shouldStop && shouldStop()) || link.stopped())
        {
            problems.add (stoppedCheckText());
            return false;
        }
        juce::String said;
        bool taken = check (link, path, value, said);
        if (! taken && ! link.stopped())
        {
            link.set (path, value);
            juce::Thread::sleep (repeatPauseMs);
            // This overwrites said, so a problem line quotes the answer after the resend.
            taken = check (link, path, value, said);
        }
        // A question the stop cut short says nothing about the desk.
        if (! taken && link.stopped())
        {
            problems.add (stoppedCheckText());
            return false;
        }
        if (! taken)
            problems.add (path + " (wanted " + wantedText (value) + ", the " + deskWord + " has " + said + ")");
        ++done;
        report();
    }

    // Repeated paths are checked once, so the count can end short: 10 changes on 8 paths reach 18
    // of 20.
    if (progress)
        progress (1.0f);
    return problems.isEmpty();
}
} // namespace cindral::wing
