// The panel's restore: the kept original goes back only onto the desk it was
// read from, checked on the desk before anything is sent.

#include "desk/DeskPanelCore.h"

#include "desk/DeskMemory.h"
#include "desk/PlanApply.h"

namespace cindral::deskpanel
{
/** What a restore job found. */
struct Core::RestoreOutcome
{
    enum class Kind { readFailed, notThisDesk, sent } kind = Kind::sent;
    deskmemory::Match match = deskmemory::Match::same;
    bool ok = false;
    juce::StringArray problems;
};

namespace
{
/** Why a kept original that is not usable cannot go back onto the desk. */
juce::String unrestorableText (deskmemory::Fit original, const juce::String& name)
{
    return original == deskmemory::Fit::damaged
               ? "The saved original routing of the " + name
                     + " is damaged, so Pondera can't put it back. Set the routing on the desk by hand."
           : original == deskmemory::Fit::listensToComputer
               ? "The saved routing of the " + name + " already listens to Pondera, so it can't put the "
                     "desk back on its own inputs. Nothing on the desk was changed. Set the routing on the desk by hand."
               : "No original routing of the " + name + " is saved.";
}
} // namespace

void Core::withUsersWord (std::function<void()> go)
{
    memory = deskmemory::loadMemory (settings, *desk, console.serial);
    const auto& kept = memory.record;
    // Only a desk the last read found showing Pondera's routing under
    // another name is asked about; one that shows nothing of it is refused
    // by the restore's own check, with nothing sent.
    if (verdict.match != deskmemory::Match::renamed || memory.original != deskmemory::Fit::usable || ! memory.hasRecord
        || console.name == kept.name || kept.others.contains (console.name))
    {
        go();
        return;
    }

    const auto question = deskmemory::renameQuestion (deskmemory::modelName (*desk, console), console.name, kept.name);
    if (! ask)
    {
        title = question.title;
        detail = question.message + " Nothing was sent.";
        problems.clear();
        setPage (Page::error);
        return;
    }
    ask (question, [flag = alive, self = this, go, seen = console.name] (int answer)
    {
        if (! flag->load() || answer < 0)
            return;
        auto& core = *self;
        if (answer == 0)
        {
            deskmemory::confirmRenamed (core.settings, *core.desk, core.console.serial, seen);
            core.memory = deskmemory::loadMemory (core.settings, *core.desk, core.console.serial);
            core.verdict.match = deskmemory::Match::same;
            go();
            return;
        }
        // Another desk: what Pondera keeps stays its own desk's, and this
        // name never passes for it again.
        deskmemory::recordOtherDesk (core.settings, *core.desk, core.console.serial, seen);
        core.memory = deskmemory::loadMemory (core.settings, *core.desk, core.console.serial);
        core.verdict.match = deskmemory::Match::otherDesk;
        core.verdict.restorable = false;
        core.canRestore = false;
        core.rereadPending = true;
        core.title = "This isn't the " + core.deskName() + " Pondera set up";
        core.detail = deskmemory::mismatchText (deskmemory::Match::otherDesk, core.deskName(), core.memory, core.console)
                    + " Nothing was changed.";
        core.problems.clear();
        core.setPage (Page::error);
    });
}

void Core::restore()
{
    withUsersWord ([this] { restoreNow(); });
}

void Core::restoreNow()
{
    memory = deskmemory::loadMemory (settings, *desk, console.serial);
    if (memory.original != deskmemory::Fit::usable)
    {
        // Restoring from the last read would "restore" the desk to how it is
        // now and then forget that Pondera ever changed it.
        title = "Couldn't restore the original routing";
        detail = unrestorableText (memory.original, deskName());
        problems.clear();
        canRestore = false;
        setPage (Page::error);
        return;
    }

    readBackPending = false;
    rereadPending = false;
    progress = 0.0f;
    title = "Putting the original routing back...";
    setPage (Page::working);
    startJob ([this, ip = console.ip, m = memory, c = console, last = lastChannel] (const std::function<bool()>& shouldStop)
    {
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        juce::ValueTree current;
        juce::String error;
        RestoreOutcome out;
        if (! desk->read (link, current, error, [this] (float v) { progress = 0.5f * v; }))
        {
            out.kind = RestoreOutcome::Kind::readFailed;
            out.problems.add (error);
        }
        else if (shouldStop())
        {
            out.kind = RestoreOutcome::Kind::readFailed;
            out.problems.add (wing::Link::stoppedText());
        }
        else
        {
            // The desk at hand must be the one the original was read from,
            // checked now: another desk may answer at the address since.
            const auto toShow = deskmemory::valuesToShow (*desk, m.record, m.tree, current);
            const deskmemory::Seen seen { c, deskmemory::fitOf (*desk, current),
                                          desk->onlySwitches (desk->planThrough (current, last)),
                                          (int) toShow.size(), wing::countShown (link, toShow) };
            out.match = deskmemory::judge (m, seen).match;
            if (out.match != deskmemory::Match::same)
                out.kind = RestoreOutcome::Kind::notThisDesk;
            else
                out.ok = wing::apply (link, desk->planRestore (m.tree, current), out.problems,
                                      [this] (float v) { progress = 0.5f + 0.5f * v; }, deskWord());
        }
        post ([out] (Core& core) { core.restoreDone (out); });
    });
}

void Core::restoreDone (const RestoreOutcome& out)
{
    const auto name = deskName();
    if (out.kind == RestoreOutcome::Kind::readFailed)
    {
        title = "Nothing was changed on the " + name;
        detail = "Pondera couldn't read the desk, so it sent nothing. Its original routing is still saved: "
                 "try again when the desk answers.";
        problems = out.problems;
        setPage (Page::error);
        return;
    }
    if (out.kind == RestoreOutcome::Kind::notThisDesk)
    {
        canRestore = false;
        rereadPending = true;
        // Renamed between the question and the read: no word was given for that name.
        const auto match = out.match == deskmemory::Match::renamed ? deskmemory::Match::otherDesk : out.match;
        title = match == deskmemory::Match::otherDesk ? "This isn't the " + name + " Pondera set up"
                                                      : "The " + name + " doesn't show Pondera's routing";
        detail = deskmemory::mismatchText (match, name, memory, console) + " Nothing was changed.";
        setPage (Page::error);
        return;
    }
    if (! out.ok)
    {
        const bool unknown = deskmemory::outcomeUnknown (out.problems);
        rereadPending = unknown;
        title = unknown ? "The " + name + " stopped answering, so what went back isn't known"
                        : juce::String ("Some of the original routing didn't go back");
        detail = unknown ? juce::String ("The original routing is still saved. Read the desk again when it answers.")
                         : juce::String ("Check these on the desk.");
        problems = out.problems;
        setPage (Page::error);
        return;
    }
    deskmemory::forget (settings, prefix(), console.serial);
    memory = {};
    verdict = {};
    canRestore = false;
    through = false;
    title = "Original routing restored";
    detail = "The " + name + " is back exactly as it was before Pondera set it up.";
    setPage (Page::status);
    report (name + " restored", "Its original routing is back", true, false);
}
} // namespace cindral::deskpanel
