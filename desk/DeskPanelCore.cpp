/*
 * Drives the desk setup panel: it finds a desk, reads its routing, judges whether the routing kept
 * from before belongs to it, and shows either a plan or the status of a finished set-up. Network
 * work runs in a job that posts its result back to the message thread, where the members are
 * updated and the page is set. A search leads to a read, and the end of the read branches on the
 * action chosen when the panel was started. The verdict from that read then steers the buttons,
 * the warnings and what may be restored, so it must be settled before a page is shown.
 */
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
} // namespace

juce::String consoleButtonText (const juce::String& family, const wing::Console& desk)
{
    // A WING shows its model through a lookup and leaves out an empty name, so there are no two
    // dots in a row. Other families show their three fields as they come.
    if (family == "WING")
    {
        juce::StringArray parts { deskmemory::wingModelName (desk.model) };
        if (desk.name.isNotEmpty())
            parts.add (desk.name);
        parts.add (desk.ip);
        return parts.joinIntoString (dot);
    }
    return desk.model + dot + desk.name + dot + desk.ip;
}

juce::String sideText (int channel, bool stereo)
{
    // Channel 3 gives "3/4" in stereo and "3" in mono.
    return stereo ? juce::String (channel) + "/" + juce::String (channel + 1) : juce::String (channel);
}

float progressWidth (float progress, float trackWidth)
{
    // At least 2% of the track is filled, so the bar can be seen before the first progress
    // arrives: a 200 wide track starts at 4, not 0.
    return trackWidth * juce::jlimit (0.02f, 1.0f, progress);
}

Core::Core (juce::PropertiesFile& s, int host, std::unique_ptr<remote::Desk> driver, int p)
    : settings (s), hostChannels (host), desk (std::move (driver)), port (p),
      alive (std::make_shared<std::atomic<bool>> (true))
{
    // Goes through the member, since `driver` was moved from in the initialiser list.
    settings.setValue ("remote.family", desk->family());
}

Core::~Core()
{
    // The flag drops first, so that a result already queued is discarded when it runs. The job
    // then goes before the members are destroyed, because its work reaches `desk` and `progress`
    // through a raw `this`.
    alive->store (false);
    job.reset();
}

juce::String Core::deskName() const
{
    return remote::deskName (*desk, console);
}

juce::String Core::shownFamily() const
{
    // For display only: the settings and the comparisons in this code keep using the plain family
    // name.
    return desk->family() == "X32" ? juce::String ("X32 / M32") : desk->family();
}

juce::StringArray Core::consoleButtonTexts() const
{
    juce::StringArray texts;
    for (const auto& c : consoles)
        texts.add (consoleButtonText (desk->family(), c));
    return texts;
}

// The texts are the main action, the second action and the closing one; an empty text means there
// is nothing to offer in that place. They must agree with what tryAgain() and second() do for the
// same flags, since those look at the flags again instead of being told which text was shown.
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
            // planMode is 0 for sending the desk through Pondera, 1 for making the desk follow
            // Pondera's strips, and 2 for matching the strips to the desk, which sends nothing.
            if (planMode == 2)
                return { mirrorStrips.empty() ? juce::String() : "Match Pondera to the " + deskName(), restoreText, "Cancel" };
            if (plan.channels < 1)
                return { {}, restoreText, "Cancel" };
            return { (planMode == 0 ? "Apply to the " : "Send to the ") + deskName(), restoreText, "Cancel" };
        }
        case Page::working:
            // Nothing is offered while changes are going out.
            return {};
        case Page::status:
            // A desk found going through Pondera switches like one it set up.
            if (! originalSaved() && ! verdict.statusOnly)
                return { {}, {}, "Close" };
            return { through ? "Desk only (bypass Pondera)" : "Back through Pondera",
                     originalSaved() ? "Restore original routing" : "", "Close" };
        case Page::error:
            // Either pending flag makes tryAgain() read the known desk; without them it searches
            // afresh.
            return { readBackPending || rereadPending ? "Read again" : "Try again",
                     console.ip.isNotEmpty() && originalSaved() ? "Restore original routing" : "", "Close" };
    }
    return {};
}

// Callers set title, detail and problems before calling this, as onChanged fires at the end and
// listeners should find the finished state. Problems survive only on the error page, and detail is
// wiped when a search or read begins. The choose page writes its own title and detail from the
// list of consoles, so that list must be stored first.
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
        // The test and the call happen in one message thread callback, so a core that is destroyed
        // on that thread can't disappear between them.
        if (flag->load())
            r (*self);
    });
}

