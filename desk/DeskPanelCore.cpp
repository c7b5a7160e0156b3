#include "desk/DeskPanelCore.h"

#include "desk/DeskMemory.h"
#include "desk/PlanApply.h"

#include <juce_events/juce_events.h>

namespace cindral::deskpanel
{
namespace
{
constexpr int searchMs = 1500;

// Spelt as UTF-8 bytes: a plain literal would be read as ASCII.
const juce::String dot = juce::String::fromUTF8 (" \xc2\xb7 ");
const juce::String wideDot = juce::String::fromUTF8 ("  \xc2\xb7  ");
const juce::String arrow = juce::String::fromUTF8 (" \xe2\x86\x92 ");

juce::String wingModelName (const juce::String& model)
{
    const auto m = model.toLowerCase();
    if (m == "wing-compact")
        return "WING Compact";
    if (m == "wing-rack")
        return "WING Rack";
    return "WING";
}
} // namespace

juce::String consoleButtonText (const juce::String& family, const wing::Console& desk)
{
    if (family == "WING")
    {
        juce::StringArray parts { wingModelName (desk.model) };
        if (desk.name.isNotEmpty())
            parts.add (desk.name);
        parts.add (desk.ip);
        return parts.joinIntoString (dot);
    }
    return desk.model + dot + desk.name + dot + desk.ip;
}

juce::String sideText (int channel, bool stereo)
{
    return stereo ? juce::String (channel) + "/" + juce::String (channel + 1) : juce::String (channel);
}

float progressWidth (float progress, float trackWidth)
{
    return trackWidth * juce::jlimit (0.02f, 1.0f, progress);
}

Core::Core (juce::PropertiesFile& s, int host, std::unique_ptr<remote::Desk> driver, int p)
    : settings (s), hostChannels (host), desk (std::move (driver)), port (p),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    settings.setValue ("remote.family", desk->family());
}

Core::~Core()
{
    alive->store (false);
    job.reset();
}

juce::String Core::deskName() const
{
    return remote::deskName (*desk, console);
}

juce::String Core::shownFamily() const
{
    return desk->family() == "X32" ? juce::String ("X32 / M32") : desk->family();
}

juce::StringArray Core::consoleButtonTexts() const
{
    juce::StringArray texts;
    for (const auto& c : consoles)
        texts.add (consoleButtonText (desk->family(), c));
    return texts;
}

Footer Core::footer() const
{
    switch (page)
    {
        case Page::searching:
        case Page::reading:
        case Page::choose:
            return { {}, {}, "Cancel" };
        case Page::planning:
        {
            // A kept original can always be put back, also while a plan cut
            // off half-way waits to be applied again; one of another desk
            // never, but that desk may be read again.
            const juce::String restoreText = originalSaved() ? "Restore original routing"
                                           : rereadPending ? "Read again" : "";
            if (planMode == 2)
                return { mirrorStrips.empty() ? juce::String() : "Match Pondera to the " + deskName(), restoreText, "Cancel" };
            if (plan.channels < 1)
                return { {}, restoreText, "Cancel" };
            return { (planMode == 0 ? "Apply to the " : "Send to the ") + deskName(), restoreText, "Cancel" };
        }
        case Page::working:
            return {};
        case Page::status:
            // A desk found going through Pondera switches like one it set up.
            if (! originalSaved() && ! verdict.statusOnly)
                return { {}, {}, "Close" };
            return { through ? "Desk only (bypass Pondera)" : "Back through Pondera",
                     originalSaved() ? "Restore original routing" : "", "Close" };
        case Page::error:
            return { readBackPending || rereadPending ? "Read again" : "Try again",
                     console.ip.isNotEmpty() && originalSaved() ? "Restore original routing" : "", "Close" };
    }
    return {};
}

void Core::setPage (Page p)
{
    page = p;
    if (p != Page::error)
        problems.clear();
    if (p == Page::searching || p == Page::reading)
        detail = {};
    if (p == Page::choose)
    {
        title = consoles.empty() ? "No " + deskName() + " answered" : "Choose your " + deskName();
        detail = consoles.empty() ? juce::String ("Connect the desk's network port (Ethernet) to the same network as this "
                                                  "computer, or straight to it with a cable.")
                                  : juce::String();
    }
    if (onChanged)
        onChanged();
}

