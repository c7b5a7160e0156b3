// The panel's apply and what follows it: the read-back, a desk that stopped
// answering, and reading it again.

#include "desk/DeskPanelCore.h"

#include "desk/DeskMemory.h"
#include "desk/PlanApply.h"

namespace cindral::deskpanel
{
void Core::applyPlan()
{
    progress = 0.0f;
    title = "Setting up the " + deskName() + "...";
    setPage (Page::working);

    // Saved before the first change goes out, so that even an apply cut off
    // half-way can be undone; a damaged saved text is replaced, since it
    // could never put the desk back. A desk that already listens to the
    // computer has no original Pondera could know, and one kept for another
    // desk at this address stays that desk's: neither is written.
    replacedStale = false;
    bool ownRecord = false;
    if (deskmemory::keepOriginal (settings, *desk, console, state))
    {
        original = state.createCopy();
        ownRecord = true;
    }
    else if (verdict.savesOnApply && verdict.match == deskmemory::Match::routingGone
             && memory.original == deskmemory::Fit::usable)
    {
        // Its own desk shows nothing of what Pondera set any more (reset, or
        // changed by hand): the kept routing is older than the desk's life
        // since, and Restore must never bring it back after this apply.
        deskmemory::replaceStaleOriginal (settings, *desk, console, state);
        original = state.createCopy();
        ownRecord = replacedStale = true;
    }
    else if (memory.original == deskmemory::Fit::usable && ! canRestore && memory.hasRecord
             && console.name != memory.record.name)
    {
        deskmemory::recordOtherDesk (settings, *desk, console.serial, console.name);
    }
    else
    {
        // A renamed desk the user has not vouched for yet leaves the record as it is.
        ownRecord = canRestore && verdict.match == deskmemory::Match::same;
    }
    readBackPending = false;
    rereadPending = false;
    settings.setValue (deskmemory::lastChannelKey (prefix(), console.serial), lastChannel);
    const auto sent = deskmemory::routingChanges (*desk, plan, state, lastChannel);
    // What goes out counts toward the record before it leaves, so that an
    // apply cut off half-way still finds its desk.
    if (ownRecord)
        deskmemory::recordSent (settings, *desk, console.serial, sent);
    memory = deskmemory::loadMemory (settings, *desk, console.serial);
    if (ownRecord)
    {
        canRestore = true;
        verdict.match = deskmemory::Match::same;
    }

    startJob ([this, ip = console.ip, p = plan, s = state, sent, ownRecord] (const std::function<bool()>& shouldStop) mutable
    {
        const int n = p.channels;
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        juce::StringArray found;
        const bool ok = desk->applyThrough (link, p, s, found, [this] (float v) { progress = 0.9f * v; });
        std::vector<wing::Strip> strips;
        bool readOk = false;
        juce::String readError;
        // What ties the kept original to this desk: the values it shows now.
        // The desk may have put a value elsewhere and the apply accepted it.
        const auto confirmed = ok ? wing::shownValues (link, sent) : deskmemory::confirmedChanges (sent, found);
        if (ok && ! shouldStop())
        {
            juce::ValueTree again;
            readOk = desk->read (link, again, readError, [this] (float v) { progress = 0.9f + 0.1f * v; });
            if (readOk)
            {
                juce::StringArray notes;
                strips = desk->strips (again, notes);
            }
        }
        else if (ok)
        {
            readError = wing::Link::stoppedText();
        }
        post ([ok, n, p, found, strips, readOk, readError, confirmed, sent, ownRecord] (Core& core)
        {
            core.plan = p;
            core.applyDone (ok, n, found, strips, readOk, readError, confirmed, ownRecord ? sent : std::vector<wing::Change>());
        });
    });
}

void Core::applyDone (bool ok, int n, const juce::StringArray& found, const std::vector<wing::Strip>& strips,
                      bool readOk, const juce::String& readError, const std::vector<wing::Change>& confirmed,
                      const std::vector<wing::Change>& sent)
{
    // What the desk confirmed is what ties the kept original to it from now
    // on; what it never answered for still counts as sent.
    if (! sent.empty())
        deskmemory::recordOutcome (settings, *desk, console.serial, sent, confirmed, found);
    memory = deskmemory::loadMemory (settings, *desk, console.serial);

    if (! ok && deskmemory::outcomeUnknown (found))
    {
        // Sent, but never confirmed: the desk may hold all of it, some or none.
        settings.setValue (pendingKey(), true);
        rereadPending = true;
        title = "The " + deskName() + " stopped answering, so what it took isn't known";
        detail = "Pondera sent the changes, but the desk didn't answer when they were checked. Pondera reads the desk "
                 "again as soon as it answers."
               + (canRestore ? juce::String (" Its original routing is saved: Restore can put it back.") : juce::String());
        problems = found;
        setPage (Page::error);
        awaitDesk();
        return;
    }
    if (! ok)
    {
        title = "The " + deskName() + " didn't take every change";
        detail = "Check the list, then try again. Nothing else on the desk was changed.";
        problems = found;
        setPage (Page::error);
        return;
    }
    through = true;
    if (! readOk)
    {
        // The desk took every change, so it does go through Pondera
        // now; but Pondera's strips were never matched to it, and a
        // green "set up" would hide that. Opening the panel again reads it.
        settings.setValue (pendingKey(), true);
        readBackPending = true;
        title = "The " + deskName() + " is set up, but it didn't answer when read back";
        detail = juce::String (n) + " channels go through Pondera, but Pondera's strips weren't matched "
                 "to the desk. Read it again to match them.";
        problems = juce::StringArray (readError);
        setPage (Page::error);
        report (deskName() + " set up",
                juce::String (n) + " channels go through Pondera, but Pondera's strips weren't matched to "
                "the desk: reading it back failed. Open the desk setup to read it again.",
                false, true);
        return;
    }
    showApplied (n, strips);
}

void Core::awaitDesk()
{
    startJob ([this, ip = console.ip] (const std::function<bool()>& shouldStop)
    {
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        wing::osc::Message reply;
        while (! shouldStop() && ! link.query (desk->switchPath(), reply, 500))
            juce::Thread::sleep (500);
        if (shouldStop())
            return;
        post ([] (Core& core)
        {
            if (core.rereadPending && core.page == Page::error)
                core.read (core.console);
        });
    });
}

void Core::showApplied (int n, const std::vector<wing::Strip>& strips)
{
    readBackPending = false;
    through = true;
    if (! strips.empty() && onMirror)
        onMirror (strips);
    settings.removeValue (pendingKey());
    verdict.statusOnly = true;
    title = "Through Pondera";
    detail = juce::String (n) + " channels now go through Pondera. "
           + (replacedStale ? juce::String ("It no longer showed the routing Pondera set before (reset, or changed on the "
                                            "desk), so its routing as it was just now is saved in place of the older one.")
              : canRestore ? juce::String ("The desk's original routing is saved.")
                         : memory.original == deskmemory::Fit::usable
                               ? juce::String ("Its routing from before wasn't saved, so Restore can't put it back.")
                               : juce::String ("The desk already listened to Pondera when it was read, so its routing "
                                               "from before isn't known and can't be restored."));
    setPage (Page::status);
    report (deskName() + " set up", juce::String (n) + " channels go through Pondera", true, true);
}

void Core::tryAgain (const juce::String& typedIp)
{
    if (readBackPending && console.ip.isNotEmpty())
        readBack();
    else if (rereadPending && console.ip.isNotEmpty())
        read (console);
    else
        search (typedIp);
}

void Core::second()
{
    if (originalSaved())
        restore();
    else if (rereadPending && console.ip.isNotEmpty())
        read (console);
}

void Core::readBack()
{
    progress = 0.0f;
    title = "Reading the routing of the " + deskName() + "...";
    setPage (Page::reading);
    startJob ([this, ip = console.ip, n = plan.channels] (const std::function<bool()>& shouldStop)
    {
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        juce::ValueTree tree;
        juce::String error;
        const bool ok = desk->read (link, tree, error, [this] (float v) { progress = v; });
        std::vector<wing::Strip> strips;
        if (ok)
        {
            juce::StringArray notes;
            strips = desk->strips (tree, notes);
        }
        post ([ok, tree, error, strips, n] (Core& core)
        {
            if (! ok)
            {
                core.title = "The " + core.deskName() + " is set up, but it didn't answer when read back";
                core.detail = juce::String (n) + " channels go through Pondera, but Pondera's strips weren't matched "
                              "to the desk. Read it again to match them.";
                core.problems = juce::StringArray (error);
                core.setPage (Page::error);
                return;
            }
            core.state = tree;
            core.showApplied (n, strips);
        });
    });
}
} // namespace cindral::deskpanel