void Core::startJob (DeskJob::Work work)
{
    // The earlier job is let go before the next one is made, so the core doesn't hold two jobs
    // working on the same desk.
    job.reset();
    job = std::make_unique<DeskJob> (std::move (work));
    job->start();
}

void Core::report (const juce::String& t, const juce::String& d, bool ok, bool deskThrough)
{
    if (onReport)
        onReport ({ t, d, ok, deskThrough });
}

// Looks for desks at the typed address, or on the whole network when it is blank. Exactly one
// answer goes straight on to read(); none or several end on the choose page. The pending flags are
// dropped, since they belong to the desk that was being dealt with before.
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
    // These overwrite the previous address and serial, which adoptFormerKeys() had to be given
    // first to recognise a desk saved under them.
    settings.setValue (prefix() + ".ip", console.ip);
    settings.setValue (prefix() + ".serial", console.serial);
    settings.setValue (prefix() + ".name", deskName());
    settings.setValue (prefix() + ".deskName", console.name);
    memory = deskmemory::loadMemory (settings, *desk, console.serial);

    progress = 0.0f;
    title = "Reading the routing of the " + deskName() + "...";
    setPage (Page::reading);

    // The address and the memory are copied into the job, so the worker doesn't read members that
    // the message thread may change meanwhile.
    startJob ([this, ip = console.ip, m = memory] (const std::function<bool()>& shouldStop)
    {
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        juce::ValueTree tree;
        juce::String error;
        const bool ok = desk->read (link, tree, error, [this] (float v) { progress = v; });
        // Whether the desk still shows what Pondera set: asked of the desk
        // itself, since a routing tree holds no paths.
        const auto toShow = ok ? deskmemory::valuesToShow (*desk, m.record, m.tree, tree) : std::vector<wing::Change>();
        // Uses the link that is still open from the read. The verdict rests on both numbers, how
        // many values were asked for and how many the desk shows, so they travel together to
        // readDone().
        const int shown = ok ? wing::countShown (link, toShow) : 0;
        post ([ok, tree, error, n = (int) toShow.size(), shown] (Core& core)
        {
            if (! ok)
            {
                core.title = "Couldn't read the " + core.deskName();
                core.detail = error;
                core.setPage (Page::error);
                return;
            }
            core.readDone (tree, n, shown);
        });
    });
}

// Everything a page relies on is worked out here in a fixed order: the stored memory, the last
// channel, the verdict, what became of changes sent earlier, and then the page itself. The verdict
// needs the last channel, since it looks at the plan made from it, and settleWhatWasSent() needs
// the verdict.
void Core::readDone (const juce::ValueTree& tree, int toShow, int shown)
{
    state = tree;
    memory = deskmemory::loadMemory (settings, *desk, console.serial);
    // Without a kept routing, the one just read stands in as the original, so switchNow() has
    // something to plan from.
    original = memory.tree.isValid() ? memory.tree : state;

    // Gives 0 when nothing was stored for this serial. The desk's own suggestion and the channel
    // counts of host and desk are then there to choose from.
    const int last = settings.getIntValue (deskmemory::lastChannelKey (prefix(), console.serial), 0);
    lastChannel = deskmemory::chooseLastChannel (last, desk->suggestedLast (state), hostChannels, desk->numChannels());

    const deskmemory::Seen seen { console, deskmemory::fitOf (*desk, state),
                                  desk->onlySwitches (desk->planThrough (state, lastChannel)), toShow, shown };
    verdict = deskmemory::judge (memory, seen);
    canRestore = verdict.restorable;
    // A kept original that is not this desk's: say so, and let it be read again.
    rereadPending = memory.original == deskmemory::Fit::usable && ! verdict.restorable;
    answeredAgain.clear();
    const auto known = settleWhatWasSent();

    // An action serves one read: each special case puts it back to setUp, so that the next read,
    // such as a retry, follows the ordinary path.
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
    // Set after the page, since showPlan() and showSetUpStatus() write their own detail. Their
    // onChanged has already fired by then, so it has to fire again.
    if (known.isNotEmpty())
    {
        detail = known;
        if (onChanged)
            onChanged();
    }
}