void Core::post (std::function<void (Core&)> result)
{
    // The flag, not the core, travels to the message thread: a panel closed
    // while its job ran is gone by the time the result would land.
    juce::MessageManager::callAsync ([flag = alive, self = this, r = std::move (result)]
    {
        if (flag->load())
            r (*self);
    });
}

void Core::startJob (DeskJob::Work work)
{
    job.reset();
    job = std::make_unique<DeskJob> (std::move (work));
    job->start();
}

void Core::report (const juce::String& t, const juce::String& d, bool ok, bool deskThrough)
{
    if (onReport)
        onReport ({ t, d, ok, deskThrough });
}

void Core::search (const juce::String& typedIp)
{
    readBackPending = false;
    rereadPending = false;
    const auto ip = typedIp.trim();
    title = ip.isNotEmpty() ? "Looking for the " + deskName() + " at " + ip + "..."
                            : "Looking for a " + deskName() + " on the network...";
    setPage (Page::searching);
    startJob ([this, ip] (const std::function<bool()>& shouldStop)
    {
        auto found = desk->discover (searchMs, ip, shouldStop);
        post ([found] (Core& core)
        {
            core.consoles = found;
            if (found.size() == 1)
                core.read (found.front());
            else
                core.setPage (Page::choose);
        });
    });
}

void Core::read (const wing::Console& chosen)
{
    // What an earlier version saved for this desk under another key is
    // taken over before anything is looked up, so a renamed desk is still
    // the desk that was set up; the address it remembered is kept first.
    deskmemory::keepFormerAddress (settings, prefix());
    deskmemory::adoptFormerKeys (settings, *desk, chosen, settings.getValue (prefix() + ".ip"),
                                 settings.getValue (prefix() + ".serial"));
    console = chosen;
    readBackPending = false;
    rereadPending = false;
    settings.setValue (prefix() + ".ip", console.ip);
    settings.setValue (prefix() + ".serial", console.serial);
    settings.setValue (prefix() + ".name", deskName());
    settings.setValue (prefix() + ".deskName", console.name);
    memory = deskmemory::loadMemory (settings, *desk, console.serial);

    progress = 0.0f;
    title = "Reading the routing of the " + deskName() + "...";
    setPage (Page::reading);

    startJob ([this, ip = console.ip, applied = memory.record.applied] (const std::function<bool()>& shouldStop)
    {
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        juce::ValueTree tree;
        juce::String error;
        const bool ok = desk->read (link, tree, error, [this] (float v) { progress = v; });
        // Whether the desk still shows what Pondera set: asked of the desk
        // itself, since a routing tree holds no paths.
        const int shown = ok ? wing::countShown (link, applied) : 0;
        post ([ok, tree, error, shown] (Core& core)
        {
            if (! ok)
            {
                core.title = "Couldn't read the " + core.deskName();
                core.detail = error;
                core.setPage (Page::error);
                return;
            }
            core.readDone (tree, shown);
        });
    });
}

void Core::readDone (const juce::ValueTree& tree, int shown)
{
    state = tree;
    memory = deskmemory::loadMemory (settings, *desk, console.serial);
    original = memory.tree.isValid() ? memory.tree : state;

    const int last = settings.getIntValue (deskmemory::lastChannelKey (prefix(), console.serial), 0);
    lastChannel = deskmemory::chooseLastChannel (last, desk->suggestedLast (state), hostChannels, desk->numChannels());

    const deskmemory::Seen seen { console, deskmemory::fitOf (*desk, state),
                                  desk->onlySwitches (desk->planThrough (state, lastChannel)), shown };
    verdict = deskmemory::judge (memory, seen);
    canRestore = verdict.restorable;
    // A kept original that is not this desk's: say so, and let it be read again.
    rereadPending = memory.original == deskmemory::Fit::usable && ! verdict.restorable;

    switch (action)
    {
        case Action::copyNames:
        {
            action = Action::setUp;
            const auto names = desk->names (state);
            if (onNames)
                onNames (names);
            title = "Names copied from the " + deskName();
            detail = "Each strip is named after the desk channel it hears. Nothing on the desk changed.";
            setPage (Page::status);
            return;
        }
        case Action::mirror:
        case Action::push:
            planMode = action == Action::mirror ? 2 : 1;
            action = Action::setUp;
            showPlan();
            return;
        case Action::setUp:
            break;
    }
    planMode = 0;
    if (verdict.statusOnly)
        showSetUpStatus();
    else
        showPlan();
}

