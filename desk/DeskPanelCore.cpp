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

bool Core::originalSaved() const
{
    return deskmemory::loadOriginal (settings, prefix(), console.serial).present;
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
            // A saved original can always be put back, also while a plan cut
            // off half-way waits to be applied again.
            const juce::String restoreText = originalSaved() ? "Restore original routing" : "";
            if (planMode == 2)
                return { mirrorStrips.empty() ? juce::String() : "Match Pondera to the " + deskName(), restoreText, "Cancel" };
            if (plan.channels < 1)
                return { {}, restoreText, "Cancel" };
            return { (planMode == 0 ? "Apply to the " : "Send to the ") + deskName(), restoreText, "Cancel" };
        }
        case Page::working:
            return {};
        case Page::status:
            if (! originalSaved())
                return { {}, {}, "Close" };
            return { through ? "Desk only (bypass Pondera)" : "Back through Pondera", "Restore original routing", "Close" };
        case Page::error:
            return { readBackPending ? "Read again" : "Try again",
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
    // the desk that was set up.
    deskmemory::adoptFormerKeys (settings, prefix(), chosen, settings.getValue (prefix() + ".ip"),
                                 settings.getValue (prefix() + ".serial"));
    console = chosen;
    readBackPending = false;
    settings.setValue (prefix() + ".ip", console.ip);
    settings.setValue (prefix() + ".serial", console.serial);
    settings.setValue (prefix() + ".name", deskName());
    settings.setValue (prefix() + ".deskName", console.name);

    progress = 0.0f;
    title = "Reading the routing of the " + deskName() + "...";
    setPage (Page::reading);

    startJob ([this, ip = console.ip] (const std::function<bool()>& shouldStop)
    {
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        juce::ValueTree tree;
        juce::String error;
        const bool ok = desk->read (link, tree, error, [this] (float v) { progress = v; });
        post ([ok, tree, error] (Core& core)
        {
            if (! ok)
            {
                core.title = "Couldn't read the " + core.deskName();
                core.detail = error;
                core.setPage (Page::error);
                return;
            }
            core.state = tree;
            const auto saved = deskmemory::loadOriginal (core.settings, core.prefix(), core.console.serial);
            core.original = saved.tree.isValid() ? saved.tree : core.state;

            const int last = core.settings.getIntValue (deskmemory::lastChannelKey (core.prefix(), core.console.serial), 0);
            core.lastChannel = deskmemory::chooseLastChannel (last, core.desk->suggestedLast (core.state),
                                                              core.hostChannels, core.desk->numChannels());
            switch (core.action)
            {
                case Action::copyNames:
                {
                    core.action = Action::setUp;
                    const auto names = core.desk->names (core.state);
                    if (core.onNames)
                        core.onNames (names);
                    core.title = "Names copied from the " + core.deskName();
                    core.detail = "Each strip is named after the desk channel it hears. Nothing on the desk changed.";
                    core.setPage (Page::status);
                    return;
                }
                case Action::mirror:
                case Action::push:
                    core.planMode = core.action == Action::mirror ? 2 : 1;
                    core.action = Action::setUp;
                    core.showPlan();
                    return;
                case Action::setUp:
                    break;
            }
            core.planMode = 0;
            const auto p = core.desk->planThrough (core.state, core.lastChannel);
            // Only a readable saved original means Pondera set this desk up.
            if (saved.tree.isValid() && core.desk->onlySwitches (p))
            {
                core.through = core.desk->isSwitchedThrough (core.state);
                core.title = core.through ? "Through Pondera" : "Desk only";
                core.detail = "Channels 1 to " + juce::String (core.lastChannel) + " are set up for Pondera.";
                core.setPage (Page::status);
                return;
            }
            core.showPlan();
        });
    });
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
        if (! plan.checks.isEmpty())
        {
            if (planMode != 1 || plan.notes.isEmpty())
                out.push_back ({ "Check these", Tone::amber, true });
            for (const auto& w : plan.checks)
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
    // computer has no original Pondera could know: none is stored.
    if (deskmemory::keepOriginal (settings, *desk, console.serial, state))
        original = state.createCopy();
    noOriginalKept = ! deskmemory::loadOriginal (settings, prefix(), console.serial).present
                     && deskmemory::listensToComputer (*desk, state);
    readBackPending = false;
    settings.setValue (deskmemory::lastChannelKey (prefix(), console.serial), lastChannel);

    startJob ([this, ip = console.ip, p = plan, s = state] (const std::function<bool()>& shouldStop) mutable
    {
        const int n = p.channels;
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        juce::StringArray found;
        const bool ok = desk->applyThrough (link, p, s, found, [this] (float v) { progress = 0.9f * v; });
        std::vector<wing::Strip> strips;
        bool readOk = false;
        juce::String readError;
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
        post ([ok, n, p, found, strips, readOk, readError] (Core& core)
        {
            core.plan = p;
            if (! ok)
            {
                core.title = "The " + core.deskName() + " didn't take every change";
                core.detail = "Check the list, then try again. Nothing else on the desk was changed.";
                core.problems = found;
                core.setPage (Page::error);
                return;
            }
            core.through = true;
            if (! readOk)
            {
                // The desk took every change, so it does go through Pondera
                // now; but Pondera's strips were never matched to it, and a
                // green "set up" would hide that.
                core.readBackPending = true;
                core.title = "The " + core.deskName() + " is set up, but it didn't answer when read back";
                core.detail = juce::String (n) + " channels go through Pondera, but Pondera's strips weren't matched "
                              "to the desk. Read it again to match them.";
                core.problems = juce::StringArray (readError);
                core.setPage (Page::error);
                core.report (core.deskName() + " set up",
                             juce::String (n) + " channels go through Pondera, but Pondera's strips weren't matched to "
                             "the desk: reading it back failed. Open the desk setup to read it again.",
                             false, true);
                return;
            }
            core.showApplied (n, strips);
        });
    });
}

void Core::showApplied (int n, const std::vector<wing::Strip>& strips)
{
    readBackPending = false;
    through = true;
    if (! strips.empty() && onMirror)
        onMirror (strips);
    title = "Through Pondera";
    detail = juce::String (n) + " channels now go through Pondera. "
           + (noOriginalKept ? juce::String ("The desk already listened to Pondera when it was read, so its routing "
                                             "from before isn't known and can't be restored.")
                             : juce::String ("The desk's original routing is saved."));
    setPage (Page::status);
    report (deskName() + " set up", juce::String (n) + " channels go through Pondera", true, true);
}

void Core::tryAgain (const juce::String& typedIp)
{
    if (readBackPending && console.ip.isNotEmpty())
        readBack();
    else
        search (typedIp);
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

void Core::restore()
{
    const auto saved = deskmemory::loadOriginal (settings, prefix(), console.serial);
    if (! saved.tree.isValid())
    {
        // Restoring from the last read would "restore" the desk to how it is
        // now and then forget that Pondera ever changed it.
        title = "Couldn't restore the original routing";
        detail = saved.present ? "The saved original routing of the " + deskName()
                                     + " is damaged, so Pondera can't put it back. Set the routing on the desk by hand."
                               : "No original routing of the " + deskName() + " is saved.";
        problems.clear();
        setPage (Page::error);
        return;
    }

    readBackPending = false;
    progress = 0.0f;
    title = "Putting the original routing back...";
    setPage (Page::working);
    startJob ([this, ip = console.ip, o = saved.tree] (const std::function<bool()>& shouldStop)
    {
        wing::Link link (ip, deskPort());
        link.shouldStop = shouldStop;
        juce::ValueTree current;
        juce::String error;
        juce::StringArray found;
        bool ok = desk->read (link, current, error, [this] (float v) { progress = 0.5f * v; });
        if (! ok)
            found.add (error);
        else if (shouldStop())
            ok = false;
        else
            ok = wing::apply (link, desk->planRestore (o, current), found,
                              [this] (float v) { progress = 0.5f + 0.5f * v; }, deskWord());
        post ([ok, found] (Core& core)
        {
            if (! ok)
            {
                core.title = "Some of the original routing didn't go back";
                core.detail = "Check these on the desk.";
                core.problems = found;
                core.setPage (Page::error);
                return;
            }
            core.settings.removeValue (deskmemory::originalKey (core.prefix(), core.console.serial));
            core.settings.removeValue (deskmemory::lastChannelKey (core.prefix(), core.console.serial));
            core.through = false;
            core.title = "Original routing restored";
            core.detail = "The " + core.deskName() + " is back exactly as it was before Pondera set it up.";
            core.setPage (Page::status);
            core.report (core.deskName() + " restored", "Its original routing is back", true, false);
        });
    });
}
} // namespace cindral::deskpanel