// Works out what became of changes that went out before the desk stopped answering, by comparing
// its present routing with the kept original. Gives the sentence to show, or an empty string when
// nothing is open or the desk isn't known to be the original's. In that last case a difference
// would prove nothing about what was sent.
juce::String Core::settleWhatWasSent()
{
    const auto sent = memory.record.sent;
    if (sent.empty() || verdict.match != deskmemory::Match::same || memory.original != deskmemory::Fit::usable)
        return {};
    // The desk is the original's and shows nothing but the original's values
    // and Pondera's: where it differs from the original, it took the change.
    const auto differs = desk->planRestore (memory.tree, state).changes;
    std::vector<wing::Change> took;
    for (const auto& c : sent)
        if (std::any_of (differs.begin(), differs.end(), [&] (const wing::Change& d) { return d.path == c.path; }))
            took.push_back (c);
    deskmemory::recordOutcome (settings, *desk, console.serial, sent, took, {});
    // Loaded again so that the member reflects the outcome just recorded.
    memory = deskmemory::loadMemory (settings, *desk, console.serial);

    const auto on = desk->isSwitchedThrough (state) ? juce::String ("listens to Pondera")
                                                    : juce::String ("still listens to its own inputs");
    answeredAgain.clear();
    if (took.size() == sent.size())
    {
        answeredAgain.add ("It took every routing change Pondera sent, and it " + on + ".");
    }
    else
    {
        answeredAgain.add ("It took " + juce::String ((int) took.size()) + " of the " + juce::String ((int) sent.size())
                           + " routing changes Pondera sent, and it " + on + ".");
        answeredAgain.add ("Apply to finish the set-up, or Restore to put its original routing back.");
    }
    // Joins the first sentence to the introduction by lowering its first letter: "It took
    // every..." becomes "...answers again: it took every...".
    return "The " + deskName() + " answers again: " + answeredAgain[0].substring (0, 1).toLowerCase()
         + answeredAgain.joinIntoString (" ").substring (1);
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
    if (verdict.match == deskmemory::Match::renamed)
        detail << " This " << deskName() << " is named \"" << console.name << "\": Pondera keeps the routing of \""
               << memory.record.name << "\" that was at this address, and asks whether it is that desk before "
               << "anything is sent.";
    if (! verdict.restorable)
    {
        const auto elsewhere = deskmemory::keptElsewhereText (settings, *desk, console.serial);
        detail << " " << (memory.original == deskmemory::Fit::usable
                              ? deskmemory::mismatchText (verdict.match, deskName(), memory, console)
                          : elsewhere.isNotEmpty()
                              ? "Pondera keeps no routing from before for this address. " + elsewhere
                              : juce::String ("Pondera didn't keep this desk's routing from before, so Restore can't put it back."));
    }

    // -1 means nothing was handed over, so no report is made. A count of 0 still reports, because
    // the pending mark was there and has been settled.
    const int handed = handPendingStrips();
    setPage (Page::status);
    if (handed >= 0)
        report (deskName() + " set up", juce::String (handed) + " channels go through Pondera", true, true);
}

int Core::handPendingStrips()
{
    // A green status comes with Pondera's strips matched to the desk: the
    // host never had them when the read after an apply failed, or when the
    // desk was found going through Pondera.
    if (! through || ! settings.getBoolValue (pendingKey(), false))
        return -1;
    juce::StringArray notes;
    // The strips come from the routing already held in `state`, so no network is needed. The
    // pending mark is cleared even if there are none, which keeps the hand-over from repeating on
    // each status.
    const auto strips = desk->strips (state, notes);
    if (! strips.empty() && onMirror)
        onMirror (strips);
    settings.removeValue (pendingKey());
    return (int) strips.size();
}

juce::String Core::pendingKey() const
{
    // Tied to the serial, so strips still owed to one desk aren't handed over when another is
    // read.
    return deskmemory::stripsPendingKey (prefix(), console.serial);
}

