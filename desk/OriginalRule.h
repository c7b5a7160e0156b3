#pragma once

#include "desk/DeskDriver.h"

#include <juce_data_structures/juce_data_structures.h>

/** The one rule for a desk's original routing: what may be kept as one, and
    whether the desk at hand is the desk a kept one was read from. Pure
    decisions from what is saved and what is on the desk; the desk memory and
    the panel only carry them out. Safe on any thread. */
namespace cindral::deskmemory
{
/** What a routing is worth as an original. */
enum class Fit
{
    usable,             ///< a routing of this family that does not listen to the computer
    missing,            ///< nothing at all
    damaged,            ///< text or a tree that is no routing of this family
    listensToComputer   ///< put back, it would leave the desk silent without Pondera
};

/** True when the desk's channels listen to the computer in `state`: it is
    switched through and its routing implies strips. */
bool listensToComputer (const remote::Desk& desk, const juce::ValueTree& state);

/** The rule, for a routing entering or leaving the memory (Apply, an earlier
    version's keys, loading, Restore). An invalid tree is `missing`. */
Fit fitOf (const remote::Desk& desk, const juce::ValueTree& routing);

/** What ties a kept original to the desk it was read from, beside its key. */
struct Identity
{
    juce::String ip, name;              ///< the desk's address and name when its original was read
    /** Routing values Pondera set on the desk and the desk confirmed, the
        switches left out: the desk must still show them to be that desk. */
    std::vector<wing::Change> applied;
    /** Routing values Pondera sent whose outcome is not known (the desk
        stopped answering before it confirmed them): the desk may show each
        of them or the original's value there, and nothing else. */
    std::vector<wing::Change> sent;
    /** Names of other desks Pondera set up at this address while it kept this
        original: they took over the address, never the original. */
    juce::StringArray others;

    juce::String toText() const;
    /** False for text that is no identity; `out` is then left as it was. */
    static bool fromText (const juce::String& text, Identity& out);
};

/** `record`'s values joined with `confirmed`: a later value at a path wins. */
void addApplied (Identity& record, const std::vector<wing::Change>& confirmed);

/** Counts `values`, about to be sent, toward the record before any of
    them leaves: an apply cut off half-way still ties the desk to its original. */
void addSent (Identity& record, const std::vector<wing::Change>& values);

/** What an apply of `values` came to: the confirmed ones join the applied,
    the ones the desk never answered for stay sent, and the ones it answered
    with something else leave the record (the desk did not take them). */
void settleSent (Identity& record, const std::vector<wing::Change>& values, const std::vector<wing::Change>& confirmed,
                 const juce::StringArray& problems);

/** The values the desk at hand must show to be the original's desk: every
    confirmed one, and each sent one at a path where `current` differs from
    `original` (a sent path still on the original's value is fine). */
std::vector<wing::Change> valuesToShow (const remote::Desk& desk, const Identity& record,
                                        const juce::ValueTree& original, const juce::ValueTree& current);

/** The routing values of `plan` that are not switches of `desk` (what going
    desk only and back leaves alone), for `lastChannel` from `basis`. */
std::vector<wing::Change> routingChanges (const remote::Desk& desk, const wing::Plan& plan,
                                          const juce::ValueTree& basis, int lastChannel);

/** The changes of `sent` that no line of `problems` names: what the desk confirmed. */
std::vector<wing::Change> confirmedChanges (const std::vector<wing::Change>& sent, const juce::StringArray& problems);

/** True when `problems` says nothing about what the desk holds: every line is
    a question it never answered, or a stop. The outcome is unknown then. */
bool outcomeUnknown (const juce::StringArray& problems);

/** What the memory holds for the desk's key. */
struct Memory
{
    Fit original = Fit::missing;
    juce::ValueTree tree;       ///< the original, valid only when `usable`
    bool hasRecord = false;
    Identity record;
    juce::ValueTree throughSeen; ///< a desk found going through Pondera: kept to switch it, never to restore
};

/** What is on the desk at hand. */
struct Seen
{
    wing::Console console;
    Fit routing = Fit::missing;  ///< the routing as read, under the rule
    bool wired = false;          ///< wired for Pondera already: only the switch could differ
    int toShow = 0;              ///< how many values the desk must show (`valuesToShow`)
    int shown = 0;               ///< how many of those it shows
};

enum class Match
{
    same,         ///< the desk the original was read from
    renamed,      ///< shows Pondera's routing at the original's address under another name: the user's word decides
    otherDesk,    ///< another name (or one known to be another desk), and not Pondera's routing
    routingGone   ///< its name and address fit, but it no longer shows the routing Pondera set
};

struct Verdict
{
    Match match = Match::same;
    bool restorable = false;    ///< Restore may put the kept original back on this desk
    bool savesOnApply = false;  ///< Apply would keep this desk's routing as its original
    bool statusOnly = false;    ///< set up already: show the status with the switch, not a plan
};

Verdict judge (const Memory& memory, const Seen& seen);

/** The question put before anything is sent to a desk that answers under
    another name than the desk whose original is kept at its address. */
struct RenameQuestion
{
    juce::String title, message;
    juce::StringArray buttons;  ///< "same desk, renamed" first, then "another desk"
};

RenameQuestion renameQuestion (const juce::String& deskName, const juce::String& seenName, const juce::String& keptName);

/** The desk as a question about it names it: the model's name for a WING
    ("WING Compact", "WING Rack", "WING"), the shown name for an X32 / M32. */
juce::String modelName (const remote::Desk& desk, const wing::Console& console);

/** "WING Compact", "WING Rack" or "WING", from a WING's model text. */
juce::String wingModelName (const juce::String& model);

/** Why the kept original is not put back on the desk at hand, for the panel. */
juce::String mismatchText (Match match, const juce::String& deskName, const Memory& memory, const wing::Console& desk);
} // namespace cindral::deskmemory