void Core::showSetUpStatus()
{
    through = desk->isSwitchedThrough (state);
    if (! verdict.restorable)
    {
        // Found going through Pondera: the same bypass as a desk it set up,
        // but nothing of it to restore.
        if (! memory.throughSeen.isValid())
            settings.setValue (pendingKey(), true);
        deskmemory::keepThroughSeen (settings, *desk, console.serial, state);
        original = state;
    }
    title = through ? "Through Pondera" : "Desk only";
    detail = "Channels 1 to " + juce::String (lastChannel) + " are set up for Pondera.";
    if (! verdict.restorable)
        detail << " " << (memory.original == deskmemory::Fit::usable
                              ? deskmemory::mismatchText (verdict.match, deskName(), memory, console)
                              : "Pondera didn't keep this desk's routing from before, so Restore can't put it back.");

    // A green status comes with Pondera's strips matched to the desk: the
    // host never had them when the read after an apply failed, or when the
    // desk was found going through Pondera.
    if (through && settings.getBoolValue (pendingKey(), false))
    {
        juce::StringArray notes;
        const auto strips = desk->strips (state, notes);
        if (! strips.empty() && onMirror)
            onMirror (strips);
        settings.removeValue (pendingKey());
        setPage (Page::status);
        report (deskName() + " set up", juce::String ((int) strips.size()) + " channels go through Pondera", true, true);
        return;
    }
    setPage (Page::status);
}

juce::String Core::pendingKey() const
{
    return deskmemory::stripsPendingKey (prefix(), console.serial);
}

juce::String Core::notRestorableText() const
{
    if (canRestore || verdict.savesOnApply)
        return {};
    if (memory.original == deskmemory::Fit::usable)
        return deskmemory::mismatchText (verdict.match, deskName(), memory, console)
             + " This desk's own routing won't be saved, so after Apply Restore can't put it back.";
    const juce::String damaged = memory.original == deskmemory::Fit::damaged ? "The saved original routing is damaged, and the " : "The ";
    return damaged + deskName() + " already listens to Pondera, so its routing from before isn't known: "
           "after Apply, Restore can't put it back.";
}

void Core::startMode (Action a, const juce::String& typedIp)
{
    action = a;
    if (console.ip.isEmpty())
        search (typedIp);
    else
        read (console);
}

void Core::setLastChannel (int last)
{
    lastChannel = last;
    showPlan();
}

void Core::showPlan()
{
    std::vector<Line> out;
    if (planMode == 2)
    {
        juce::StringArray notes;
        mirrorStrips = desk->strips (state, notes);
        title = juce::String ((int) mirrorStrips.size()) + " Pondera strips will match the " + deskName();
        detail = "Nothing on the desk changes.";
        const auto io = desk->ioWord();
        if (! mirrorStrips.empty())
        {
            out.push_back ({ "Pondera strips, in desk order", Tone::green, true });
            for (const auto& s : mirrorStrips)
                out.push_back ({ juce::String (s.channel) + "  " + s.name + wideDot + "listens to " + io + " out "
                                     + sideText (s.listensTo, s.listensStereo) + (s.listensStereo ? " (stereo)" : " (mono)")
                                     + arrow + "returns on " + io + " in " + sideText (s.returnsOn, s.returnsStereo)
                                     + (s.returnsStereo ? " (stereo)" : " (mono)"),
                                 Tone::text, false });
        }
        if (! notes.isEmpty())
        {
            out.push_back ({ "Not through the computer", Tone::quiet, true });
            for (const auto& n : notes)
                out.push_back ({ n, Tone::quiet, false });
        }
        out.push_back ({ "Strips get the desk's names; Main L/R and buses are off (the desk mixes)", Tone::quiet, true });
    }
    else
    {
        if (planMode == 0)
        {
            plan = desk->planThrough (state, lastChannel);
            title = juce::String (plan.channels) + (plan.channels == 1 ? " channel" : " channels") + " will go through Pondera";
            detail = desk->throughDetail();
        }
        else
        {
            const auto host = getHostStrips ? getHostStrips() : std::vector<wing::Strip>();
            plan = desk->planFromPondera (state, host);
            title = juce::String (plan.channels) + (plan.channels == 1 ? " desk channel follows" : " desk channels follow")
                  + " Pondera";
            detail = "Each desk channel's Alt becomes its Pondera strip's return.";
            if (plan.channels == 0 && plan.left.isEmpty())
                plan.left.add ("No Pondera strip is linked to a desk channel yet. Use " + deskName()
                               + " -> Pondera first, or set it up through Pondera.");
        }
        if (plan.channels > 0)
        {
            out.push_back ({ "Through Pondera", Tone::green, true });
            for (const auto& l : plan.lines)
                out.push_back ({ l, Tone::text, false });
        }
        if (! plan.left.isEmpty())
        {
            out.push_back ({ "Left as they are", Tone::quiet, true });
            for (const auto& n : plan.left)
                out.push_back ({ n, Tone::quiet, false });
        }
        if (! plan.notes.isEmpty())
        {
            out.push_back ({ planMode == 1 ? juce::String ("Check these") : desk->ioWord() + " outputs that change", Tone::amber, true });
            for (const auto& w : plan.notes)
                out.push_back ({ w, Tone::amber, false });
        }
        // What to check on the desk changes no output: it never stands under
        // the outputs that change.
        auto checks = plan.checks;
        if (planMode == 0 && plan.channels > 0 && notRestorableText().isNotEmpty())
            checks.add (notRestorableText());
        if (! checks.isEmpty())
        {
            if (planMode != 1 || plan.notes.isEmpty())
                out.push_back ({ "Check these", Tone::amber, true });
            for (const auto& w : checks)
                out.push_back ({ w, Tone::amber, false });
        }
        out.push_back ({ "Not touched: EQ, dynamics, faders, sends, scenes", Tone::quiet, true });
    }
    planLines = std::move (out);
    setPage (Page::planning);
}