// The warning showPlan() adds before an apply. Empty means there is nothing to warn of: the
// original can be restored, or this apply will save it. The cases run from the most favourable
// down, and each one relies on those above having been ruled out.
juce::String Core::notRestorableText() const
{
    if (canRestore)
        return {};
    if (verdict.savesOnApply)
        return verdict.match == deskmemory::Match::routingGone
                   ? "The " + deskName() + " no longer shows the routing Pondera set: it was reset, or changed on the "
                     "desk. Apply saves its routing as it is now in place of the one kept from before, so Restore "
                     "puts this one back."
                   : juce::String();
    if (memory.original == deskmemory::Fit::usable)
        return deskmemory::mismatchText (verdict.match, deskName(), memory, console)
             + " This desk's own routing won't be saved, so after Apply Restore can't put it back.";
    // Both openings run on into the desk's name, so the sentence works with or without the remark
    // about damage.
    const juce::String damaged = memory.original == deskmemory::Fit::damaged ? "The saved original routing is damaged, and the " : "The ";
    const auto elsewhere = deskmemory::keptElsewhereText (settings, *desk, console.serial);
    return damaged + deskName() + " already listens to Pondera, so its routing from before isn't known: "
           "after Apply, Restore can't put it back." + (elsewhere.isNotEmpty() ? " " + elsewhere : juce::String());
}

void Core::startMode (Action a, const juce::String& typedIp)
{
    // Kept until readDone() uses it, so it survives a search and a choice of desk in between.
    action = a;
    if (console.ip.isEmpty())
        search (typedIp);
    else
        read (console);
}

void Core::setLastChannel (int last)
{
    // Plans again from the routing already read, without asking the desk. The choice is written to
    // the settings when the plan is applied, not here.
    lastChannel = last;
    showPlan();
}

// Builds the plan and its lines from `state` and sends nothing. It can run again after a changed
// setting, because the lines are collected in a fresh list and replace the old ones at the end.
void Core::showPlan()
{
    std::vector<Line> out;
    if (planMode == 2)
    {
        juce::StringArray notes;
        // Kept as a member because matchStrips() hands over exactly these strips, the ones the
        // user was shown.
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
            // Explains an empty plan, also when no host strips could be fetched; the footer then
            // offers no send button.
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
        // With no channels in the plan there is no Apply button, so a warning about what follows
        // an apply would be out of place.
        if (planMode == 0 && plan.channels > 0 && notRestorableText().isNotEmpty())
            checks.add (notRestorableText());
        if (planMode == 0 && ! answeredAgain.isEmpty())
        {
            // What Pondera knows now of an apply the desk stopped answering during.
            out.insert (out.begin(), { "The " + deskName() + " answers again", Tone::amber, true });
            // Goes backwards because each line is inserted right under the heading: for A and B, B
            // goes in first and A then pushes it down, leaving heading, A, B.
            for (int i = answeredAgain.size(); --i >= 0;)
                out.insert (out.begin() + 1, { answeredAgain[i], Tone::amber, false });
        }
        if (! checks.isEmpty())
        {
            // When planMode is 1 the notes have already opened a "Check these" heading, so the
            // checks continue under it. A heading of their own is needed only if there were no
            // notes.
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

// Changes Pondera's side alone: the strips go to the host and nothing is sent to the desk.
void Core::matchStrips()
{
    if (onMirror)
        onMirror (mirrorStrips);
    title = "Pondera matches the " + deskName();
    detail = juce::String ((int) mirrorStrips.size()) + " strips now listen and return exactly as the desk routes them.";
    planMode = 0;
    setPage (Page::status);
}

void Core::switchMode()
{
    // switchNow() makes no check of its own that the desk is the right one, so the switch is
    // handed over as a step to run instead of being called directly.
    withUsersWord ([this] { switchNow(); });
}

void Core::switchNow()
{
    readBackPending = false;
    // The target is fixed here and carried through the job. `through` itself changes only once the
    // desk has taken the switch, so after a failure it still holds the earlier mode.
    const bool t = ! through;
    progress = 0.0f;
    title = through ? "Switching to the desk only..." : "Switching to Pondera...";
    setPage (Page::working);
    // Planned from the original, not from the latest state, and before the job starts, so the
    // worker gets a finished plan by value.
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
            // Must follow the line above, as strips are handed over only while `through` is set. A
            // switch to the desk alone leaves them pending.
            core.handPendingStrips();
            core.title = t ? "Through Pondera" : "Desk only";
            core.detail = t ? "Every set-up channel listens to Pondera again."
                            : "Every channel listens to its own mic. Pondera is bypassed.";
            core.setPage (Page::status);
            core.report (core.deskName() + (t ? ": through Pondera" : ": desk only"), core.detail, t, t);
        });
    });
}
} // namespace cindral::deskpanel
