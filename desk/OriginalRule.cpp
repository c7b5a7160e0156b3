/*
 * Decides whether a routing may be kept as a desk's original and whether a kept one belongs to the
 * desk at hand, working only from values passed in. The evidence grows over an apply:
 * `routingChanges` picks the values that count, `addSent` records them before they leave, and
 * `settleSent` then sorts them into confirmed, unknown and dropped. Later `valuesToShow` lists
 * what the desk should still show, and `judge` weighs the counts in `Seen` against the memory.
 * Changes are matched by path, and problem lines by their wording, so both must stay stable.
 */
#include "desk/OriginalRule.h"

#include "desk/MemoryIds.h"
#include "desk/PlanApply.h"
#include "reading/Reading.h"

#include <algorithm>

namespace cindral::deskmemory
{
namespace
{
// The tree type a routing of this family must carry; any family but X32 counts as WING.
juce::String routingType (const remote::Desk& desk)
{
    return desk.family() == "X32" ? "X32Routing" : "WingRouting";
}

bool samePath (const wing::Change& a, const wing::Change& b)
{
    return a.path == b.path;
}

bool hasPath (const std::vector<wing::Change>& values, const juce::String& path)
{
    return std::any_of (values.begin(), values.end(), [&] (const wing::Change& c) { return c.path == path; });
}

// Matches by path alone: an entry goes even when its value differs from the one in `paths`.
void removePaths (std::vector<wing::Change>& from, const std::vector<wing::Change>& paths)
{
    from.erase (std::remove_if (from.begin(), from.end(), [&] (const wing::Change& c) { return hasPath (paths, c.path); }),
                from.end());
}

// The type letter is stored beside the value because a tree read back from XML holds its
// properties as text; `changeOf` needs the letter to rebuild the same kind of argument.
juce::ValueTree changeElement (const juce::Identifier& type, const wing::Change& c)
{
    juce::ValueTree set (type);
    set.setProperty (ids::path, c.path, nullptr);
    set.setProperty (ids::type, juce::String::charToString (c.value.type), nullptr);
    set.setProperty (ids::value, c.value.type == 's' ? juce::var (c.value.s) : juce::var ((int) c.value.i), nullptr);
    return set;
}

/** Only the two kinds a plan sets; anything else is not Pondera's. */
bool changeOf (const juce::ValueTree& child, wing::Change& out)
{
    // Without a path the value could not be looked up on a desk, so the entry is dropped.
    if (child[ids::path].toString().isEmpty())
        return false;
    const auto type = child[ids::type].toString();
    if (type == "s")
        out = { child[ids::path].toString(), wing::osc::Arg::text (child[ids::value].toString()) };
    else if (type == "i")
        out = { child[ids::path].toString(), wing::osc::Arg::integer ((int) child[ids::value]) };
    else
        return false;
    return true;
}
} // namespace

bool listensToComputer (const remote::Desk& desk, const juce::ValueTree& state)
{
    if (! state.isValid() || ! desk.isSwitchedThrough (state))
        return false;
    // The notes are required by the call but play no part in the answer.
    juce::StringArray notes;
    return ! desk.strips (state, notes).empty();
}

Fit fitOf (const remote::Desk& desk, const juce::ValueTree& routing)
{
    if (! routing.isValid())
        return Fit::missing;
    // Checked before the desk interprets the tree, so `listensToComputer` gets only a tree typed
    // for this desk's family.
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
        tree.appendChild (changeElement (ids::set, c), nullptr);
    for (const auto& c : sent)
        tree.appendChild (changeElement (ids::sent, c), nullptr);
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

    // Filled apart from `out` and moved over at the end, so a failed read leaves the caller's
    // identity alone.
    Identity read;
    read.ip = tree[ids::ip].toString();
    read.name = tree[ids::name].toString();
    for (const auto& child : tree)
    {
        if (child.hasType (ids::other))
            read.others.addIfNotAlreadyThere (child[ids::name].toString());
        // A damaged entry is skipped on its own; the rest of the record still loads.
        wing::Change c;
        if (child.hasType (ids::set) && changeOf (child, c))
            read.applied.push_back (c);
        else if (child.hasType (ids::sent) && changeOf (child, c))
            read.sent.push_back (c);
    }
    out = std::move (read);
    return true;
}

// A known path keeps its position and takes the new value; a new path goes to the end. The list so
// gains no second entry for a path it holds.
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

// With /a=1 applied, sending /a=2 leaves nothing applied at /a and /a=2 under `sent`. `settleSent`
// has to follow once the outcome is in, or the value stays uncertain.
void addSent (Identity& record, const std::vector<wing::Change>& values)
{
    // Until the desk confirms it, a path holds the new value or its old one;
    // an earlier confirmed value there no longer holds for certain.
    removePaths (record.applied, values);
    // A new attempt replaces an unsettled older one at the same path.
    removePaths (record.sent, values);
    record.sent.insert (record.sent.end(), values.begin(), values.end());
}

// Say /a, /b and /c were sent. /a is confirmed, the line for /b ends in "has no answer)" and the
// line for /c ends otherwise: /a moves to the applied values, /b stays sent, and /c leaves the
// sent list without being applied.
void settleSent (Identity& record, const std::vector<wing::Change>& values, const std::vector<wing::Change>& confirmed,
                 const juce::StringArray& problems)
{
    const bool stopped = problems.contains (wing::stoppedCheckText()) || problems.contains (wing::Link::stoppedText());
    std::vector<wing::Change> settled;
    for (const auto& v : values)
    {
        if (hasPath (confirmed, v.path))
        {
            settled.push_back (v);
            continue;
        }
        // The " (" after the path keeps /ch/1 from matching a line about /ch/10.
        const auto line = std::find_if (problems.begin(), problems.end(),
                                        [&] (const juce::String& l) { return l.startsWith (v.path + " ("); });
        // A line naming the path decides by its ending, even in a stopped check. Without such a
        // line the value is unknown only when the check was stopped, since it may not have been
        // reached.
        const bool unknown = line != problems.end() ? line->endsWith (" has no answer)") : stopped;
        if (! unknown)
            settled.push_back (v);
    }
    removePaths (record.sent, settled);
    addApplied (record, confirmed);
}

// With two applied values and three sent ones, of which one path differs from the original, the
// desk must show three values. Without both trees there is nothing to compare, and only the
// applied ones count.
std::vector<wing::Change> valuesToShow (const remote::Desk& desk, const Identity& record,
                                        const juce::ValueTree& original, const juce::ValueTree& current)
{
    auto out = record.applied;
    if (record.sent.empty() || ! original.isValid() || ! current.isValid())
        return out;
    // Where the desk still holds the original's value, the change never landed.
    const auto differs = desk.planRestore (original, current).changes;
    // The switch path is left out because it can flip without any change to the routing, so it
    // says nothing about which desk this is.
    for (const auto& s : record.sent)
        if (s.path != desk.switchPath() && hasPath (differs, s.path))
            out.push_back (s);
    return out;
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
    // Walking backwards meets the last value of a path first, and inserting at the front restores
    // the order: /a=1, /b=2, /a=3 becomes /b=2, /a=3.
    for (auto it = out.rbegin(); it != out.rend(); ++it)
        if (std::none_of (unique.begin(), unique.end(), [&] (const wing::Change& u) { return samePath (u, *it); }))
            unique.insert (unique.begin(), *it);
    return unique;
}

// Relies on problem lines starting with the path and " (". An empty problem list confirms
// everything in `sent`.
std::vector<wing::Change> confirmedChanges (const std::vector<wing::Change>& sent, const juce::StringArray& problems)
{
    std::vector<wing::Change> out;
    // A check cut short names none of the values it never reached.
    if (problems.contains (wing::stoppedCheckText()) || problems.contains (wing::Link::stoppedText()))
        return out;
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
    // No problems means the values were confirmed, yet `all_of` would be true for an empty list.
    if (problems.isEmpty())
        return false;
    return std::all_of (problems.begin(), problems.end(), [] (const juce::String& line)
    {
        return line.endsWith (" has no answer)") || line == wing::Link::stoppedText()
               || line == wing::stoppedCheckText();
    });
}

// First settles which desk this is, then derives what may be done with it. With no original kept,
// the match stays `same`, so the later steps must test the original's fitness too and not rely on
// the match alone.
Verdict judge (const Memory& memory, const Seen& seen)
{
    Verdict v;
    bool recorded = false;
    if (memory.original != Fit::missing)
    {
        const auto& r = memory.record;
        // Without a record there is no name or address to contradict, so both tests pass and only
        // the wiring can speak against the desk.
        const bool nameSame = ! memory.hasRecord || seen.console.name == r.name;
        const bool known = ! memory.hasRecord || seen.console.ip == r.ip || nameSame;
        recorded = memory.hasRecord && ! (r.applied.empty() && r.sent.empty());
        // With five values to show and four shown, the routing counts as gone. If only sent values
        // are on record and none differs from the original, zero of zero counts as shown.
        const bool shows = recorded ? seen.shown >= seen.toShow : seen.wired;
        const bool another = memory.hasRecord && r.others.contains (seen.console.name);
        // Comes first: a name listed among the other desks overrules a matching address and
        // matching values. Otherwise either the name or the address is enough to be known.
        if (another || ! known)
            v.match = Match::otherDesk;
        else if (! shows)
            v.match = nameSame ? Match::routingGone : Match::otherDesk;
        else if (! nameSame)
            // Two desks with the same input blocks show the same values: only
            // the user can tell a renamed desk from another one.
            v.match = Match::renamed;
    }
    const bool mayBeThisDesk = v.match == Match::same || v.match == Match::renamed;
    v.restorable = memory.original == Fit::usable && mayBeThisDesk;
    // A kept original that may be this desk's is never written over, nor
    // another desk's: only a missing or worthless one makes room, or one
    // this very desk (its name, its address) no longer shows anything of:
    // reset, or changed by hand since. Without values on record that desk
    // may be another one of its name, whose original this would be.
    v.savesOnApply = seen.routing == Fit::usable
                     && (memory.original != Fit::usable || (v.match == Match::routingGone && recorded));
    // A wired desk gets the status view even without a restorable original, as long as its routing
    // listens to the computer.
    v.statusOnly = seen.wired && (v.restorable || seen.routing == Fit::listensToComputer);
    return v;
}

// Gives empty text where the match does not rule the desk out. Name and address are woven in only
// when known, so the sentence still reads well without them.
juce::String mismatchText (Match match, const juce::String& deskName, const Memory& memory, const wing::Console& desk)
{
    const auto& r = memory.record;
    const auto quoted = [] (const juce::String& s) { return juce::String::fromUTF8 ("\xe2\x80\x9c") + s + juce::String::fromUTF8 ("\xe2\x80\x9d"); };
    switch (match)
    {
        case Match::same:
        case Match::renamed:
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
    // Reached only by a value outside the enum.
    return {};
}
} // namespace cindral::deskmemory

namespace cindral::deskmemory
{
// Compared in lower case; any other text, an empty one included, gives plain "WING".
juce::String wingModelName (const juce::String& model)
{
    const auto m = model.toLowerCase();
    if (m == "wing-compact")
        return "WING Compact";
    if (m == "wing-rack")
        return "WING Rack";
    return "WING";
}

juce::String modelName (const remote::Desk& desk, const wing::Console& console)
{
    return desk.family() == "X32" ? remote::deskName (desk, console) : wingModelName (console.model);
}

// `seenName` is what the desk answers now, `keptName` the one stored with the original; swapping
// them would reverse the question.
RenameQuestion renameQuestion (const juce::String& deskName, const juce::String& seenName, const juce::String& keptName)
{
    return { "Is this the " + deskName + " Pondera set up?",
             "This " + deskName + " is named \"" + seenName + "\". Pondera keeps the routing of \"" + keptName
                 + "\" that was at this address. Is it the same desk, renamed?",
             { "Same desk, renamed", "Another desk" } };
}
} // namespace cindral::deskmemory