void Core::matchStrips()
{
    if (onMirror)
        onMirror (mirrorStrips);
    title = "Pondera matches the " + deskName();
    detail = juce::String ((int) mirrorStrips.size()) + " strips now listen and return exactly as the desk routes them.";
    planMode = 0;
    setPage (Page::status);
}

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
    if (deskmemory::keepOriginal (settings, *desk, console, state))
    {
        original = state.createCopy();
        canRestore = true;
        memory = deskmemory::loadMemory (settings, *desk, console.serial);
    }
    else if (memory.original == deskmemory::Fit::usable && ! canRestore && memory.hasRecord
             && console.name != memory.record.name)
    {
        deskmemory::recordOtherDesk (settings, *desk, console.serial, console.name);
    }
    readBackPending = false;
    rereadPending = false;
    settings.setValue (deskmemory::lastChannelKey (prefix(), console.serial), lastChannel);
    const auto sent = deskmemory::routingChanges (*desk, plan, state, lastChannel);

    startJob ([this, ip = console.ip, p = plan, s = state, sent] (const std::function<bool()>& shouldStop) mutable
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
        post ([ok, n, p, found, strips, readOk, readError, confirmed] (Core& core)
        {
            core.plan = p;
            core.applyDone (ok, n, found, strips, readOk, readError, confirmed);
        });
    });
}

