#include "desk/OriginalRule.h"

#include "desk/MemoryIds.h"
#include "desk/PlanApply.h"
#include "reading/Reading.h"

#include <algorithm>

namespace cindral::deskmemory
{
namespace
{
juce::String routingType (const remote::Desk& desk)
{
    return desk.family() == "X32" ? "X32Routing" : "WingRouting";
}

bool samePath (const wing::Change& a, const wing::Change& b)
{
    return a.path == b.path;
}
} // namespace

bool listensToComputer (const remote::Desk& desk, const juce::ValueTree& state)
{
    if (! state.isValid() || ! desk.isSwitchedThrough (state))
        return false;
    juce::StringArray notes;
    return ! desk.strips (state, notes).empty();
}

Fit fitOf (const remote::Desk& desk, const juce::ValueTree& routing)
{
    if (! routing.isValid())
        return Fit::missing;
    if (routing.getType().toString() != routingType (desk))
        return Fit::damaged;
    return listensToComputer (desk, routing) ? Fit::listensToComputer : Fit::usable;
}

juce::String Identity::toText() const
{
    juce::ValueTree tree (ids::originalOf);
    tree.setProperty (ids::ip, ip, nullptr);
    tree.setProperty (ids::name, name, nullptr);
    for (const auto& c : applied)
    {
        juce::ValueTree set (ids::set);
        set.setProperty (ids::path, c.path, nullptr);
        set.setProperty (ids::type, juce::String::charToString (c.value.type), nullptr);
        set.setProperty (ids::value, c.value.type == 's' ? juce::var (c.value.s) : juce::var ((int) c.value.i), nullptr);
        tree.appendChild (set, nullptr);
    }
    for (const auto& o : others)
    {
        juce::ValueTree other (ids::other);
        other.setProperty (ids::name, o, nullptr);
        tree.appendChild (other, nullptr);
    }
    return tree.toXmlString();
}

bool Identity::fromText (const juce::String& text, Identity& out)
{
    const auto xml = reading::xmlFromText (text, reading::limits::deskOriginal);
    if (xml.element == nullptr)
        return false;
    const auto tree = juce::ValueTree::fromXml (*xml.element);
    if (! tree.hasType (ids::originalOf))
        return false;

    Identity read;
    read.ip = tree[ids::ip].toString();
    read.name = tree[ids::name].toString();
    for (const auto& child : tree)
    {
        if (child.hasType (ids::other))
            read.others.addIfNotAlreadyThere (child[ids::name].toString());
        if (! child.hasType (ids::set) || child[ids::path].toString().isEmpty())
            continue;
        // Only the two kinds a plan sets; anything else is not Pondera's.
        const auto type = child[ids::type].toString();
        if (type == "s")
            read.applied.push_back ({ child[ids::path].toString(), wing::osc::Arg::text (child[ids::value].toString()) });
        else if (type == "i")
            read.applied.push_back ({ child[ids::path].toString(), wing::osc::Arg::integer ((int) child[ids::value]) });
    }
    out = std::move (read);
    return true;
}

void addApplied (Identity& record, const std::vector<wing::Change>& confirmed)
{
    for (const auto& c : confirmed)
    {
        const auto at = std::find_if (record.applied.begin(), record.applied.end(),
                                      [&] (const wing::Change& a) { return samePath (a, c); });
        if (at != record.applied.end())
            at->value = c.value;
        else
            record.applied.push_back (c);
    }
}

std::vector<wing::Change> routingChanges (const remote::Desk& desk, const wing::Plan& plan,
                                          const juce::ValueTree& basis, int lastChannel)
{
    // Going desk only and back flips these; the desk is no other desk for it.
    const auto switches = desk.planSwitch (basis, lastChannel, true).changes;
    std::vector<wing::Change> out;
    for (const auto& c : plan.changes)
    {
        const bool isSwitch = c.path == desk.switchPath()
                              || std::any_of (switches.begin(), switches.end(),
                                              [&] (const wing::Change& s) { return samePath (s, c); });
        if (! isSwitch)
            out.push_back (c);
    }
    // A later value at a path wins, as the desk sees it.
    std::vector<wing::Change> unique;
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        if (std::none_of (unique.begin(), unique.end(), [&] (const wing::Change& u) { return samePath (u, *it); }))
            unique.insert (unique.begin(), *it);
    return unique;
}

std::vector<wing::Change> confirmedChanges (const std::vector<wing::Change>& sent, const juce::StringArray& problems)
{
    std::vector<wing::Change> out;
    for (const auto& c : sent)
    {
        const bool named = std::any_of (problems.begin(), problems.end(),
                                        [&] (const juce::String& line) { return line.startsWith (c.path + " ("); });
        if (! named)
            out.push_back (c);
    }
    return out;
}

bool outcomeUnknown (const juce::StringArray& problems)
{
    if (problems.isEmpty())
        return false;
    return std::all_of (problems.begin(), problems.end(), [] (const juce::String& line)
    {
        return line.endsWith (" has no answer)") || line == wing::Link::stoppedText()
               || line == wing::stoppedCheckText();
    });
}

Verdict judge (const Memory& memory, const Seen& seen)
{
    Verdict v;
    if (memory.original != Fit::missing)
    {
        const auto& r = memory.record;
        const bool nameSame = seen.console.name == r.name;
        const bool known = ! memory.hasRecord || seen.console.ip == r.ip || nameSame;
        const bool shows = ! memory.hasRecord || r.applied.empty() ? seen.wired
                                                                   : seen.appliedShown >= (int) r.applied.size();
        const bool another = memory.hasRecord && r.others.contains (seen.console.name);
        if (another || ! known)
            v.match = Match::otherDesk;
        else if (! shows)
            v.match = memory.hasRecord && ! nameSame ? Match::otherDesk : Match::routingGone;
    }
    v.restorable = memory.original == Fit::usable && v.match == Match::same;
    // A kept original that may be this desk's is never written over, nor
    // another desk's: only a missing or worthless one makes room.
    v.savesOnApply = seen.routing == Fit::usable && memory.original != Fit::usable;
    v.statusOnly = seen.wired && (v.restorable || seen.routing == Fit::listensToComputer);
    return v;
}

juce::String mismatchText (Match match, const juce::String& deskName, const Memory& memory, const wing::Console& desk)
{
    const auto& r = memory.record;
    const auto quoted = [] (const juce::String& s) { return juce::String::fromUTF8 ("\xe2\x80\x9c") + s + juce::String::fromUTF8 ("\xe2\x80\x9d"); };
    switch (match)
    {
        case Match::same:
            return {};
        case Match::otherDesk:
            return "Pondera keeps the original routing of the " + deskName
                 + (r.name.isNotEmpty() ? " " + quoted (r.name) : juce::String())
                 + (r.ip.isNotEmpty() ? " that was at " + r.ip : juce::String())
                 + ". This " + deskName + (desk.name.isNotEmpty() ? " (" + quoted (desk.name) + ")" : juce::String())
                 + " isn't that desk, so Pondera won't put that routing on it. The routing stays saved for its own desk.";
        case Match::routingGone:
            return "The " + deskName + " no longer shows the routing Pondera set, so it may be another desk, or its "
                   "routing was changed on the desk. Pondera won't put the saved routing on it; it stays saved.";
    }
    return {};
}
} // namespace cindral::deskmemory