void Core::applyDone (bool ok, int n, const juce::StringArray& found, const std::vector<wing::Strip>& strips,
                      bool readOk, const juce::String& readError, const std::vector<wing::Change>& confirmed)
{
    // What the desk confirmed is what ties the kept original to it from now on.
    if (canRestore)
        deskmemory::recordApplied (settings, *desk, console.serial, confirmed);
    memory = deskmemory::loadMemory (settings, *desk, console.serial);

    if (! ok && deskmemory::outcomeUnknown (found))
    {
        // Sent, but never confirmed: the desk may hold all of it, some or none.
        settings.setValue (pendingKey(), true);
        rereadPending = true;
        title = "The " + deskName() + " stopped answering, so what it took isn't known";
        detail = "Pondera sent the changes, but the desk didn't answer when they were checked. Pondera reads the desk "
                 "again as soon as it answers.";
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
           + (canRestore ? juce::String ("The desk's original routing is saved.")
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

void Core::switchMode()
{
    readBackPending = false;
    const bool t = ! through;
    progress = 0.0f;
    title = through ? "Switching to the desk only..." : "Switching to Pondera...";
    setPage (Page::working);
    const auto p = desk->planSwitch (original, lastChannel, t);

    startJob ([this, ip = console.ip, p, t] (const std::function<bool()>& shouldStop)
    {
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        juce::StringArray found;
        const bool ok = wing::apply (link, p, found, [this] (float v) { progress = v; }, deskWord());
        post ([ok, t, found] (Core& core)
        {
            if (! ok)
            {
                core.title = "The switch didn't fully go through";
                core.detail = core.desk->bypassHelp();
                core.problems = found;
                core.setPage (Page::error);
                return;
            }
            core.through = t;
            core.title = t ? "Through Pondera" : "Desk only";
            core.detail = t ? "Every set-up channel listens to Pondera again."
                            : "Every channel listens to its own mic. Pondera is bypassed.";
            core.setPage (Page::status);
            core.report (core.deskName() + (t ? ": through Pondera" : ": desk only"), core.detail, t, t);
        });
    });
}

namespace
{
/** What a restore job found. */
struct RestoreOutcome
{
    enum class Kind { readFailed, notThisDesk, sent } kind = Kind::sent;
    deskmemory::Match match = deskmemory::Match::same;
    bool ok = false;
    juce::StringArray problems;
};
} // namespace

void Core::restore()
{
    memory = deskmemory::loadMemory (settings, *desk, console.serial);
    if (memory.original != deskmemory::Fit::usable)
    {
        // Restoring from the last read would "restore" the desk to how it is
        // now and then forget that Pondera ever changed it.
        title = "Couldn't restore the original routing";
        detail = memory.original == deskmemory::Fit::damaged
                     ? "The saved original routing of the " + deskName()
                           + " is damaged, so Pondera can't put it back. Set the routing on the desk by hand."
                 : memory.original == deskmemory::Fit::listensToComputer
                     ? "The saved routing of the " + deskName() + " already listens to Pondera, so it can't put the "
                           "desk back on its own inputs. Nothing on the desk was changed. Set the routing on the desk by hand."
                     : "No original routing of the " + deskName() + " is saved.";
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
            const deskmemory::Seen seen { c, deskmemory::fitOf (*desk, current),
                                          desk->onlySwitches (desk->planThrough (current, last)),
                                          wing::countShown (link, m.record.applied) };
            out.match = deskmemory::judge (m, seen).match;
            if (out.match != deskmemory::Match::same)
                out.kind = RestoreOutcome::Kind::notThisDesk;
            else
                out.ok = wing::apply (link, desk->planRestore (m.tree, current), out.problems,
                                      [this] (float v) { progress = 0.5f + 0.5f * v; }, deskWord());
        }
        post ([out] (Core& core)
        {
            const auto name = core.deskName();
            if (out.kind == RestoreOutcome::Kind::readFailed)
            {
                core.title = "Nothing was changed on the " + name;
                core.detail = "Pondera couldn't read the desk, so it sent nothing. Its original routing is still saved: "
                              "try again when the desk answers.";
                core.problems = out.problems;
                core.setPage (Page::error);
                return;
            }
            if (out.kind == RestoreOutcome::Kind::notThisDesk)
            {
                core.canRestore = false;
                core.rereadPending = true;
                core.title = out.match == deskmemory::Match::otherDesk ? "This isn't the " + name + " Pondera set up"
                                                                       : "The " + name + " doesn't show Pondera's routing";
                core.detail = deskmemory::mismatchText (out.match, name, core.memory, core.console) + " Nothing was changed.";
                core.setPage (Page::error);
                return;
            }
            if (! out.ok)
            {
                const bool unknown = deskmemory::outcomeUnknown (out.problems);
                core.rereadPending = unknown;
                core.title = unknown ? "The " + name + " stopped answering, so what went back isn't known"
                                     : juce::String ("Some of the original routing didn't go back");
                core.detail = unknown ? juce::String ("The original routing is still saved. Read the desk again when it answers.")
                                      : juce::String ("Check these on the desk.");
                core.problems = out.problems;
                core.setPage (Page::error);
                return;
            }
            deskmemory::forget (core.settings, core.prefix(), core.console.serial);
            core.memory = {};
            core.verdict = {};
            core.canRestore = false;
            core.through = false;
            core.title = "Original routing restored";
            core.detail = "The " + name + " is back exactly as it was before Pondera set it up.";
            core.setPage (Page::status);
            core.report (name + " restored", "Its original routing is back", true, false);
        });
    });
}
} // namespace cindral::deskpanel
